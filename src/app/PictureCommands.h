#pragma once
// The picture commands of disks and content items, shared by the disk editor's picture buttons and
// the main window's picture menu: load a picture from a file, delete it, save the shown one to a file.
// The caller says which picture file is meant (its target); the catalogue model announces the change.

#include <QImage>
#include <QObject>
#include <QString>

class CatalogueModel;
class Dataset;
class QPixmap;
class QWidget;

class PictureCommands : public QObject
{
    Q_OBJECT
public:
    /// The picture file a command acts on.
    struct Target
    {
        QString path; ///< "" when there is no record to act on
        bool content = false; ///< a content item's picture rather than a disk's
        QString diskNumber; ///< named in the delete question
    };

    PictureCommands(CatalogueModel* model, QObject* parent);

    /// The picture of the current row of a dataset of disks or of content items (no path when it has
    /// no current row).
    static Target targetOf(const QString& dataFolder, const Dataset* records, bool content, const QString& diskNumber);

    enum class LoadResult { Cancelled, Failed, Stored };
    /// LoadImageButtonClick: asks for a JPEG or PNG file and stores it as the target's picture; the
    /// picture stored comes back in image.
    LoadResult loadImage(QWidget* parent, const Target& target, QImage* image = nullptr);
    /// DeleteImageButtonClick: deletes the target's picture after asking. False when it was kept.
    bool deleteImage(QWidget* parent, const Target& target);
    /// "Сохранить изображение...": writes the picture shown to a JPEG file the user names.
    void saveImage(QWidget* parent, const QPixmap& picture);

private:
    CatalogueModel* m_model;
};
