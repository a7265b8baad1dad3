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

    /// The longest name a new template may have: its archive entry name, "Templates\" + name + ".rtf",
    /// must fit the backup archive's 255 bytes.
    static constexpr int MaxNewNameLength = 241;

    /// Whether a new template may be saved under a name: isValidName(), and the name must survive a
    /// backup unchanged: only characters Windows-1251 has, at most MaxNewNameLength of them, and its file
    /// name at most 255 bytes of UTF-8. Templates already in the folder under other names still list and
    /// load. error receives a message for the user.
    static bool isValidNewName(const QString& name, QString* error = nullptr);

    /// The file of a template, or an empty string (and error set) for a name that fails isValidName().
    static QString path(const QString& dataFolder, const QString& name, QString* error = nullptr);
};
