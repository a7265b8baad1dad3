#include "PictureFiles.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QPainter>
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
            *error = QStringLiteral("Не удалось создать папку %1").arg(folder);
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

static void allowLargePictures()
{
    // The limit is the process's; 0 means none, and a larger one set elsewhere is kept.
    const int current = QImageReader::allocationLimit();
    if (current != 0 && current < PictureAllocationLimitMB)
        QImageReader::setAllocationLimit(PictureAllocationLimitMB);
}

static QImage readWith(QImageReader& reader, const QSize& box, QString* error)
{
    allowLargePictures();
    const QSize full = reader.size();
    if (box.isValid() && !box.isEmpty() && full.isValid() && !full.isEmpty())
        reader.setScaledSize(full.scaled(box, Qt::KeepAspectRatio).expandedTo(QSize(1, 1)));
    QImage image = reader.read();
    if (image.isNull()) {
        if (error)
            *error = reader.errorString();
        return image;
    }
    // A reader that could not tell the size beforehand returns the picture whole.
    if (box.isValid() && !box.isEmpty() && !reader.scaledSize().isValid())
        image = image.scaled(box, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    return image;
}

QImage readPicture(const QString& path, const QSize& box, QString* error)
{
    QImageReader reader(path);
    return readWith(reader, box, error);
}

QImage readPicture(QIODevice* device, const QSize& box, QString* error)
{
    QImageReader reader(device);
    return readWith(reader, box, error);
}

QByteArray jpegData(const QImage& image)
{
    QImage flat(image.size(), QImage::Format_RGB32);
    flat.fill(Qt::white);
    {
        QPainter painter(&flat);
        painter.drawImage(0, 0, image);
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!flat.save(&buffer, "JPG", 95))
        bytes.clear();
    return bytes;
}

bool exportPicture(const QString& source, const QString& target, QString* error)
{
    QFile input(source);
    if (!input.open(QIODevice::ReadOnly)) {
        if (error)
            *error = input.errorString();
        return false;
    }
    const QByteArray format = QImageReader::imageFormat(&input);
    input.seek(0);
    QByteArray bytes;
    if (format == "jpeg") {
        bytes = input.readAll();
    } else {
        const QImage image = readPicture(&input, QSize(), error);
        if (image.isNull())
            return false;
        bytes = jpegData(image);
        if (bytes.isEmpty()) {
            if (error)
                *error = QStringLiteral("не удалось сжать изображение в JPEG");
            return false;
        }
    }
    QSaveFile file(target);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        if (error)
            *error = file.errorString();
        return false;
    }
    return true;
}

} // namespace PictureFiles
