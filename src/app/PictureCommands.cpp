#include "PictureCommands.h"

#include "CatalogueModel.h"
#include "Dataset.h"
#include "MessageService.h"
#include "PictureFiles.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QPainter>
#include <QPixmap>

namespace {
// A picture file larger than this is not a cover or a poster.
constexpr qint64 MaxPictureFileBytes = 128 * 1024 * 1024;
} // namespace

PictureCommands::PictureCommands(CatalogueModel* model, QObject* parent)
    : QObject(parent)
    , m_model(model)
{
}

PictureCommands::Target PictureCommands::targetOf(const QString& dataFolder, const Dataset* records, bool content,
                                                  const QString& diskNumber)
{
    Target target;
    target.content = content;
    target.diskNumber = diskNumber;
    if (!records->isOpen() || records->isEmpty() || !records->value(QStringLiteral("Key")).isValid())
        return target;
    const qint64 key = records->value(QStringLiteral("Key")).toLongLong();
    target.path
        = content ? PictureFiles::contentPicturePath(dataFolder, key) : PictureFiles::diskPicturePath(dataFolder, key);
    return target;
}

PictureCommands::LoadResult PictureCommands::loadImage(QWidget* parent, const Target& target, QImage* stored)
{
    const QString fileName = MessageService::instance()->getOpenFileName(
        parent, QStringLiteral("Загрузить изображение"), QString(),
        QStringLiteral("JPEG Image File (*.jpg *.jpeg);;PNG Image File (*.png)"));
    if (fileName.isEmpty() || target.path.isEmpty())
        return LoadResult::Cancelled;

    // Only a picture that reads back whole is taken; nothing is written otherwise.
    QByteArray bytes;
    QFile file(fileName);
    if (file.open(QIODevice::ReadOnly) && file.size() <= MaxPictureFileBytes)
        bytes = file.readAll();
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    const QByteArray format = reader.format();
    QImage image;
    if (format == "jpeg" || format == "png")
        image = reader.read();
    if (image.isNull()) {
        MessageService::error(parent, QStringLiteral("Не удалось открыть файл ") + fileName);
        return LoadResult::Failed;
    }

    // A JPEG is kept as it is. Picture files are JPEG by name and by every reader of them, so a PNG
    // is turned into one, on white where it was transparent.
    QByteArray fileBytes = bytes;
    if (format != "jpeg") {
        QImage flat(image.size(), QImage::Format_RGB32);
        flat.fill(Qt::white);
        QPainter painter(&flat);
        painter.drawImage(0, 0, image);
        painter.end();
        fileBytes.clear();
        QBuffer jpeg(&fileBytes);
        jpeg.open(QIODevice::WriteOnly);
        if (!flat.save(&jpeg, "JPG", 95))
            fileBytes.clear();
    }
    QString error;
    if (fileBytes.isEmpty() || !PictureFiles::storePicture(fileBytes, target.path, &error)) {
        MessageService::error(parent, QStringLiteral("Не удалось сохранить изображение в базе данных!"), error);
        m_model->notifyPicturesChanged();
        return LoadResult::Failed;
    }
    if (stored)
        *stored = image;
    m_model->notifyPicturesChanged();
    return LoadResult::Stored;
}

bool PictureCommands::deleteImage(QWidget* parent, const Target& target)
{
    if (target.path.isEmpty())
        return false;
    const QString text = target.content
        ? QStringLiteral("Вы уверены, что хотите удалить изображение для текущего содержимого диска №")
            + target.diskNumber
        : QStringLiteral("Вы уверены, что хотите удалить изображение для диска №") + target.diskNumber;
    const auto answer
        = MessageService::instance()->showMessage(parent, MessageService::Icon::Warning, QStringLiteral("Внимание!"),
                                                  text, QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Cancel);
    if (answer != QMessageBox::Ok)
        return false;
    const bool removed = PictureFiles::removePicture(target.path);
    if (!removed)
        MessageService::error(parent, QStringLiteral("Не удалось удалить файл изображения ") + target.path);
    m_model->notifyPicturesChanged();
    return removed;
}

void PictureCommands::saveImage(QWidget* parent, const QPixmap& picture)
{
    if (picture.isNull())
        return;
    QString fileName = MessageService::instance()->getSaveFileName(
        parent, QStringLiteral("Сохранить изображение"), QString(), QStringLiteral("JPEG Image File (*.jpg *.jpeg)"));
    if (fileName.isEmpty())
        return;
    if (QFileInfo(fileName).suffix().isEmpty())
        fileName += QStringLiteral(".jpg");
    if (!picture.save(fileName, "JPG", 95))
        MessageService::error(parent, QStringLiteral("Не удалось сохранить изображение в файл ") + fileName);
}
