#pragma once
// Thin RAII layer over the sqlite3 C API. One Database owns one connection; Statements borrow it and
// must not outlive it. Every value is bound, never spliced into SQL text. No exceptions: calls return
// a status and keep the engine's message.

#include <QString>
#include <QVariant>

struct sqlite3;
struct sqlite3_stmt;

class Database
{
public:
    enum class OpenMode {
        ExistingOnly, ///< fails when the file is missing; never creates anything
        Create ///< creates the file when missing
    };

    Database() = default;
    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    bool open(const QString& path, OpenMode mode, QString* error = nullptr);
    /// Moves the open file to a write-ahead log with full sync (see Database.cpp), until close() makes
    /// it a single file with a rollback journal again. Writes to the file, so call it only once the
    /// file is known to be the one wanted.
    bool useWriteAheadLog(QString* error = nullptr);
    void close();
    bool isOpen() const { return m_db != nullptr; }
    QString path() const { return m_path; }
    sqlite3* handle() const { return m_db; }

    /// Runs one or more statements without results.
    bool exec(const QString& sql, QString* error = nullptr);
    qint64 lastInsertRowId() const;
    int changes() const;
    QString lastError() const;

    bool beginTransaction(QString* error = nullptr) { return exec(QStringLiteral("BEGIN"), error); }
    bool commit(QString* error = nullptr) { return exec(QStringLiteral("COMMIT"), error); }
    void rollback() { exec(QStringLiteral("ROLLBACK")); }

    /// Runs a statement and gives the first column of its first row as text (empty without a row).
    bool queryText(const QString& sql, QString* result, QString* error = nullptr);

    /// A failure of the engine as the user reads it: what went wrong in Russian, then the engine's own
    /// English text in brackets for anyone who has to look further.
    static QString failureText(int resultCode, const QString& engineText);
    /// failureText() of the latest failure on a connection.
    static QString failureText(sqlite3* db);

private:
    sqlite3* m_db = nullptr;
    QString m_path;
    bool m_writeAheadLog = false;
};

class Statement
{
public:
    Statement(Database& db, const QString& sql);
    ~Statement();
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    bool isValid() const { return m_stmt != nullptr; }
    QString error() const { return m_error; }
    sqlite3_stmt* handle() const { return m_stmt; }

    /// Binds by 1-based position. A null QVariant binds SQL NULL; QDate binds ISO text.
    bool bind(int index, const QVariant& value);
    /// Binds a named parameter (":FindText"); returns false when the statement has no such name.
    bool bind(const QString& name, const QVariant& value);
    int parameterCount() const;
    QString parameterName(int index) const;

    /// Advances; true while a row is available. On an engine error returns false and error() is set.
    bool step();
    /// Runs to completion; true on success.
    bool exec();
    void reset();

    int columnCount() const;
    QString columnName(int col) const;
    QString columnOriginTable(int col) const;
    QString columnOriginName(int col) const;
    QString columnDeclaredType(int col) const;
    bool isNull(int col) const;
    qint64 int64(int col) const;
    double real(int col) const;
    QString text(int col) const;
    /// The column's text without a copy; valid until the next step, reset or column call.
    QStringView textView(int col) const;
    QVariant value(int col) const;

private:
    sqlite3_stmt* m_stmt = nullptr;
    sqlite3* m_db = nullptr;
    QString m_error;
};
