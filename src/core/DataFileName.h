#pragma once
// The rules for a name the user types to name a file of the data folder (a comment template, a search
// preset): the name becomes "Folder/" + name + extension, so it must never reach outside its folder, and
// it must survive a backup, whose archive stores entry names in Windows-1251 with at most
// BackupArchive::MaxNameBytes bytes. The messages are the user's: each kind of file names itself in them.

#include "BackupArchive.h"

#include <QString>
#include <QStringList>

class DataFileName
{
public:
    /// How the messages of one kind of file read.
    struct Wording
    {
        QString enterName; ///< the message for a blank name ("Введите имя для шаблона!")
        QString nameOf; ///< how a message names the name ("Имя шаблона")
    };

    /// A folder of the data folder, ending with "/".
    static QString folder(const QString& dataFolder, const QString& name);

    /// The names listed in a folder: regular files (hidden ones included) whose name ends exactly in
    /// extension (letter case counts), without it, and only names isValid() accepts; folders are never
    /// listed. Sorted without regard to case, then exactly, since the file system's own order is arbitrary.
    static QStringList names(const QString& folder, const QString& extension);

    /// The name can name a file of its folder: not blank, no path separators ("/" or "\"), not "." or
    /// "..", no control characters.
    static bool isValid(const QString& name, const Wording& wording, QString* error = nullptr);

    /// isValid(), and the name survives a backup unchanged: only characters Windows-1251 has, at most
    /// maxLength of them (the archive's limit less the folder and extension), and its file name at most
    /// 255 bytes of UTF-8.
    static bool isValidNew(const QString& name, const Wording& wording, int maxLength, int extensionLength,
                           QString* error = nullptr);

    /// The longest new name in a folder: the archive entry "Folder\" + name + extension must fit.
    static constexpr int maxNewLength(int folderLength, int extensionLength)
    {
        return BackupArchive::MaxNameBytes - folderLength - 1 - extensionLength;
    }
};
