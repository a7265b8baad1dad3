#pragma once
// Helpers shared by the tests: real catalogue files in temporary folders, rows written with plain
// SQL (so a test does not trust the code it checks to build its fixture), and folder comparison.

#include <QColor>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QVariant>

class Database;

namespace TestSupport {

/// Creates an empty catalogue file in folder (which must exist) and returns its path.
QString createCatalogue(const QString& folder);

/// Runs one statement with positional values on the file; fails the test on error.
void execSql(const QString& dbFile, const QString& sql, const QVariantList& values = {});
/// Runs a query and returns the first column of the first row.
QVariant querySql(const QString& dbFile, const QString& sql, const QVariantList& values = {});
/// Inserts a disk and returns its key. Extra columns by name.
qint64 addDisk(const QString& dbFile, int number, const QString& title, const QVariantMap& extra = {});
qint64 addContent(const QString& dbFile, qint64 diskKey, const QString& content, const QVariantMap& extra = {});
qint64 addRow(const QString& dbFile, const QString& table, const QVariantMap& values);

/// Every file below folder with its bytes' SHA-1, as "relative/path sha1" lines, sorted.
QStringList treeDigest(const QString& folder);
/// treeDigest plus every folder (as "relative/path/"), hidden ones included: a failed operation must
/// not even leave an empty folder behind.
QStringList folderState(const QString& folder);

/// Every row of every table of a catalogue file, as text lines, tables by name and rows by rowid. A
/// catalogue in use is compared by its rows: the engine rewrites its header and keeps its latest
/// commits in a log beside it while it is open.
QStringList catalogueRows(const QString& dbFile);
/// treeDigest and folderState of a data folder, with the catalogue file's line digesting its rows and
/// the engine's own files beside it (-wal, -shm, -journal) left out.
QStringList dataTreeDigest(const QString& folder);
QStringList dataFolderState(const QString& folder);

/// Deterministic noise (pictures hardly compress, which puts deflate's stored blocks to the test).
QByteArray noise(int size, quint32 seed);
/// One zlib stream of the data at level 9, as the backup archive holds each file.
QByteArray zlibStream(const QByteArray& data);
/// A backup archive entry's header written byte by byte, so that its name and size can lie.
QByteArray archiveHeader(const QByteArray& name, qint64 statedSize);
/// A whole entry: the header and the data's zlib stream.
QByteArray archiveEntry(const QByteArray& name, qint64 statedSize, const QByteArray& data);

/// The bytes of a plain JPEG picture of this size and colour (a large one compresses to little).
QByteArray jpegPicture(const QSize& size, const QColor& colour);

/// Writes a file, making its folders; fails the test on error.
void writeFile(const QString& path, const QByteArray& bytes);
/// The bytes of a file, or "<missing>".
QByteArray readFile(const QString& path);

} // namespace TestSupport
