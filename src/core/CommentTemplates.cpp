#include "CommentTemplates.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>

namespace {

const QString Extension = QStringLiteral(".rtf");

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
    const bool control = std::any_of(name.cbegin(), name.cend(),
                                     [](QChar c) { return c.category() == QChar::Other_Control; });
    if (control) {
        setError(error, QStringLiteral("Имя шаблона не может содержать управляющие символы."));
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
