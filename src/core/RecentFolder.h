#pragma once
// Where file and folder dialogs start: the folder the user last picked from in this run, else the
// home folder, never the process's working directory (which means nothing to a desktop user).

#include <QString>

class RecentFolder
{
public:
    /// The folder a dialog starts in: requested when given, else the last one used, else home.
    QString startFolder(const QString& requested = QString()) const;
    /// Remembers the folder of a picked file (or the picked folder itself); empty picks are ignored.
    void remember(const QString& picked, bool isFolder);

private:
    QString m_last;
};
