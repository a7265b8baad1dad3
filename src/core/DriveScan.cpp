#include "DriveScan.h"

#include "BaseDataModule.h"
#include "CatalogueSchema.h"
#include "Database.h"
#include "Dataset.h"
#include "PictureFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTextBoundaryFinder>

#include <algorithm>
#include <cerrno>
#include <functional>
#include <dirent.h>
#include <sys/stat.h>

namespace DriveScan {

namespace {

    // SCSI peripheral type of a CD or DVD drive.
    constexpr int ScsiTypeRom = 5;

    QString readAttribute(const QString& path)
    {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return QString();
        // sysfs pads vendor and model with blanks to their fixed widths.
        return QString::fromUtf8(file.readAll()).trimmed();
    }

    bool isOpticalDrive(const QString& blockDir, const QString& name)
    {
        const QString type = readAttribute(blockDir + QStringLiteral("/device/type"));
        if (!type.isEmpty())
            return type.toInt() == ScsiTypeRom;
        // A kernel without the type attribute still names its optical drives sr<n>.
        static const QRegularExpression sr(QStringLiteral("^sr\\d+$"));
        return sr.match(name).hasMatch();
    }

    int digitCount(const QString& name)
    {
        int count = 0;
        while (count < name.size() && name.at(name.size() - 1 - count).isDigit())
            ++count;
        return count;
    }

    // The first mount point of a device, naming it either as the device file or through a link to it.
    QString mountPointOf(const QString& device, const QList<QPair<QString, QString>>& mounts)
    {
        for (const auto& [source, target] : mounts) {
            if (source == device)
                return target;
            if (source.startsWith(QLatin1Char('/'))) {
                const QString resolved = QFileInfo(source).canonicalFilePath();
                if (!resolved.isEmpty() && resolved == device)
                    return target;
            }
        }
        return QString();
    }

    QList<QPair<QString, QString>> readMounts(const QString& path)
    {
        QList<QPair<QString, QString>> mounts;
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return mounts;
        // The table is a pseudo file whose size reads as 0, so it is read line by line to its end.
        while (!file.atEnd()) {
            const QList<QByteArray> fields = file.readLine().simplified().split(' ');
            if (fields.size() >= 2 && !fields[0].isEmpty())
                mounts.append({ decodeMountField(fields[0]), decodeMountField(fields[1]) });
        }
        return mounts;
    }

    bool nameLess(const QString& a, const QString& b)
    {
        const int folded = a.compare(b, Qt::CaseInsensitive);
        return folded != 0 ? folded < 0 : a < b;
    }

} // namespace

QList<Drive> opticalDrives(const Sources& sources)
{
    QList<Drive> drives;
    QDir sys(sources.sysBlock);
    QStringList names = sys.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::System);
    // sr2 comes before sr10.
    std::sort(names.begin(), names.end(), [](const QString& a, const QString& b) {
        const int digitsA = digitCount(a);
        const int digitsB = digitCount(b);
        const QString stemA = a.left(a.size() - digitsA);
        const QString stemB = b.left(b.size() - digitsB);
        if (stemA != stemB)
            return stemA < stemB;
        return a.right(digitsA).toLongLong() < b.right(digitsB).toLongLong();
    });
    const QList<QPair<QString, QString>> mounts = readMounts(sources.mounts);
    for (const QString& name : names) {
        const QString blockDir = sys.filePath(name);
        if (!isOpticalDrive(blockDir, name))
            continue;
        Drive drive;
        drive.device = QStringLiteral("/dev/") + name;
        drive.mountPoint = mountPointOf(drive.device, mounts);
        const QString vendor = readAttribute(blockDir + QStringLiteral("/device/vendor"));
        const QString model = readAttribute(blockDir + QStringLiteral("/device/model"));
        drive.model = (vendor + QLatin1Char(' ') + model).trimmed();
        drives.append(drive);
    }
    return drives;
}

QString decodeMountField(const QByteArray& field)
{
    QByteArray bytes;
    bytes.reserve(field.size());
    for (int i = 0; i < field.size(); ++i) {
        const char c = field.at(i);
        if (c == '\\' && i + 3 < field.size() && field.at(i + 1) >= '0' && field.at(i + 1) <= '3'
            && field.at(i + 2) >= '0' && field.at(i + 2) <= '7' && field.at(i + 3) >= '0' && field.at(i + 3) <= '7') {
            bytes.append(
                char(((field.at(i + 1) - '0') << 6) | ((field.at(i + 2) - '0') << 3) | (field.at(i + 3) - '0')));
            i += 3;
        } else {
            bytes.append(c);
        }
    }
    return QString::fromUtf8(bytes);
}

QString driveModelName(const QString& devicePath)
{
    QString s = devicePath;
    const int cdRom = int(s.indexOf(QStringLiteral("CdRom")));
    s.remove(0, cdRom >= 0 ? cdRom + 5 : 4);
    const int backslash = int(s.indexOf(QLatin1Char('\\')));
    if (backslash >= 0)
        s = s.left(backslash) + s.right(1);
    for (const char* word : { "Prod", "Rev", "Ven" }) {
        const int at = int(s.indexOf(QLatin1String(word)));
        if (at >= 0)
            s.remove(at, int(qstrlen(word)));
    }
    QString name;
    // The last character is never part of the name: it is what is left of the instance number.
    for (int i = 0; i + 1 < s.size(); ++i) {
        const QChar c = s.at(i);
        if (c == QLatin1Char('_')) {
            if (s.at(i + 1) != QLatin1Char('_'))
                name += QLatin1Char(' ');
        } else if (c == QLatin1Char('&')) {
            name += QLatin1Char(' ');
        } else {
            name += c;
        }
    }
    int lead = 0;
    while (lead < name.size() && name.at(lead) == QLatin1Char(' '))
        ++lead;
    return name.mid(lead);
}

int checkedIndex(int remembered, int driveCount)
{
    return remembered >= 0 && remembered < driveCount ? remembered : 0;
}

QString cutToSize(const QString& text, int size)
{
    if (size <= 0 || text.size() <= size)
        return text;
    // A character may be a surrogate pair or a letter with combining marks: cut at a boundary.
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    finder.setPosition(size);
    if (!finder.isAtBoundary())
        finder.toPreviousBoundary();
    const int at = int(finder.position());
    return text.left(at > 0 ? at : 0);
}

Listing listRoot(const QString& root, int nameSize, const std::function<void()>& afterEntry)
{
    Listing listing;
    const QByteArray path = QFile::encodeName(root);
    struct stat before;
    if (root.isEmpty() || ::stat(path.constData(), &before) != 0 || !S_ISDIR(before.st_mode))
        return listing;
    DIR* dir = ::opendir(path.constData());
    if (!dir)
        return listing;
    QList<QByteArray> raw;
    bool failed = false;
    for (;;) {
        errno = 0;
        const dirent* entry = ::readdir(dir);
        if (!entry) {
            failed = errno != 0;
            break;
        }
        const QByteArray name(entry->d_name);
        if (name == "." || name == "..")
            continue;
        raw.append(name);
        if (afterEntry)
            afterEntry();
    }
    ::closedir(dir);
    // A medium taken out leaves an empty mount point of another file system, or no folder at all.
    struct stat after;
    if (failed || ::stat(path.constData(), &after) != 0 || after.st_dev != before.st_dev
        || after.st_ino != before.st_ino) {
        listing.status = ListStatus::Lost;
        return listing;
    }
    QStringList names;
    names.reserve(raw.size());
    for (const QByteArray& name : raw)
        names.append(QString::fromUtf8(name));
    // The order a Linux file system lists entries in means nothing to a reader.
    std::sort(names.begin(), names.end(), nameLess);
    for (QString& name : names)
        name = cutToSize(name, nameSize);
    listing.names = names;
    listing.status = ListStatus::Ok;
    return listing;
}

namespace {

    // Writes content items in one transaction (a commit per item waits for the disk each time), with the
    // movie table left closed meanwhile rather than following every item on the way. work() returns the
    // keys of the items it wrote or removed; their picture files go once the rows are committed, since
    // a picture left under such a key belongs to no item of this disk.
    bool changeContents(BaseDataModule* data, const QString& dataFolder, QString* error,
                        const std::function<bool(QList<qint64>* keys, QString* error)>& work)
    {
        Dataset* con = data->conTable();
        Dataset* movie = data->movieTable();
        Database& db = data->database();
        if (!db.beginTransaction(error))
            return false;
        const bool movieOpen = movie->isOpen();
        movie->close();
        QList<qint64> keys;
        const bool ok = work(&keys, error) && db.commit(error);
        if (!ok) {
            con->cancel();
            db.rollback();
            // The rows in memory are those the rolled-back statements wrote.
            con->reopen();
        }
        if (movieOpen)
            movie->open();
        if (!ok)
            return false;
        for (const qint64 key : keys)
            PictureFiles::removePicture(PictureFiles::contentPicturePath(dataFolder, key));
        return true;
    }

} // namespace

bool addContentItems(BaseDataModule* data, const QString& dataFolder, const QStringList& names, QString* error)
{
    Dataset* con = data->conTable();
    if (!con->checkBrowseMode(error))
        return false;
    if (names.isEmpty())
        return true;
    return changeContents(data, dataFolder, error, [&](QList<qint64>* keys, QString* why) {
        const QString content = QStringLiteral("Content");
        keys->reserve(names.size());
        for (const QString& name : names) {
            if (!con->append(why) || !con->setValue(content, name) || !con->post(why))
                return false;
            keys->append(con->value(QStringLiteral("Key")).toLongLong());
        }
        return true;
    });
}

bool clearContentItems(BaseDataModule* data, const QString& dataFolder, QString* error)
{
    Dataset* con = data->conTable();
    if (con->isEmpty())
        return true;
    Database& db = data->database();
    return changeContents(data, dataFolder, error, [&](QList<qint64>* keys, QString* why) {
        // Each item's movie rows go by its key.
        while (!con->isEmpty()) {
            const qint64 key = con->value(QStringLiteral("Key")).toLongLong();
            Statement movies(db,
                             QStringLiteral("DELETE FROM \"%1\" WHERE \"ConKey\" = ?").arg(Catalogue::MovieTableName));
            movies.bind(1, key);
            if (!movies.exec()) {
                if (why)
                    *why = movies.error();
                return false;
            }
            if (!con->remove(why))
                return false;
            keys->append(key);
        }
        return true;
    });
}

} // namespace DriveScan
