#include "PictureFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace PictureFiles {

QString diskPicturePath(const QString& dataFolder, qint64 diskKey)
{
    return dataFolder + QStringLiteral("Images/Image") + QString::number(diskKey) + QStringLiteral(".jpg");
}

QString contentPicturePath(const QString& dataFolder, qint64 contentKey)
{
    return dataFolder + QStringLiteral("Images/Content/Image") + QString::number(contentKey) + QStringLiteral(".jpg");
}

bool storePicture(const QByteArray& bytes, const QString& path, QString* error)
{
    const QString folder = QFileInfo(path).absolutePath();
    if (!QDir().mkpath(folder)) {
        if (error)
            *error = QStringLiteral("cannot create %1").arg(folder);
        return false;
    }
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        if (error)
            *error = file.errorString();
        return false;
    }
    return true;
}

bool removePicture(const QString& path)
{
    return !QFileInfo::exists(path) || QFile::remove(path);
}

} // namespace PictureFiles
