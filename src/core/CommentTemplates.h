#pragma once
// Comment templates: named RTF files in the "Templates" folder of the data folder. A template name is turned
// into a file path only here, after the checks that keep every template inside that folder: names come from
// the user (the name dialog) as well as from the folder listing.

#include <QString>
#include <QStringList>

class CommentTemplates
{
public:
    /// The template folder of a data folder, ending with "/".
    static QString folder(const QString& dataFolder);

    /// The listed template names: regular files (hidden ones included) whose name ends exactly in ".rtf"
    /// (lower case), without that ending; folders are never listed. Sorted, since the file system's own
    /// order is arbitrary here.
    static QStringList names(const QString& dataFolder);

    /// Whether a name can name a template file: not blank, no path separators ("/" or "\"), not "." or
    /// "..", no control characters. error receives a message for the user.
    static bool isValidName(const QString& name, QString* error = nullptr);

    /// The file of a template, or an empty string (and error set) for a name that fails isValidName().
    static QString path(const QString& dataFolder, const QString& name, QString* error = nullptr);
};
