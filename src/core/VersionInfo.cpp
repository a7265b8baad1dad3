#include "VersionInfo.h"

#include "Version.h"

#include <QCoreApplication>
#include <QFileInfo>

QString programName()
{
    return QStringLiteral(DISKARIUM_PROGRAM_NAME);
}

FileVersion programVersion()
{
    FileVersion v;
    v.major = DISKARIUM_VERSION_MAJOR;
    v.minor = DISKARIUM_VERSION_MINOR;
    v.release = DISKARIUM_VERSION_RELEASE;
    v.build = DISKARIUM_VERSION_BUILD;
    v.valid = true;
    return v;
}

FileVersion fileVersion(const QString& fileName)
{
    // Linux executables carry no version resource; the running program knows its own.
    const QString self = QFileInfo(QCoreApplication::applicationFilePath()).canonicalFilePath();
    if (!self.isEmpty() && QFileInfo(fileName).canonicalFilePath() == self)
        return programVersion();
    return FileVersion();
}

QString formatVersionText(const FileVersion& version, int detail)
{
    if (!version.valid)
        return QString();
    QString text = QString::number(version.major);
    if (detail >= 1)
        text += QLatin1Char('.') + QString::number(version.minor);
    if (detail >= 2)
        text += QLatin1Char('.') + QString::number(version.release);
    if (detail >= 3)
        text += QStringLiteral(" build ") + QString::number(version.build);
    return text;
}

QString getFileVersionText(const QString& fileName, int detail)
{
    return formatVersionText(fileVersion(fileName), detail);
}
