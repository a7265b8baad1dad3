#include "DataFileName.h"

#include "Cp1251.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>

namespace {

// NAME_MAX of Linux file systems.
constexpr int MaxFileNameBytes = 255;

bool fail(QString* error, const QString& text)
{
    if (error)
        *error = text;
    return false;
}

} // namespace

QString DataFileName::folder(const QString& dataFolder, const QString& name)
{
    QString base = dataFolder;
    if (!base.isEmpty() && !base.endsWith(QLatin1Char('/')))
        base += QLatin1Char('/');
    return base + name + QLatin1Char('/');
}

QStringList DataFileName::names(const QString& folder, const QString& extension)
{
    QStringList result;
    const QDir dir(folder);
    if (!dir.exists())
        return result;
    // QDir::Files leaves out folders and links to folders; System is not asked for, so broken links stay out.
    const QFileInfoList entries = dir.entryInfoList(QDir::Files | QDir::Hidden, QDir::NoSort);
    for (const QFileInfo& entry : entries) {
        const QString fileName = entry.fileName();
        if (!fileName.endsWith(extension, Qt::CaseSensitive))
            continue;
        const QString name = fileName.chopped(extension.size());
        // A file called only by its extension would list as a name that can be neither shown nor loaded.
        if (isValid(name, Wording()))
            result.append(name);
    }
    // Case-insensitive first for the reader, then exact, so that names differing in case keep one order.
    std::sort(result.begin(), result.end(), [](const QString& a, const QString& b) {
        const int folded = a.compare(b, Qt::CaseInsensitive);
        return folded != 0 ? folded < 0 : a < b;
    });
    return result;
}

bool DataFileName::isValid(const QString& name, const Wording& wording, QString* error)
{
    if (name.trimmed().isEmpty())
        return fail(error, wording.enterName);
    if (name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\')))
        return fail(error, wording.nameOf + QStringLiteral(" не может содержать символы \"/\" и \"\\\"."));
    if (name == QLatin1String(".") || name == QLatin1String(".."))
        return fail(error, wording.nameOf + QStringLiteral(" не может быть \".\" или \"..\"."));
    const bool control
        = std::any_of(name.cbegin(), name.cend(), [](QChar c) { return c.category() == QChar::Other_Control; });
    if (control)
        return fail(error, wording.nameOf + QStringLiteral(" не может содержать управляющие символы."));
    return true;
}

bool DataFileName::isValidNew(const QString& name, const Wording& wording, int maxLength, int extensionLength,
                              QString* error)
{
    if (!isValid(name, wording, error))
        return false;
    // A backup stores names in Windows-1251, one byte a character: a name it cannot hold would make
    // every later backup leave this file out.
    for (int i = 0; i < name.size();) {
        const int length = name.at(i).isHighSurrogate() && i + 1 < name.size() ? 2 : 1;
        const QStringView character = QStringView(name).mid(i, length);
        if (!Cp1251::canEncode(character)) {
            return fail(error,
                        wording.nameOf
                            + QStringLiteral(" не может содержать символ «%1»: такое имя нельзя "
                                             "сохранить в резервной копии базы.")
                                  .arg(character.toString()));
        }
        i += length;
    }
    // The archive counts one byte a character; the file system counts UTF-8 bytes of the file name,
    // two for a Cyrillic letter, and allows 255 of them.
    if (name.size() > maxLength || name.toUtf8().size() + extensionLength > MaxFileNameBytes)
        return fail(error, wording.nameOf + QStringLiteral(" слишком длинное."));
    return true;
}
