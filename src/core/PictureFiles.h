#pragma once
// Picture files of the catalogue: one JPEG per disk or content item, named by the record's key, in
// the data folder. A record has a picture exactly when its file exists.

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>

class QIODevice;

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

/// Decoding memory allowed for one picture, in megabytes. Qt's own limit (128) refuses scans of
/// about 34 megapixels and more, which are ordinary covers from a flatbed scanner.
constexpr int PictureAllocationLimitMB = 1024;

/// Reads a picture scaled to fit box, keeping its proportions (full size when box is empty).
/// A JPEG is decoded at a reduced scale where it can be, so a large scan costs little memory.
/// Returns a null image and the reason in error when it cannot be read.
QImage readPicture(const QString& path, const QSize& box, QString* error = nullptr);
QImage readPicture(QIODevice* device, const QSize& box, QString* error = nullptr);

/// A picture as the bytes of a JPEG file (quality 95), on white where it was transparent; empty
/// when it cannot be compressed. Picture files are JPEG by name and by every reader of them.
QByteArray jpegData(const QImage& image);

/// Writes the picture of a picture file to target as a JPEG file: a JPEG's bytes as they are (no
/// scaling, no re-compression), any other picture read whole and compressed. A target left behind
/// is either complete or the one that was there before.
bool exportPicture(const QString& source, const QString& target, QString* error = nullptr);

} // namespace PictureFiles
