#pragma once
// Picture files of the catalogue: one JPEG per disk or content item, named by the record's key, in
// the data folder. A record has a picture exactly when its file exists.

#include <QByteArray>
#include <QString>

namespace PictureFiles {

/// DataFolder + "Images/Image" + key + ".jpg"
QString diskPicturePath(const QString& dataFolder, qint64 diskKey);
/// DataFolder + "Images/Content/Image" + key + ".jpg"
QString contentPicturePath(const QString& dataFolder, qint64 contentKey);

/// Stores the bytes of a picture file as they are (no scaling, no re-compression), replacing an
/// older file only when the new one is complete. Creates the picture folders when missing.
bool storePicture(const QByteArray& bytes, const QString& path, QString* error = nullptr);
/// Removes a picture file; a file already gone is not an error.
bool removePicture(const QString& path);

} // namespace PictureFiles
