#pragma once
// The seven tables of the catalogue file, their columns with types and sizes, and what the program
// adds to a file on opening (indexes). Used to create a first catalogue, to check that a file is a
// catalogue, and by datasets to know each column's type and size.

#include <QString>
#include <QStringList>

#include <vector>

class Database;

namespace Catalogue {

enum class ColumnType { AutoKey, Integer, Text, Memo, Bool, Date, Decimal, Double };

struct ColumnDef
{
    QString name;
    ColumnType type;
    int size = 0; ///< characters, for Text
};

struct TableDef
{
    QString name;
    std::vector<ColumnDef> columns;
};

extern const QString DiskTableName; // "Диски"
extern const QString ContentTableName; // "Содержимое"
extern const QString CategoryTableName;
extern const QString PeopleTableName;
extern const QString MovieTableName;
extern const QString DiskTypeTableName;
extern const QString HistoryTableName;

extern const QString DatabaseFileName; // "KVRBase.kvd"

/// Media type key given to new disks.
constexpr int DefaultDiskType = 2;
/// Categories map to the ten columns Cat0 … Cat9.
constexpr int MaxCategories = 10;

const std::vector<TableDef>& tables();
const TableDef* table(const QString& name);
/// The definition of table.column, or nullptr; names compare case-insensitively as the engine does.
const ColumnDef* column(const QString& table, const QString& column);

/// The size in characters of a text column, 0 for other columns or unknown names.
int columnSize(const QString& table, const QString& column);

/// Media types of a first catalogue, in key order (key 2 is the default for new disks).
QStringList initialDiskTypes();

/// Writes the seven tables and the initial media types into an empty database.
bool create(Database& db, QString* error = nullptr);
/// Creates a new catalogue file (and its folder) with the tables and initial media types. The file
/// appears under its name only when complete; an existing file is never touched.
bool createFile(const QString& fileName, QString* error = nullptr);
/// Checks that every table and column exists; on failure the message names what is missing.
bool verify(Database& db, QString* error = nullptr);
/// Adds what the program needs beyond the seven tables (indexes); harmless when already there.
bool ensureBookkeeping(Database& db, QString* error = nullptr);

} // namespace Catalogue
