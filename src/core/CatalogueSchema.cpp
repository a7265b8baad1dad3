#include "CatalogueSchema.h"

#include "Database.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

namespace Catalogue {

const QString DiskTableName = QStringLiteral("Диски");
const QString ContentTableName = QStringLiteral("Содержимое");
const QString CategoryTableName = QStringLiteral("Категории");
const QString PeopleTableName = QStringLiteral("Люди");
const QString MovieTableName = QStringLiteral("Кино");
const QString DiskTypeTableName = QStringLiteral("Носитель");
const QString HistoryTableName = QStringLiteral("История");
const QString DatabaseFileName = QStringLiteral("KVRBase.kvd");

namespace {

    std::vector<TableDef> buildTables()
    {
        using T = ColumnType;
        std::vector<TableDef> all;

        TableDef disks { DiskTableName,
                         { { "Key", T::AutoKey },
                           { "Number", T::Integer },
                           { "Title", T::Text, 100 },
                           { "Home", T::Bool },
                           { "DateOut", T::Date },
                           { "Who", T::Integer },
                           { "Comment", T::Memo } } };
        for (int i = 0; i < MaxCategories; ++i)
            disks.columns.push_back({ QStringLiteral("Cat%1").arg(i), T::Bool });
        disks.columns.push_back({ "DateAdd", T::Date });
        disks.columns.push_back({ "DiskType", T::Integer });
        disks.columns.push_back({ "ImgURL", T::Text, 255 });
        all.push_back(disks);

        all.push_back({ ContentTableName,
                        { { "Key", T::AutoKey },
                          { "LinkKey", T::Integer },
                          { "Content", T::Text, 100 },
                          { "Comment", T::Memo },
                          { "ImgURL", T::Text, 255 } } });

        all.push_back(
            { CategoryTableName, { { "Key", T::AutoKey }, { "Category", T::Text, 20 }, { "Movie", T::Bool } } });
        all.push_back({ PeopleTableName, { { "Key", T::AutoKey }, { "Name", T::Text, 15 } } });

        TableDef movie { MovieTableName,
                         { { "Key", T::AutoKey },
                           { "ConKey", T::Integer },
                           { "Title", T::Text, 255 },
                           { "OrigTitle", T::Text, 255 },
                           { "Tagline", T::Text, 255 },
                           { "Genre", T::Text, 255 },
                           { "Year", T::Text, 4 },
                           { "WorldPremiere", T::Date },
                           { "RusPremiere", T::Date },
                           { "Country", T::Text, 100 },
                           { "Director", T::Text, 100 },
                           { "Producer", T::Text, 100 },
                           { "Writer", T::Text, 100 },
                           { "Music", T::Text, 100 },
                           { "MPAA", T::Text, 10 },
                           { "Duration", T::Integer },
                           { "Starring", T::Memo },
                           { "Description", T::Memo },
                           { "RatingKinoPoisk", T::Decimal },
                           { "RatingIMDB", T::Decimal },
                           { "Quality", T::Text, 50 },
                           { "Format", T::Text, 50 },
                           { "VideoCodec", T::Text, 50 },
                           { "Resolution", T::Text, 50 },
                           { "VideoBitrate", T::Integer },
                           { "AudioStreams", T::Integer } } };
        for (int n = 1; n <= 5; ++n) {
            movie.columns.push_back({ QStringLiteral("Audio%1Language").arg(n), T::Text, 50 });
            movie.columns.push_back({ QStringLiteral("Audio%1Translation").arg(n), T::Text, 50 });
            movie.columns.push_back({ QStringLiteral("Audio%1Codec").arg(n), T::Text, 50 });
            movie.columns.push_back({ QStringLiteral("Audio%1Bitrate").arg(n), T::Integer });
        }
        for (const ColumnDef& c : std::vector<ColumnDef> { { "Subtitles", T::Text, 255 },
                                                           { "BonusExist", T::Bool },
                                                           { "Bonus", T::Text, 255 },
                                                           { "Signature", T::Text, 50 },
                                                           { "Oscars", T::Integer },
                                                           { "RatingMetacritic", T::Double },
                                                           { "EditDate", T::Date } })
            movie.columns.push_back(c);
        all.push_back(movie);

        all.push_back({ DiskTypeTableName, { { "Key", T::AutoKey }, { "DiskType", T::Text, 20 } } });
        all.push_back({ HistoryTableName,
                        { { "Key", T::AutoKey },
                          { "DiskKey", T::Integer },
                          { "PeopleKey", T::Integer },
                          { "DateOut", T::Date },
                          { "DateBack", T::Date } } });
        return all;
    }

    QString declaration(const ColumnDef& c)
    {
        switch (c.type) {
        case ColumnType::AutoKey:
            return QStringLiteral("INTEGER PRIMARY KEY AUTOINCREMENT");
        case ColumnType::Integer:
            return QStringLiteral("INTEGER");
        case ColumnType::Text:
            return QStringLiteral("VARCHAR(%1)").arg(c.size);
        case ColumnType::Memo:
            return QStringLiteral("TEXT");
        case ColumnType::Bool:
            return QStringLiteral("BOOLEAN NOT NULL DEFAULT 0");
        case ColumnType::Date:
            return QStringLiteral("DATE");
        case ColumnType::Decimal:
            return QStringLiteral("DECIMAL(18,2)");
        case ColumnType::Double:
            return QStringLiteral("DOUBLE");
        }
        return QString();
    }

    QString quoted(const QString& identifier)
    {
        return QLatin1Char('"') + QString(identifier).replace(QLatin1Char('"'), QLatin1String("\"\""))
            + QLatin1Char('"');
    }

} // namespace

const std::vector<TableDef>& tables()
{
    static const std::vector<TableDef> all = buildTables();
    return all;
}

const TableDef* table(const QString& name)
{
    for (const TableDef& t : tables()) {
        if (t.name.compare(name, Qt::CaseInsensitive) == 0)
            return &t;
    }
    return nullptr;
}

const ColumnDef* column(const QString& tableName, const QString& columnName)
{
    const TableDef* t = table(tableName);
    if (!t)
        return nullptr;
    for (const ColumnDef& c : t->columns) {
        if (c.name.compare(columnName, Qt::CaseInsensitive) == 0)
            return &c;
    }
    return nullptr;
}

int columnSize(const QString& tableName, const QString& columnName)
{
    const ColumnDef* def = column(tableName, columnName);
    return def ? def->size : 0;
}

QStringList initialDiskTypes()
{
    return { QStringLiteral("CD"),      QStringLiteral("DVD5"), QStringLiteral("DVD9"),
             QStringLiteral("Blu-ray"), QStringLiteral("HDD"),  QStringLiteral("Flash") };
}

bool create(Database& db, QString* error)
{
    if (!db.beginTransaction(error))
        return false;
    for (const TableDef& t : tables()) {
        QStringList columns;
        for (const ColumnDef& c : t.columns)
            columns << quoted(c.name) + QLatin1Char(' ') + declaration(c);
        if (!db.exec(QStringLiteral("CREATE TABLE %1 (%2)").arg(quoted(t.name), columns.join(QStringLiteral(", "))),
                     error)) {
            db.rollback();
            return false;
        }
    }
    Statement insert(db, QStringLiteral("INSERT INTO Носитель (Key, DiskType) VALUES (?, ?)"));
    int key = 1;
    for (const QString& type : initialDiskTypes()) {
        insert.reset();
        insert.bind(1, key++);
        insert.bind(2, type);
        if (!insert.exec()) {
            if (error)
                *error = insert.error();
            db.rollback();
            return false;
        }
    }
    if (!ensureBookkeeping(db, error) || !db.commit(error)) {
        db.rollback();
        return false;
    }
    return true;
}

bool createFile(const QString& fileName, QString* error)
{
    const QFileInfo info(fileName);
    if (info.exists()) {
        if (error)
            *error = QStringLiteral("Файл уже существует: %1").arg(fileName);
        return false;
    }
    if (!QDir().mkpath(info.absolutePath())) {
        if (error)
            *error = QStringLiteral("Не удалось создать папку %1").arg(info.absolutePath());
        return false;
    }
    const QString partial = fileName + QStringLiteral(".new");
    QFile::remove(partial);
    {
        Database db;
        if (!db.open(partial, Database::OpenMode::Create, error) || !create(db, error)) {
            db.close();
            QFile::remove(partial);
            return false;
        }
    }
    if (!QFile::rename(partial, fileName)) {
        QFile::remove(partial);
        if (error)
            *error = QStringLiteral("Не удалось создать файл %1").arg(fileName);
        return false;
    }
    return true;
}

bool verify(Database& db, QString* error)
{
    for (const TableDef& t : tables()) {
        Statement info(db, QStringLiteral("SELECT name FROM pragma_table_info(?)"));
        if (!info.isValid()) {
            if (error)
                *error = info.error();
            return false;
        }
        info.bind(1, t.name);
        QSet<QString> present;
        while (info.step())
            present.insert(info.text(0).toLower());
        if (!info.error().isEmpty()) {
            // "file is not a database" surfaces here on the first read.
            if (error)
                *error = info.error();
            return false;
        }
        if (present.isEmpty()) {
            if (error)
                *error = QStringLiteral("В базе данных нет таблицы «%1»").arg(t.name);
            return false;
        }
        for (const ColumnDef& c : t.columns) {
            if (!present.contains(c.name.toLower())) {
                if (error)
                    *error = QStringLiteral("В таблице «%1» нет столбца «%2»").arg(t.name, c.name);
                return false;
            }
        }
    }
    return true;
}

bool ensureBookkeeping(Database& db, QString* error)
{
    // Lookups the program does on every row change or lend: contents of a disk, the movie row of an
    // item, the history of a disk, and a disk by number.
    static const char* const statements[] = {
        "CREATE INDEX IF NOT EXISTS \"ContentLinkKey\" ON \"Содержимое\" (\"LinkKey\")",
        "CREATE INDEX IF NOT EXISTS \"MovieConKey\" ON \"Кино\" (\"ConKey\")",
        "CREATE INDEX IF NOT EXISTS \"HistoryDiskKey\" ON \"История\" (\"DiskKey\")",
        "CREATE INDEX IF NOT EXISTS \"DiskNumber\" ON \"Диски\" (\"Number\")",
        "CREATE INDEX IF NOT EXISTS \"PeopleName\" ON \"Люди\" (\"Name\")",
    };
    for (const char* sql : statements) {
        if (!db.exec(QString::fromUtf8(sql), error))
            return false;
    }
    // Disk numbers are unique. A catalogue that already holds a number twice still opens: the index
    // then waits until the user has renumbered, and the disk editor's check names the clash meanwhile.
    bool unique = false;
    {
        Statement duplicate(db,
                            QStringLiteral("SELECT 1 FROM \"Диски\" WHERE \"Number\" IS NOT NULL "
                                           "GROUP BY \"Number\" HAVING COUNT(*) > 1 LIMIT 1"));
        unique = duplicate.isValid() && !duplicate.step() && duplicate.error().isEmpty();
    }
    if (unique)
        db.exec(QStringLiteral("CREATE UNIQUE INDEX IF NOT EXISTS \"DiskNumberUnique\" ON \"Диски\" (\"Number\")"));
    return true;
}

} // namespace Catalogue
