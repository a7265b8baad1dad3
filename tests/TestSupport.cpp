/*
 * Builds fixtures and comparisons without going through the code under test. Each SQL helper opens
 * its own Database on the catalogue file, runs one prepared statement, and lets the connection go
 * out of scope on return. Folder helpers turn files, with SHA-1 digests, and folders into sorted
 * text lines. The data-folder variants replace the catalogue's byte digest with a digest of its
 * rows and drop the engine's side files. Byte helpers make noise, zlib streams and hand-laid
 * backup archive entries.
 */
#include "TestSupport.h"

#include "BackupArchive.h"
#include "CatalogueSchema.h"
#include "Database.h"

#include <QBuffer>
#include <QColor>
#include <QCryptographicHash>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QTest>
#include <QtEndian>

#include <zlib.h>

#include <memory>

namespace TestSupport {

// The file always gets the name KVRBase.kvd inside folder; any failure ends the whole test run
// through qFatal, not only the current test.
QString createCatalogue(const QString& folder)
{
    const QString file = folder + QStringLiteral("/KVRBase.kvd");
    QString error;
    if (!Catalogue::createFile(file, &error))
        qFatal("cannot create catalogue: %s", qPrintable(error));
    return file;
}

namespace {

    // Opens in ExistingOnly mode; a failure stops the whole run with the path and the error.
    void openOrDie(Database& db, const QString& dbFile)
    {
        QString error;
        if (!db.open(dbFile, Database::OpenMode::ExistingOnly, &error))
            qFatal("cannot open %s: %s", qPrintable(dbFile), qPrintable(error));
    }

    // A prepared statement with its values bound; a statement that does not prepare ends the test run.
    std::unique_ptr<Statement> prepared(Database& db, const QString& sql, const QVariantList& values)
    {
        auto st = std::make_unique<Statement>(db, sql);
        if (!st->isValid())
            qFatal("bad SQL %s: %s", qPrintable(sql), qPrintable(st->error()));
        // Statement positions start at 1, so values[0] binds to the first mark.
        for (int i = 0; i < values.size(); ++i)
            st->bind(i + 1, values[i]);
        return st;
    }

} // namespace

// st is declared after db, so it is destroyed first and the statement never outlives its
// connection.
void execSql(const QString& dbFile, const QString& sql, const QVariantList& values)
{
    Database db;
    openOrDie(db, dbFile);
    auto st = prepared(db, sql, values);
    if (!st->exec())
        qFatal("SQL failed %s: %s", qPrintable(sql), qPrintable(st->error()));
}

// Returns an invalid QVariant when the query yields no row; only column 0 of the first row is
// read.
QVariant querySql(const QString& dbFile, const QString& sql, const QVariantList& values)
{
    Database db;
    openOrDie(db, dbFile);
    auto st = prepared(db, sql, values);
    if (!st->step())
        return QVariant();
    return st->value(0);
}

// Columns and marks are built in the same loop, in QVariantMap key order, so each value stays
// aligned with its column. Names are double-quoted, so Cyrillic table and column names pass as
// they stand. The result is the new row's rowid.
qint64 addRow(const QString& dbFile, const QString& table, const QVariantMap& values)
{
    Database db;
    openOrDie(db, dbFile);
    QStringList columns, marks;
    QVariantList bound;
    for (auto it = values.constBegin(); it != values.constEnd(); ++it) {
        columns << QLatin1Char('"') + it.key() + QLatin1Char('"');
        marks << QStringLiteral("?");
        bound << it.value();
    }
    auto st = prepared(db,
                       QStringLiteral("INSERT INTO \"%1\" (%2) VALUES (%3)")
                           .arg(table, columns.join(QLatin1Char(',')), marks.join(QLatin1Char(','))),
                       bound);
    if (!st->exec())
        qFatal("insert into %s failed: %s", qPrintable(table), qPrintable(st->error()));
    return db.lastInsertRowId();
}

// Every disk starts with Home 1 and DiskType 2; extra keys replace these, so {{"Home", 0}} yields
// Home 0.
qint64 addDisk(const QString& dbFile, int number, const QString& title, const QVariantMap& extra)
{
    QVariantMap values { { "Number", number }, { "Title", title }, { "Home", 1 }, { "DiskType", 2 } };
    for (auto it = extra.constBegin(); it != extra.constEnd(); ++it)
        values.insert(it.key(), it.value());
    return addRow(dbFile, QStringLiteral("Диски"), values);
}

qint64 addContent(const QString& dbFile, qint64 diskKey, const QString& content, const QVariantMap& extra)
{
    QVariantMap values { { "LinkKey", diskKey }, { "Content", content } };
    for (auto it = extra.constBegin(); it != extra.constEnd(); ++it)
        values.insert(it.key(), it.value());
    return addRow(dbFile, QStringLiteral("Содержимое"), values);
}

// Hidden files and subfolders are included. Paths are cut to folder-relative form by dropping the
// folder prefix and its separator, and the list is sorted so directory iteration order does not
// matter.
QStringList treeDigest(const QString& folder)
{
    QStringList out;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly))
            qFatal("cannot read %s", qPrintable(path));
        QCryptographicHash hash(QCryptographicHash::Sha1);
        hash.addData(&f);
        out << path.mid(folder.size() + 1) + QLatin1Char(' ') + QString::fromLatin1(hash.result().toHex());
    }
    out.sort();
    return out;
}

// A folder appears as its own line ending in '/', so an empty folder left behind still changes the
// result.
QStringList folderState(const QString& folder)
{
    QStringList state = treeDigest(folder);
    QDirIterator it(folder, QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext())
        state << QDir(folder).relativeFilePath(it.next()) + QLatin1Char('/');
    state.sort();
    return state;
}

// Table names are read in their own block, so that statement is destroyed before the per-table
// queries. NULL shows as <null>, distinct from empty text, and each line starts with its table
// name, joined by '|'.
QStringList catalogueRows(const QString& dbFile)
{
    Database db;
    openOrDie(db, dbFile);
    QStringList tables;
    {
        auto names
            = prepared(db, QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name"), {});
        while (names->step())
            tables << names->text(0);
    }
    QStringList rows;
    for (const QString& table : std::as_const(tables)) {
        auto st = prepared(db, QStringLiteral("SELECT * FROM \"%1\" ORDER BY rowid").arg(table), {});
        while (st->step()) {
            QStringList values { table };
            for (int c = 0; c < st->columnCount(); ++c)
                values << (st->isNull(c) ? QStringLiteral("<null>") : st->text(c));
            rows << values.join(QLatin1Char('|'));
        }
    }
    return rows;
}

namespace {

    // The name is the text before the first space of each line. Only a top-level catalogue
    // matches, since lines hold folder-relative paths. Its line becomes the SHA-1 of its rows
    // joined by newlines.
    QStringList withCatalogueRows(const QStringList& lines, const QString& folder)
    {
        const QString catalogue = Catalogue::DatabaseFileName;
        QStringList out;
        for (const QString& line : lines) {
            const QString name = line.section(QLatin1Char(' '), 0, 0);
            if (name == catalogue + QLatin1String("-wal") || name == catalogue + QLatin1String("-shm")
                || name == catalogue + QLatin1String("-journal"))
                continue;
            if (name == catalogue) {
                const QByteArray rows
                    = catalogueRows(folder + QLatin1Char('/') + catalogue).join(QLatin1Char('\n')).toUtf8();
                out << name + QStringLiteral(" rows ")
                        + QString::fromLatin1(QCryptographicHash::hash(rows, QCryptographicHash::Sha1).toHex());
                continue;
            }
            out << line;
        }
        return out;
    }

} // namespace

QStringList dataTreeDigest(const QString& folder)
{
    return withCatalogueRows(treeDigest(folder), folder);
}

QStringList dataFolderState(const QString& folder)
{
    return withCatalogueRows(folderState(folder), folder);
}

// A QVERIFY or QCOMPARE failure returns from this helper only and marks the current test failed.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    QCOMPARE(f.write(bytes), qint64(bytes.size()));
}

// Returns empty bytes if the JPEG encoder fails.
QByteArray jpegPicture(const QSize& size, const QColor& colour)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "JPG"))
        bytes.clear();
    return bytes;
}

// Returns the marker text instead of failing, so a comparison with expected bytes shows the file
// as missing.
QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// A seed of 0 starts the state at 1, because the shift steps would keep a zero state at zero
// forever. Each byte is the top 8 bits after one round of three shift-and-xor steps.
QByteArray noise(int size, quint32 seed)
{
    QByteArray out(size, Qt::Uninitialized);
    quint32 x = seed * 2654435761u + 1;
    for (int i = 0; i < size; ++i) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        out[i] = char(x >> 24);
    }
    return out;
}

QByteArray zlibStream(const QByteArray& data)
{
    // The buffer is sized to zlib's worst case, then truncated to the length compress2 writes
    // back; on failure the result is empty.
    uLongf length = compressBound(uLong(data.size()));
    QByteArray out(int(length), Qt::Uninitialized);
    if (compress2(reinterpret_cast<Bytef*>(out.data()), &length, reinterpret_cast<const Bytef*>(data.constData()),
                  uLong(data.size()), 9)
        != Z_OK)
        return {};
    out.truncate(int(length));
    return out;
}

QByteArray archiveHeader(const QByteArray& name, qint64 statedSize)
{
    // Layout: byte 0 holds the name length, the name starts at byte 1, the 8-byte little-endian
    // size sits at 1 + MaxNameBytes, and the rest is zero. The length is written as one char, so
    // it need not match the real name.
    QByteArray header(BackupArchive::HeaderSize, '\0');
    header[0] = char(name.size());
    header.replace(1, name.size(), name);
    qToLittleEndian<qint64>(statedSize, header.data() + 1 + BackupArchive::MaxNameBytes);
    return header;
}

// The stated size is written as given and is not checked against data, so an entry can claim a
// size its stream does not have.
QByteArray archiveEntry(const QByteArray& name, qint64 statedSize, const QByteArray& data)
{
    return archiveHeader(name, statedSize) + zlibStream(data);
}

} // namespace TestSupport
