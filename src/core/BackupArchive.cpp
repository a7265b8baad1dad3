#include "BackupArchive.h"

#include "CatalogueSchema.h"
#include "Cp1251.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QIODevice>
#include <QSaveFile>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <QtEndian>

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

namespace BackupArchive {

namespace {

    constexpr char ArchiveSeparator = '\\';
    // Output pieces of deflate; any size gives the same stream.
    constexpr int DeflateOutSize = 65536;

    Result failure(Status status, const QString& message, const QString& path = QString())
    {
        Result r;
        r.status = status;
        r.message = message;
        r.path = path;
        return r;
    }

    QString absoluteClean(const QString& path)
    {
        return QDir::cleanPath(QDir(path.isEmpty() ? QStringLiteral(".") : path).absolutePath());
    }

    QString withSlash(const QString& folder)
    {
        return folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
    }

    // A file that appears under its name only when complete. Unlike QSaveFile it does not sync each
    // file: unpacking goes to a staging folder that is synced once, as a whole, before it is used.
    class PartialFile : public QFile
    {
    public:
        explicit PartialFile(const QString& path)
            : QFile(path + QStringLiteral(".partial"))
            , m_target(path)
        {
        }
        ~PartialFile() override
        {
            if (!m_committed) {
                close();
                remove();
            }
        }
        bool open(OpenMode mode) override { return QFile::open(mode | QIODevice::Truncate); }
        bool commit()
        {
            if (!flush())
                return false;
            close();
            if (error() != QFileDevice::NoError)
                return false;
            if (::rename(QFile::encodeName(fileName()).constData(), QFile::encodeName(m_target).constData()) != 0) {
                setErrorString(QString::fromLocal8Bit(std::strerror(errno)));
                return false;
            }
            m_committed = true;
            return true;
        }

    private:
        QString m_target;
        bool m_committed = false;
    };

    bool writeAll(QIODevice& device, const char* data, qint64 size)
    {
        while (size > 0) {
            const qint64 n = device.write(data, size);
            if (n <= 0)
                return false;
            data += n;
            size -= n;
        }
        return true;
    }

    // The stored name of one listed file, or an empty array with *why set.
    QByteArray storedName(const QString& basePrefix, const QString& file, QString* why, bool* outside)
    {
        *outside = false;
        const QString path = QDir::cleanPath(QFileInfo(file).absoluteFilePath());
        if (!path.startsWith(basePrefix) || path.size() == basePrefix.size()) {
            *why = QStringLiteral("файл лежит вне папки, из которой составляется архив");
            *outside = true;
            return {};
        }
        const QString relative = path.mid(basePrefix.size());
        // On this system "\" is an ordinary character of a file name, but in the archive it separates
        // folders: stored as it is, the file would come back under another name in another folder.
        if (relative.contains(QLatin1Char(ArchiveSeparator))) {
            *why = QStringLiteral("в имени есть обратная косая черта, которой архив разделяет папки");
            return {};
        }
        bool lossless = true;
        QByteArray name = Cp1251::fromUnicode(
            QString(relative).replace(QLatin1Char('/'), QLatin1Char(ArchiveSeparator)), &lossless);
        if (!lossless) {
            *why = QStringLiteral("в имени есть символ, которого нет в кодировке Windows-1251");
            return {};
        }
        // A cut name would restore the file under another name (a template without its ".rtf").
        if (name.size() > MaxNameBytes) {
            *why = QStringLiteral("имя длиннее %1 байт").arg(MaxNameBytes);
            return {};
        }
        return name;
    }

    struct ListedFile
    {
        QString path;
        QByteArray name;
    };

    Result writeEntry(const ListedFile& listed, QIODevice& archive, std::vector<char>& inBuf, std::vector<char>& outBuf,
                      qint64& done, qint64 total, const Progress& progress)
    {
        QFile file(listed.path);
        if (!QFileInfo(listed.path).isFile())
            return failure(Status::SourceFileError,
                           QStringLiteral("Файл %1 отсутствует или не является обычным файлом").arg(listed.path),
                           listed.path);
        if (!file.open(QIODevice::ReadOnly))
            return failure(Status::SourceFileError,
                           QStringLiteral("Не удалось открыть %1: %2").arg(listed.path, file.errorString()),
                           listed.path);
        const qint64 size = file.size();

        char header[HeaderSize] = {};
        header[0] = static_cast<char>(listed.name.size());
        std::memcpy(header + 1, listed.name.constData(), size_t(listed.name.size()));
        qToLittleEndian<qint64>(size, header + 1 + MaxNameBytes);
        if (!writeAll(archive, header, HeaderSize))
            return failure(Status::ArchiveWriteError,
                           QStringLiteral("Не удалось записать архив: %1").arg(archive.errorString()));

        z_stream zs {};
        if (deflateInit(&zs, 9) != Z_OK)
            return failure(Status::ArchiveWriteError, QStringLiteral("Не удалось начать поток сжатия zlib"));
        const std::unique_ptr<z_stream, int (*)(z_streamp)> streamGuard(&zs, deflateEnd);

        // Feeds what is in zs.next_in and writes all output deflate makes of it.
        auto pump = [&](int flush) -> bool {
            int rc;
            do {
                zs.next_out = reinterpret_cast<Bytef*>(outBuf.data());
                zs.avail_out = uInt(outBuf.size());
                rc = deflate(&zs, flush);
                if (rc == Z_STREAM_ERROR)
                    return false;
                const qint64 produced = qint64(outBuf.size()) - zs.avail_out;
                if (!writeAll(archive, outBuf.data(), produced))
                    return false;
            } while (zs.avail_out == 0 || (flush == Z_FINISH && rc != Z_STREAM_END));
            return true;
        };

        // The stored size is the length when the file was opened; the stream must hold exactly that many
        // bytes, so reading stops there, and a file that shrank meanwhile is an error, not a lying entry.
        qint64 remaining = size;
        do {
            const qint64 want = std::min<qint64>(remaining, BlockSize);
            qint64 got = 0;
            while (got < want) {
                const qint64 n = file.read(inBuf.data() + got, want - got);
                if (n <= 0)
                    return failure(
                        Status::SourceFileError,
                        n < 0 ? QStringLiteral("Не удалось прочитать %1: %2").arg(listed.path, file.errorString())
                              : QStringLiteral("Файл %1 стал короче во время сохранения").arg(listed.path),
                        listed.path);
                got += n;
            }
            zs.next_in = reinterpret_cast<Bytef*>(inBuf.data());
            zs.avail_in = uInt(want);
            if (!pump(Z_NO_FLUSH))
                return failure(Status::ArchiveWriteError,
                               QStringLiteral("Не удалось записать архив: %1").arg(archive.errorString()));
            remaining -= want;
            done += want;
            if (progress && !progress(done, total))
                return failure(Status::Cancelled, QStringLiteral("Сохранение резервной копии прервано"));
        } while (remaining > 0);

        zs.next_in = nullptr;
        zs.avail_in = 0;
        if (!pump(Z_FINISH))
            return failure(Status::ArchiveWriteError,
                           QStringLiteral("Не удалось записать архив: %1").arg(archive.errorString()));
        return {};
    }

    // Maps an archive entry name to a relative path with "/" that cannot leave the folder it is joined
    // to; an empty result means the name is refused and *why says why.
    QString safeRelativePath(const QString& name, QString* why)
    {
        for (const QChar ch : name) {
            if (ch.unicode() < 0x20) {
                *why = QStringLiteral("в имени есть управляющий символ");
                return {};
            }
        }
        if (name.contains(QLatin1Char('/'))) {
            *why = QStringLiteral("в имени есть символ \"/\"");
            return {};
        }
        if (name.startsWith(QLatin1Char(ArchiveSeparator))) {
            *why = QStringLiteral("имя задаёт абсолютный путь");
            return {};
        }
        if (name.size() >= 2 && name.at(1) == QLatin1Char(':') && name.at(0).unicode() < 0x80
            && name.at(0).isLetter()) {
            *why = QStringLiteral("имя начинается с буквы диска");
            return {};
        }
        const QStringList parts = name.split(QLatin1Char(ArchiveSeparator));
        for (const QString& part : parts) {
            if (part.isEmpty() || part == QLatin1String(".") || part == QLatin1String("..")) {
                *why = QStringLiteral("в имени есть пустая часть, \".\" или \"..\"");
                return {};
            }
        }
        return parts.join(QLatin1Char('/'));
    }

    // Buffered reading of the archive: a zlib stream's end is known only after inflate has seen it, and
    // the bytes read past it belong to the next header, so they have to be kept for it.
    struct ArchiveInput
    {
        QIODevice& device;
        std::vector<char> buffer = std::vector<char>(size_t(BlockSize));
        qint64 pos = 0;
        qint64 length = 0;
        qint64 readFromDevice = 0;

        explicit ArchiveInput(QIODevice& d)
            : device(d)
        {
        }

        qint64 consumed() const { return readFromDevice - (length - pos); }

        // Bytes buffered, 0 at the end of the archive, -1 on a read error.
        qint64 fill()
        {
            if (pos < length)
                return length - pos;
            const qint64 n = device.read(buffer.data(), qint64(buffer.size()));
            if (n < 0)
                return -1;
            pos = 0;
            length = n;
            readFromDevice += n;
            return n;
        }

        // Up to n bytes; fewer only at the end of the archive; -1 on a read error.
        qint64 read(char* dst, qint64 n)
        {
            qint64 got = 0;
            while (got < n) {
                const qint64 available = fill();
                if (available < 0)
                    return -1;
                if (available == 0)
                    break;
                const qint64 take = std::min(available, n - got);
                std::memcpy(dst + got, buffer.data() + pos, size_t(take));
                pos += take;
                got += take;
            }
            return got;
        }
    };

    // True when some component of relative below root already exists as a symbolic link, through which
    // a write would land outside root.
    bool passesThroughSymlink(const QString& root, const QString& relative)
    {
        QString path = root;
        for (const QString& part : relative.split(QLatin1Char('/'))) {
            path += QLatin1Char('/') + part;
            const QFileInfo info(path);
            if (info.isSymLink())
                return true;
            if (!info.exists())
                return false;
        }
        return false;
    }

    Result unpackEntry(ArchiveInput& in, const QString& root, qint64 total, const Progress& progress)
    {
        char header[HeaderSize];
        const qint64 headerStart = in.consumed();
        const qint64 got = in.read(header, HeaderSize);
        if (got < 0)
            return failure(Status::ArchiveReadError,
                           QStringLiteral("Не удалось прочитать архив: %1").arg(in.device.errorString()));
        if (got < HeaderSize)
            return failure(Status::DamagedArchive,
                           QStringLiteral("Архив обрывается внутри заголовка записи по смещению %1").arg(headerStart));

        const int nameLength = static_cast<unsigned char>(header[0]);
        const bool padded
            = std::all_of(header + 1 + nameLength, header + 1 + MaxNameBytes, [](char c) { return c == 0; });
        const qint64 size = qFromLittleEndian<qint64>(header + 1 + MaxNameBytes);
        if (nameLength == 0 || !padded || size < 0)
            return failure(Status::DamagedArchive,
                           QStringLiteral("Повреждён заголовок записи по смещению %1").arg(headerStart));

        const QString name = Cp1251::toUnicode(QByteArrayView(header + 1, nameLength));
        QString why;
        const QString relative = safeRelativePath(name, &why);
        if (relative.isEmpty())
            return failure(Status::UnsafeEntryName, QStringLiteral("Запись «%1» отклонена: %2").arg(name, why), name);
        if (passesThroughSymlink(root, relative))
            return failure(
                Status::UnsafeEntryName,
                QStringLiteral("Запись «%1» отклонена: её путь проходит через символическую ссылку").arg(name), name);

        const QString path = root + QLatin1Char('/') + relative;
        const QString folder = QFileInfo(path).absolutePath();
        if (!QDir().mkpath(folder))
            return failure(Status::TargetWriteError, QStringLiteral("Не удалось создать папку %1").arg(folder), path);
        PartialFile out(path);
        if (!out.open(QIODevice::WriteOnly))
            return failure(Status::TargetWriteError,
                           QStringLiteral("Не удалось создать %1: %2").arg(path, out.errorString()), path);

        z_stream zs {};
        if (inflateInit(&zs) != Z_OK)
            return failure(Status::ArchiveReadError, QStringLiteral("Не удалось начать поток сжатия zlib"));
        const std::unique_ptr<z_stream, int (*)(z_streamp)> streamGuard(&zs, inflateEnd);

        std::vector<char> outBuf(static_cast<size_t>(BlockSize));
        qint64 remaining = size;
        auto damaged = [&](const QString& what) {
            return failure(
                Status::DamagedArchive,
                QStringLiteral("Запись «%1» по смещению %2 повреждена: %3").arg(name).arg(headerStart).arg(what), name);
        };
        for (;;) {
            const qint64 available = in.fill();
            if (available < 0)
                return failure(Status::ArchiveReadError,
                               QStringLiteral("Не удалось прочитать архив: %1").arg(in.device.errorString()));
            if (available == 0)
                return damaged(QStringLiteral("архив обрывается внутри сжатых данных"));
            zs.next_in = reinterpret_cast<Bytef*>(in.buffer.data() + in.pos);
            zs.avail_in = uInt(available);
            // Once the stated size is out, inflate gets room for one byte only: any output then proves the
            // stream longer than its header says, and nothing beyond the size reaches the disk.
            char spare;
            const bool wantData = remaining > 0;
            const uInt room = wantData ? uInt(std::min<qint64>(remaining, BlockSize)) : 1;
            zs.next_out = reinterpret_cast<Bytef*>(wantData ? outBuf.data() : &spare);
            zs.avail_out = room;
            const int rc = inflate(&zs, Z_NO_FLUSH);
            in.pos += available - zs.avail_in;
            const qint64 produced = room - zs.avail_out;
            if (rc != Z_OK && rc != Z_STREAM_END && rc != Z_BUF_ERROR)
                return damaged(QStringLiteral("сжатые данные испорчены (zlib: %1)")
                                   .arg(zs.msg ? QString::fromLatin1(zs.msg) : QString::number(rc)));
            if (!wantData && produced > 0)
                return damaged(QStringLiteral("данные длиннее заявленного размера %1").arg(size));
            if (produced > 0) {
                if (!writeAll(out, outBuf.data(), produced))
                    return failure(Status::TargetWriteError,
                                   QStringLiteral("Не удалось записать %1: %2").arg(path, out.errorString()), path);
                remaining -= produced;
                if (progress && !progress(in.consumed(), total))
                    return failure(Status::Cancelled, QStringLiteral("Загрузка из резервной копии прервана"));
            }
            if (rc == Z_STREAM_END) {
                if (remaining > 0)
                    return damaged(QStringLiteral("данные короче заявленного размера %1").arg(size));
                break;
            }
        }
        if (size == 0 && progress && !progress(in.consumed(), total))
            return failure(Status::Cancelled, QStringLiteral("Загрузка из резервной копии прервана"));
        if (!out.commit())
            return failure(Status::TargetWriteError,
                           QStringLiteral("Не удалось записать %1: %2").arg(path, out.errorString()), path);
        return {};
    }

    bool entryExists(const QString& path)
    {
        const QFileInfo info(path);
        return info.exists() || info.isSymLink();
    }

    // The folders (parents first) and files of relative below root, as paths relative to root.
    void listMerged(const QString& root, const QString& relative, QStringList& folders, QStringList& files)
    {
        const QFileInfo info(root + QLatin1Char('/') + relative);
        if (!info.isDir() || info.isSymLink()) {
            files.append(relative);
            return;
        }
        folders.append(relative);
        const QStringList entries
            = QDir(info.filePath())
                  .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
        for (const QString& entry : entries)
            listMerged(root, relative + QLatin1Char('/') + entry, folders, files);
    }

} // namespace

int progressPercent(qint64 done, qint64 total)
{
    if (total <= 0 || done < 0)
        return 100;
    // Integer arithmetic: a double would lose the exact halves for large totals.
    const qint64 scaled
        = done > std::numeric_limits<qint64>::max() / 100 ? std::numeric_limits<qint64>::max() : done * 100;
    qint64 percent = scaled / total;
    const qint64 rest = scaled % total;
    if (rest * 2 > total || (rest * 2 == total && percent % 2 == 1))
        ++percent;
    return percent > 99 ? 100 : int(percent);
}

void addFolderFiles(QStringList& list, const QString& folder)
{
    const QString prefix = withSlash(folder);
    QDir dir(prefix);
    // Regular files only: a pipe or device node would block or never end when read.
    QStringList names = dir.entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Unsorted);
    std::sort(names.begin(), names.end());
    for (const QString& name : std::as_const(names)) {
        if (QFileInfo(prefix + name).isFile())
            list.append(prefix + name);
    }
}

QStringList collectBackupFiles(const QString& dataFolder)
{
    const QString base = dataFolder.isEmpty() ? QString() : withSlash(dataFolder);
    QStringList list;
    list.append(base + Catalogue::DatabaseFileName);
    for (const char* folder : { "Images", "Images/Content", "Presets", "Templates" })
        addFolderFiles(list, base + QLatin1String(folder));
    return list;
}

Result writeBackupArchive(const QString& baseFolder, const QStringList& files, QIODevice& archive,
                          const Progress& progress)
{
    if (!archive.isOpen() || !archive.isWritable())
        return failure(Status::ArchiveWriteError, QStringLiteral("Архив не открыт для записи"));

    const QString basePrefix = withSlash(absoluteClean(baseFolder));
    std::vector<ListedFile> listed;
    listed.reserve(size_t(files.size()));
    qint64 total = 0;
    QStringList skipped;
    QStringList skipReasons;
    for (const QString& file : files) {
        QString why;
        bool outside = false;
        const QByteArray name = storedName(basePrefix, file, &why, &outside);
        if (outside)
            return failure(Status::UnstorableName,
                           QStringLiteral("Не удалось сохранить %1 в архиве: %2").arg(file, why), file);
        // One file whose name the format cannot hold (a template named with a note sign) must not cost
        // the user every later backup; it is left out and reported.
        if (name.isEmpty()) {
            skipped.append(file);
            skipReasons.append(QStringLiteral("%1: %2").arg(file, why));
            continue;
        }
        listed.push_back({ file, name });
        const QFileInfo info(file);
        if (info.isFile())
            total += info.size();
    }

    std::vector<char> inBuf(static_cast<size_t>(BlockSize));
    std::vector<char> outBuf(static_cast<size_t>(DeflateOutSize));
    qint64 done = 0;
    Result result;
    result.skipped = skipped;
    if (!skipped.isEmpty())
        result.message = QStringLiteral("Пропущены: ") + skipReasons.join(QStringLiteral("; "));
    for (const ListedFile& file : listed) {
        Result r = writeEntry(file, archive, inBuf, outBuf, done, total, progress);
        if (!r.ok()) {
            r.skipped = skipped;
            return r;
        }
        ++result.fileCount;
    }
    return result;
}

Result writeBackupArchive(const QString& baseFolder, const QStringList& files, const QString& archivePath,
                          const Progress& progress)
{
    QSaveFile file(archivePath);
    if (!file.open(QIODevice::WriteOnly))
        return failure(Status::ArchiveWriteError,
                       QStringLiteral("Не удалось создать %1: %2").arg(archivePath, file.errorString()), archivePath);
    Result result = writeBackupArchive(baseFolder, files, file, progress);
    if (!result.ok()) {
        file.cancelWriting();
        return result;
    }
    if (!file.commit())
        return failure(Status::ArchiveWriteError,
                       QStringLiteral("Не удалось записать %1: %2").arg(archivePath, file.errorString()), archivePath);
    return result;
}

Result unpackBackupArchive(QIODevice& archive, const QString& targetFolder, const Progress& progress)
{
    if (!archive.isOpen() || !archive.isReadable())
        return failure(Status::ArchiveReadError, QStringLiteral("Архив не открыт для чтения"));
    const QString root = absoluteClean(targetFolder);
    if (!QDir().mkpath(root))
        return failure(Status::TargetWriteError, QStringLiteral("Не удалось создать папку %1").arg(root), root);

    const qint64 total = archive.isSequential() ? 0 : archive.size() - archive.pos();
    ArchiveInput in(archive);
    Result result;
    for (;;) {
        const qint64 available = in.fill();
        if (available < 0)
            return failure(Status::ArchiveReadError,
                           QStringLiteral("Не удалось прочитать архив: %1").arg(archive.errorString()));
        if (available == 0)
            break;
        Result r = unpackEntry(in, root, total, progress);
        if (!r.ok()) {
            r.fileCount = result.fileCount;
            return r;
        }
        ++result.fileCount;
    }
    return result;
}

Result unpackBackupArchive(const QString& archivePath, const QString& targetFolder, const Progress& progress)
{
    QFile file(archivePath);
    if (!file.open(QIODevice::ReadOnly))
        return failure(Status::ArchiveReadError,
                       QStringLiteral("Не удалось открыть %1: %2").arg(archivePath, file.errorString()), archivePath);
    return unpackBackupArchive(file, targetFolder, progress);
}

Result restoreFromStaging(const QString& stagingFolder, const QString& dataFolder)
{
    const QString staging = absoluteClean(stagingFolder);
    const QString data = absoluteClean(dataFolder);
    if (!QFileInfo(staging).isDir())
        return failure(Status::SwapFailed, QStringLiteral("Промежуточной папки %1 нет").arg(staging), staging);
    if (staging == data)
        return failure(Status::SwapFailed, QStringLiteral("Промежуточная папка совпадает с папкой данных"), staging);
    if (!QDir().mkpath(data))
        return failure(Status::SwapFailed, QStringLiteral("Не удалось создать папку данных %1").arg(data), data);

    // These four are the catalogue and are replaced whole, even when the staging folder lacks one.
    // Anything else an archive brings (temp\x.jpg, a file beside the catalogue) is merged into what is
    // there: a file of the same name is replaced, nothing else of the user's is removed.
    const QStringList replaced { Catalogue::DatabaseFileName, QStringLiteral("Images"), QStringLiteral("Presets"),
                                 QStringLiteral("Templates") };
    QStringList mergedFolders;
    QStringList mergedFiles;
    const QStringList staged
        = QDir(staging).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    for (const QString& name : staged) {
        if (!replaced.contains(name))
            listMerged(staging, name, mergedFolders, mergedFiles);
    }
    // Every clash is found before the first move: a folder of the archive where the data folder has a
    // file or a link (through which a write would leave the data folder), or a file where it has a folder.
    for (const QString& folder : std::as_const(mergedFolders)) {
        const QFileInfo existing(data + QLatin1Char('/') + folder);
        if (existing.isSymLink() || (existing.exists() && !existing.isDir()))
            return failure(Status::SwapFailed,
                           QStringLiteral("%1 мешает восстановить папку; папка данных оставлена как была")
                               .arg(existing.filePath()),
                           existing.filePath());
    }
    for (const QString& file : std::as_const(mergedFiles)) {
        const QFileInfo existing(data + QLatin1Char('/') + file);
        if (existing.isDir() && !existing.isSymLink())
            return failure(Status::SwapFailed,
                           QStringLiteral("Папка %1 мешает восстановить файл; папка данных оставлена как "
                                          "была")
                               .arg(existing.filePath()),
                           existing.filePath());
    }

    // The current entries wait inside the staging folder, so that deleting that one folder at the end
    // removes them, and moving them there is a rename on the same file system.
    QString aside = staging + QStringLiteral("/.replaced");
    for (int n = 1; entryExists(aside); ++n)
        aside = staging + QStringLiteral("/.replaced-%1").arg(n);
    if (!QDir().mkdir(aside))
        return failure(Status::SwapFailed, QStringLiteral("Не удалось создать папку %1").arg(aside), aside);

    struct Move
    {
        QString from;
        QString to;
    };
    std::vector<Move> moves;
    QStringList createdFolders;
    auto move = [&](const QString& from, const QString& to) {
        if (!QDir().rename(from, to))
            return false;
        moves.push_back({ from, to });
        return true;
    };

    QString failedMove;
    for (const QString& name : replaced) {
        const QString current = data + QLatin1Char('/') + name;
        const QString incoming = staging + QLatin1Char('/') + name;
        if (entryExists(current) && !move(current, aside + QLatin1Char('/') + name)) {
            failedMove = current;
            break;
        }
        if (entryExists(incoming) && !move(incoming, current)) {
            failedMove = incoming;
            break;
        }
    }
    for (int i = 0; failedMove.isEmpty() && i < mergedFolders.size(); ++i) {
        const QString path = data + QLatin1Char('/') + mergedFolders[i];
        if (QFileInfo(path).isDir())
            continue;
        if (!QDir().mkdir(path))
            failedMove = path;
        else
            createdFolders.append(path);
    }
    for (int i = 0; failedMove.isEmpty() && i < mergedFiles.size(); ++i) {
        const QString current = data + QLatin1Char('/') + mergedFiles[i];
        const QString away = aside + QLatin1Char('/') + mergedFiles[i];
        if (entryExists(current) && !(QDir().mkpath(QFileInfo(away).absolutePath()) && move(current, away))) {
            failedMove = current;
            break;
        }
        if (!move(staging + QLatin1Char('/') + mergedFiles[i], current))
            failedMove = staging + QLatin1Char('/') + mergedFiles[i];
    }

    if (failedMove.isEmpty()) {
        Result result;
        if (!QDir(staging).removeRecursively())
            result.message = QStringLiteral("Не все прежние файлы каталога удалось удалить из %1").arg(staging);
        return result;
    }

    QStringList stuck;
    for (auto it = moves.rbegin(); it != moves.rend(); ++it) {
        if (!QDir().rename(it->to, it->from))
            stuck.append(it->to);
    }
    for (auto it = createdFolders.crbegin(); it != createdFolders.crend(); ++it)
        QDir().rmdir(*it);
    if (stuck.isEmpty()) {
        QDir().rmdir(aside);
        return failure(Status::SwapFailed,
                       QStringLiteral("Не удалось переместить %1; папка данных оставлена как была").arg(failedMove),
                       failedMove);
    }
    return failure(
        Status::SwapRollbackFailed,
        QStringLiteral("Не удалось переместить %1 и вернуть на место %2; прежние файлы каталога находятся в %3")
            .arg(failedMove, stuck.join(QStringLiteral(", ")), aside),
        failedMove);
}

} // namespace BackupArchive
