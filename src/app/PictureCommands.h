#pragma once
// The picture commands of disks and content items, shared by the disk editor's picture buttons and
// the main window's picture menu: load a picture from a file, delete it, save the shown one to a file.
// The caller says which picture file is meant (its target); the catalogue model announces the change.

#include <QObject>
#include <QString>
#include <QVariant>

class CatalogueModel;
class Dataset;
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
        QVariant key; ///< the record's Key (invalid without a record)
    };

    PictureCommands(CatalogueModel* model, QObject* parent);

    /// The picture of the current row of a dataset of disks or of content items (no path when it has
    /// no current row).
    static Target targetOf(const QString& dataFolder, const Dataset* records, bool content, const QString& diskNumber);

    enum class LoadResult { Cancelled, Failed, Stored };
    /// LoadImageButtonClick: asks for a JPEG or PNG file and stores it as the target's picture.
    LoadResult loadImage(QWidget* parent, const Target& target);
    /// DeleteImageButtonClick: deletes the target's picture after asking. False when it was kept.
    bool deleteImage(QWidget* parent, const Target& target);
    /// "Сохранить изображение...": writes the picture shown, read from its file at full size rather
    /// than as the panel shows it, to a JPEG file the user names.
    void saveImage(QWidget* parent, const QString& picturePath);

private:
    CatalogueModel* m_model;
};
