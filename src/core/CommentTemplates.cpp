#include "CommentTemplates.h"

#include "BackupArchive.h"
#include "Cp1251.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>

namespace {

const QString Extension = QStringLiteral(".rtf");
// NAME_MAX of Linux file systems.
constexpr int MaxFileNameBytes = 255;

void setError(QString* error, const QString& text)
{
    if (error)
        *error = text;
}

} // namespace

QString CommentTemplates::folder(const QString& dataFolder)
{
    QString base = dataFolder;
    if (!base.isEmpty() && !base.endsWith(QLatin1Char('/')))
        base += QLatin1Char('/');
    return base + QStringLiteral("Templates/");
}

QStringList CommentTemplates::names(const QString& dataFolder)
{
    QStringList result;
    const QDir dir(folder(dataFolder));
    if (!dir.exists())
        return result;
    // QDir::Files leaves out folders and links to folders; System is not asked for, so broken links stay out.
    const QFileInfoList entries = dir.entryInfoList(QDir::Files | QDir::Hidden, QDir::NoSort);
    for (const QFileInfo& entry : entries) {
        const QString fileName = entry.fileName();
        if (!fileName.endsWith(Extension, Qt::CaseSensitive))
            continue;
        const QString name = fileName.chopped(Extension.size());
        // A file called ".rtf" would list as a name that can be neither shown nor loaded.
        if (isValidName(name))
            result.append(name);
    }
    // Case-insensitive first for the reader, then exact, so that names differing in case keep one order.
    std::sort(result.begin(), result.end(), [](const QString& a, const QString& b) {
        const int folded = a.compare(b, Qt::CaseInsensitive);
        return folded != 0 ? folded < 0 : a < b;
    });
    return result;
}

bool CommentTemplates::isValidName(const QString& name, QString* error)
{
    if (name.trimmed().isEmpty()) {
        setError(error, QStringLiteral("Введите имя для шаблона!"));
        return false;
    }
    if (name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\'))) {
        setError(error, QStringLiteral("Имя шаблона не может содержать символы \"/\" и \"\\\"."));
        return false;
    }
    if (name == QLatin1String(".") || name == QLatin1String("..")) {
        setError(error, QStringLiteral("Имя шаблона не может быть \".\" или \"..\"."));
        return false;
    }
    const bool control
        = std::any_of(name.cbegin(), name.cend(), [](QChar c) { return c.category() == QChar::Other_Control; });
    if (control) {
        setError(error, QStringLiteral("Имя шаблона не может содержать управляющие символы."));
        return false;
    }
    return true;
}

static_assert(CommentTemplates::MaxNewNameLength
                  == BackupArchive::MaxNameBytes - int(sizeof("Templates\\") - 1) - int(sizeof(".rtf") - 1),
              "a new template's archive entry name must fit the archive's name field");

bool CommentTemplates::isValidNewName(const QString& name, QString* error)
{
    if (!isValidName(name, error))
        return false;
    // A backup stores names in Windows-1251, one byte a character: a name it cannot hold would make
    // every later backup leave this template out.
    for (int i = 0; i < name.size();) {
        const int length = name.at(i).isHighSurrogate() && i + 1 < name.size() ? 2 : 1;
        const QStringView character = QStringView(name).mid(i, length);
        if (!Cp1251::canEncode(character)) {
            setError(error,
                     QStringLiteral("Имя шаблона не может содержать символ «%1»: такое имя нельзя "
                                    "сохранить в резервной копии базы.")
                         .arg(character.toString()));
            return false;
        }
        i += length;
    }
    // The archive counts one byte a character; the file system counts UTF-8 bytes of the file name,
    // two for a Cyrillic letter, and allows 255 of them.
    if (name.size() > MaxNewNameLength || name.toUtf8().size() + Extension.size() > MaxFileNameBytes) {
        setError(error, QStringLiteral("Имя шаблона слишком длинное."));
        return false;
    }
    return true;
}

QString CommentTemplates::path(const QString& dataFolder, const QString& name, QString* error)
{
    if (!isValidName(name, error))
        return QString();
    return folder(dataFolder) + name + Extension;
}
