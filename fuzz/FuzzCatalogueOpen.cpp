// Opens arbitrary bytes as the catalogue file, the way the program opens one (checks, its own indexes,
// the write-ahead log, every dataset), moves through the lists, writes one edit and closes. Besides what
// AddressSanitizer and UndefinedBehaviorSanitizer catch, one property is checked on every input: whatever
// the file held and however far the opening got, once closed the catalogue is a single file, with no log,
// index or journal left beside it.
//
// Inputs: bytes that begin like a database file are the file itself. Anything else is read as edits of
// a small, valid catalogue made at start-up - records of a two-byte offset, a length byte and that many
// bytes - so that most inputs get past the file header into the schema, the pages and the rows.
//
// Run: FuzzCatalogueOpen corpus-dir

#include "BaseDataModule.h"
#include "CatalogueSchema.h"
#include "Database.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace {

void check(bool holds, const char* property)
{
    if (!holds) {
        std::fprintf(stderr, "property broken: %s\n", property);
        std::abort();
    }
}

std::unique_ptr<QTemporaryDir> g_root;
QByteArray g_catalogue;

QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A catalogue with a row in every table, so that edits land on rows, indexes and links.
QByteArray makeCatalogue(const QString& folder)
{
    const QString file = folder + QStringLiteral("/KVRBase.kvd");
    QString error;
    if (!Catalogue::createFile(file, &error)) {
        std::fprintf(stderr, "cannot create the catalogue: %s\n", qPrintable(error));
        std::abort();
    }
    Database db;
    if (!db.open(file, Database::OpenMode::ExistingOnly)
        || !db.exec(
            QStringLiteral("INSERT INTO Люди (Name) VALUES ('Иван');"
                           "INSERT INTO Категории (Category, Movie) VALUES ('Фильмы', 1);"
                           "INSERT INTO Диски (Number, Title, Home, Who, DateOut, DiskType, Cat0) "
                           "VALUES (1, 'Первый', 0, 1, '2024-05-01', 2, 1);"
                           "INSERT INTO Диски (Number, Title, Home, DiskType) VALUES (2, 'Второй', 1, 1);"
                           "INSERT INTO Содержимое (LinkKey, Content, Comment) VALUES (1, 'Фильм', '{\\rtf1 x}');"
                           "INSERT INTO Кино (ConKey, Title, Year) VALUES (1, 'Film', '1999');"
                           "INSERT INTO История (DiskKey, PeopleKey, DateOut) VALUES (1, 1, '2024-05-01');"))) {
        std::fprintf(stderr, "cannot fill the catalogue\n");
        std::abort();
    }
    db.close();
    const QByteArray bytes = readAll(file);
    QFile::remove(file);
    return bytes;
}

QByteArray catalogueFrom(const std::uint8_t* data, std::size_t size)
{
    const QByteArray input = QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
    if (input.startsWith(QByteArrayView("SQLite format 3", 15)))
        return QByteArray(input.constData(), input.size());
    QByteArray file = g_catalogue;
    qsizetype at = 0;
    while (at + 3 <= input.size()) {
        const qsizetype offset
            = (qsizetype(static_cast<unsigned char>(input[at])) << 8 | static_cast<unsigned char>(input[at + 1]))
            % file.size();
        const qsizetype length = static_cast<unsigned char>(input[at + 2]);
        at += 3;
        for (qsizetype i = 0; i < length && at < input.size(); ++i, ++at)
            file[(offset + i) % file.size()] = input[at];
    }
    return file;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (!g_root) {
        g_root = std::make_unique<QTemporaryDir>();
        g_catalogue = makeCatalogue(g_root->path());
    }
    const QString folder = g_root->path() + QStringLiteral("/data");
    QDir(folder).removeRecursively();
    QDir().mkpath(folder);
    const QString file = folder + QStringLiteral("/KVRBase.kvd");
    {
        QFile out(file);
        if (!out.open(QIODevice::WriteOnly))
            std::abort();
        out.write(catalogueFrom(data, size));
    }

    {
        BaseDataModule module;
        QString error;
        if (module.openDatabase(file, &error)) {
            Dataset* disks = module.diskQuery();
            for (int i = 0; i < 4 && disks->next(); ++i) {
                module.isMovieDisk();
                module.peopleName(disks->value(QStringLiteral("Who")));
            }
            Dataset* table = module.diskTable();
            if (!table->isEmpty() && table->edit(&error)) {
                table->setValue(QStringLiteral("Title"), QStringLiteral("Правка"));
                if (!table->post(&error))
                    table->cancel();
            }
            module.nextFreeDiskNumber(&error);
        }
        module.closeDatabase();
    }
    check(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)
              == QStringList { QStringLiteral("KVRBase.kvd") },
          "the closed catalogue is a single file");
    return 0;
}
