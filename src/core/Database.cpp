#include "Database.h"

#include "LikeMatcher.h"

#include <QDate>
#include <QDateTime>
#include <QFileInfo>

#include <sqlite3.h>

Database::~Database()
{
    close();
}

bool Database::open(const QString& path, OpenMode mode, QString* error)
{
    close();
    auto fail = [&](const QString& message) {
        if (error)
            *error = message;
        return false;
    };
    if (mode == OpenMode::ExistingOnly && !QFileInfo(path).isFile())
        return fail(QStringLiteral("Файл базы данных не найден: %1").arg(path));

    int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX;
    if (mode == OpenMode::Create)
        flags |= SQLITE_OPEN_CREATE;
    sqlite3* db = nullptr;
    const QByteArray utf8 = path.toUtf8();
    int rc = sqlite3_open_v2(utf8.constData(), &db, flags, nullptr);
    if (rc != SQLITE_OK) {
        QString message = db ? failureText(db) : failureText(SQLITE_NOMEM, QString());
        sqlite3_close(db);
        return fail(message);
    }
    m_db = db;
    m_path = path;
    sqlite3_extended_result_codes(m_db, 1);
    sqlite3_busy_timeout(m_db, 5000);
    if (!registerLikeFunctions(m_db)) {
        close();
        return fail(QStringLiteral("Не удалось подключить к базе данных функцию сравнения LIKE"));
    }
    // A confirmed write must survive a crash of the program and a power cut right after it. With a
    // rollback journal that takes EXTRA: the folder is synced after the journal is deleted, or the
    // commit can come undone. useWriteAheadLog() later moves a checked catalogue to the cheaper log.
    if (!exec(QStringLiteral("PRAGMA synchronous=EXTRA"), error)) {
        close();
        return false;
    }
    return true;
}

bool Database::useWriteAheadLog(QString* error)
{
    // With a write-ahead log and full sync a commit is one append to the log and one sync of it,
    // where the rollback journal needs about four syncs; the log also lets a second connection read
    // while this one writes. Where the file system cannot share the log's index the engine stays
    // with the rollback journal, which is as durable with EXTRA.
    QString journalMode;
    if (!queryText(QStringLiteral("PRAGMA journal_mode=WAL"), &journalMode, error))
        return false;
    m_writeAheadLog = journalMode.compare(QLatin1String("wal"), Qt::CaseInsensitive) == 0;
    return !m_writeAheadLog || exec(QStringLiteral("PRAGMA synchronous=FULL"), error);
}

void Database::close()
{
    if (m_db) {
        // The catalogue is one file again whenever it is closed: copies, archives and a copy on
        // read-only media then need nothing beside it. Leaving the log checkpoints it into the file
        // and deletes it. While another connection still has the file open the mode cannot change;
        // waiting for it would only stall the close, and the last connection cleans up anyway.
        if (m_writeAheadLog) {
            sqlite3_busy_timeout(m_db, 0);
            exec(QStringLiteral("PRAGMA journal_mode=DELETE"));
            m_writeAheadLog = false;
        }
        sqlite3_close_v2(m_db);
        m_db = nullptr;
    }
    m_path.clear();
}

bool Database::queryText(const QString& sql, QString* result, QString* error)
{
    Statement statement(*this, sql);
    if (!statement.isValid()) {
        if (error)
            *error = statement.error();
        return false;
    }
    const bool row = statement.step();
    if (!row && !statement.error().isEmpty()) {
        if (error)
            *error = statement.error();
        return false;
    }
    *result = row ? statement.text(0) : QString();
    return true;
}

bool Database::exec(const QString& sql, QString* error)
{
    if (!m_db) {
        if (error)
            *error = QStringLiteral("База данных не открыта");
        return false;
    }
    char* message = nullptr;
    const QByteArray utf8 = sql.toUtf8();
    int rc = sqlite3_exec(m_db, utf8.constData(), nullptr, nullptr, &message);
    if (rc != SQLITE_OK) {
        if (error)
            *error = failureText(rc, QString::fromUtf8(message ? message : sqlite3_errstr(rc)));
        sqlite3_free(message);
        return false;
    }
    return true;
}

qint64 Database::lastInsertRowId() const
{
    return m_db ? sqlite3_last_insert_rowid(m_db) : 0;
}

int Database::changes() const
{
    return m_db ? sqlite3_changes(m_db) : 0;
}

QString Database::lastError() const
{
    return m_db ? failureText(m_db) : QString();
}

QString Database::failureText(int resultCode, const QString& engineText)
{
    QString what;
    switch (resultCode & 0xff) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        what = QStringLiteral("база данных занята другой программой или другим подключением");
        break;
    case SQLITE_NOMEM:
        what = QStringLiteral("не хватает памяти");
        break;
    case SQLITE_READONLY:
        what = QStringLiteral("база данных доступна только для чтения");
        break;
    case SQLITE_IOERR:
        what = QStringLiteral("ошибка чтения или записи файла базы данных");
        break;
    case SQLITE_CORRUPT:
        what = QStringLiteral("файл базы данных повреждён");
        break;
    case SQLITE_FULL:
        what = QStringLiteral("на диске нет места");
        break;
    case SQLITE_CANTOPEN:
        what = QStringLiteral("не удалось открыть файл базы данных");
        break;
    case SQLITE_CONSTRAINT:
        what = QStringLiteral("запись нарушает ограничение базы данных");
        break;
    case SQLITE_TOOBIG:
        what = QStringLiteral("значение слишком велико");
        break;
    case SQLITE_PERM:
    case SQLITE_AUTH:
        what = QStringLiteral("нет доступа к базе данных");
        break;
    case SQLITE_NOTADB:
        what = QStringLiteral("файл не является базой данных");
        break;
    default:
        what = QStringLiteral("ошибка базы данных");
        break;
    }
    return engineText.isEmpty() ? what : QStringLiteral("%1 (%2)").arg(what, engineText);
}

QString Database::failureText(sqlite3* db)
{
    return failureText(sqlite3_extended_errcode(db), QString::fromUtf8(sqlite3_errmsg(db)));
}

Statement::Statement(Database& db, const QString& sql)
    : m_db(db.handle())
{
    if (!m_db) {
        m_error = QStringLiteral("База данных не открыта");
        return;
    }
    const QByteArray utf8 = sql.toUtf8();
    int rc = sqlite3_prepare_v2(m_db, utf8.constData(), int(utf8.size()), &m_stmt, nullptr);
    if (rc != SQLITE_OK) {
        m_error = Database::failureText(m_db);
        sqlite3_finalize(m_stmt);
        m_stmt = nullptr;
    }
}

Statement::~Statement()
{
    sqlite3_finalize(m_stmt);
}

bool Statement::bind(int index, const QVariant& value)
{
    if (!m_stmt)
        return false;
    int rc;
    if (!value.isValid() || value.isNull()) {
        rc = sqlite3_bind_null(m_stmt, index);
    } else {
        switch (value.typeId()) {
        case QMetaType::Bool:
            rc = sqlite3_bind_int(m_stmt, index, value.toBool() ? 1 : 0);
            break;
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
        case QMetaType::Long:
        case QMetaType::Short:
            rc = sqlite3_bind_int64(m_stmt, index, value.toLongLong());
            break;
        case QMetaType::Double:
        case QMetaType::Float:
            rc = sqlite3_bind_double(m_stmt, index, value.toDouble());
            break;
        case QMetaType::QDate: {
            const QByteArray text = value.toDate().toString(Qt::ISODate).toUtf8();
            rc = sqlite3_bind_text(m_stmt, index, text.constData(), int(text.size()), SQLITE_TRANSIENT);
            break;
        }
        case QMetaType::QDateTime: {
            const QByteArray text = value.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")).toUtf8();
            rc = sqlite3_bind_text(m_stmt, index, text.constData(), int(text.size()), SQLITE_TRANSIENT);
            break;
        }
        case QMetaType::QByteArray: {
            const QByteArray bytes = value.toByteArray();
            rc = sqlite3_bind_blob(m_stmt, index, bytes.constData(), int(bytes.size()), SQLITE_TRANSIENT);
            break;
        }
        default: {
            const QString text = value.toString();
            rc = sqlite3_bind_text16(m_stmt, index, text.utf16(), int(text.size() * 2), SQLITE_TRANSIENT);
            break;
        }
        }
    }
    if (rc != SQLITE_OK) {
        m_error = Database::failureText(m_db);
        return false;
    }
    return true;
}

bool Statement::bind(const QString& name, const QVariant& value)
{
    if (!m_stmt)
        return false;
    const QByteArray utf8 = name.toUtf8();
    int index = sqlite3_bind_parameter_index(m_stmt, utf8.constData());
    if (index == 0)
        return false;
    return bind(index, value);
}

int Statement::parameterCount() const
{
    return m_stmt ? sqlite3_bind_parameter_count(m_stmt) : 0;
}

QString Statement::parameterName(int index) const
{
    const char* name = m_stmt ? sqlite3_bind_parameter_name(m_stmt, index) : nullptr;
    return name ? QString::fromUtf8(name) : QString();
}

bool Statement::step()
{
    if (!m_stmt)
        return false;
    int rc = sqlite3_step(m_stmt);
    if (rc == SQLITE_ROW)
        return true;
    if (rc != SQLITE_DONE)
        m_error = Database::failureText(m_db);
    return false;
}

bool Statement::exec()
{
    if (!m_stmt)
        return false;
    m_error.clear();
    while (step()) { }
    return m_error.isEmpty();
}

void Statement::reset()
{
    if (m_stmt) {
        sqlite3_reset(m_stmt);
        m_error.clear();
    }
}

int Statement::columnCount() const
{
    return m_stmt ? sqlite3_column_count(m_stmt) : 0;
}

QString Statement::columnName(int col) const
{
    return QString::fromUtf8(sqlite3_column_name(m_stmt, col));
}

QString Statement::columnOriginTable(int col) const
{
    const char* name = sqlite3_column_table_name(m_stmt, col);
    return name ? QString::fromUtf8(name) : QString();
}

QString Statement::columnOriginName(int col) const
{
    const char* name = sqlite3_column_origin_name(m_stmt, col);
    return name ? QString::fromUtf8(name) : QString();
}

QString Statement::columnDeclaredType(int col) const
{
    const char* type = sqlite3_column_decltype(m_stmt, col);
    return type ? QString::fromUtf8(type) : QString();
}

bool Statement::isNull(int col) const
{
    return sqlite3_column_type(m_stmt, col) == SQLITE_NULL;
}

qint64 Statement::int64(int col) const
{
    return sqlite3_column_int64(m_stmt, col);
}

double Statement::real(int col) const
{
    return sqlite3_column_double(m_stmt, col);
}

QString Statement::text(int col) const
{
    const void* data = sqlite3_column_text16(m_stmt, col);
    if (!data)
        return QString();
    int bytes = sqlite3_column_bytes16(m_stmt, col);
    return QString(static_cast<const QChar*>(data), bytes / 2);
}

QStringView Statement::textView(int col) const
{
    const void* data = sqlite3_column_text16(m_stmt, col);
    if (!data)
        return QStringView();
    return QStringView(static_cast<const char16_t*>(data), sqlite3_column_bytes16(m_stmt, col) / 2);
}

QVariant Statement::value(int col) const
{
    switch (sqlite3_column_type(m_stmt, col)) {
    case SQLITE_INTEGER:
        return QVariant(qlonglong(sqlite3_column_int64(m_stmt, col)));
    case SQLITE_FLOAT:
        return QVariant(sqlite3_column_double(m_stmt, col));
    case SQLITE_BLOB: {
        const char* data = static_cast<const char*>(sqlite3_column_blob(m_stmt, col));
        return QVariant(QByteArray(data, sqlite3_column_bytes(m_stmt, col)));
    }
    case SQLITE_NULL:
        return QVariant();
    default:
        return QVariant(text(col));
    }
}
