#include "PictureCommands.h"

#include "CatalogueModel.h"
#include "Dataset.h"
#include "MessageService.h"
#include "PictureFiles.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>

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
    target.key = records->value(QStringLiteral("Key"));
    const qint64 key = target.key.toLongLong();
    target.path
        = content ? PictureFiles::contentPicturePath(dataFolder, key) : PictureFiles::diskPicturePath(dataFolder, key);
    return target;
}

PictureCommands::LoadResult PictureCommands::loadImage(QWidget* parent, const Target& target)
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
    const QByteArray format = QImageReader::imageFormat(&buffer);
    QImage image;
    if (format == "jpeg" || format == "png")
        image = PictureFiles::readPicture(&buffer, QSize());
    if (image.isNull()) {
        MessageService::error(parent, QStringLiteral("Не удалось открыть файл ") + fileName);
        return LoadResult::Failed;
    }

    // A JPEG is kept as it is; a PNG is turned into one, as picture files are JPEG.
    const QByteArray fileBytes = format == "jpeg" ? bytes : PictureFiles::jpegData(image);
    QString error;
    if (fileBytes.isEmpty() || !PictureFiles::storePicture(fileBytes, target.path, &error)) {
        MessageService::error(parent, QStringLiteral("Не удалось сохранить изображение в базе данных!"), error);
        m_model->notifyPicturesChanged();
        return LoadResult::Failed;
    }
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

void PictureCommands::saveImage(QWidget* parent, const QString& picturePath)
{
    if (picturePath.isEmpty())
        return;
    QString fileName = MessageService::instance()->getSaveFileName(
        parent, QStringLiteral("Сохранить изображение"), QString(), QStringLiteral("JPEG Image File (*.jpg *.jpeg)"));
    if (fileName.isEmpty())
        return;
    if (QFileInfo(fileName).suffix().isEmpty())
        fileName += QStringLiteral(".jpg");
    QString error;
    if (!PictureFiles::exportPicture(picturePath, fileName, &error))
        MessageService::error(parent, QStringLiteral("Не удалось сохранить изображение в файл ") + fileName, error);
}
