#include "RecentFolder.h"

#include <QDir>
#include <QFileInfo>

QString RecentFolder::startFolder(const QString& requested) const
{
    if (!requested.isEmpty())
        return requested;
    if (!m_last.isEmpty() && QFileInfo(m_last).isDir())
        return m_last;
    return QDir::homePath();
}

void RecentFolder::remember(const QString& picked, bool isFolder)
{
    if (picked.isEmpty())
        return;
    m_last = isFolder ? QFileInfo(picked).absoluteFilePath() : QFileInfo(picked).absolutePath();
}
