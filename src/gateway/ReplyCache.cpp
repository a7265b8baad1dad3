#include "ReplyCache.h"

#include "Clock.h"

#include <QDir>
#include <QFileInfo>

qint64 ReplyCache::now() const
{
    return Clock::instance().now().toSecsSinceEpoch();
}

bool ReplyCache::open(const QString& path, qint64 maxAgeSeconds, QString* error)
{
    m_maxAgeSeconds = maxAgeSeconds;
    QDir().mkpath(QFileInfo(path).absolutePath());
    if (!m_db.open(path, Database::OpenMode::Create, error))
        return false;
    // A lost entry only costs one request again: no need to sync the disk after every reply.
    if (!m_db.exec(QStringLiteral("PRAGMA synchronous=NORMAL;"
                                  "CREATE TABLE IF NOT EXISTS Replies (Source TEXT NOT NULL, Method TEXT NOT NULL,"
                                  " Argument TEXT NOT NULL, Reply TEXT NOT NULL, Stored INTEGER NOT NULL,"
                                  " PRIMARY KEY (Source, Method, Argument))"),
                   error)) {
        m_db.close();
        return false;
    }
    Statement purge(m_db, QStringLiteral("DELETE FROM Replies WHERE Stored < ?"));
    purge.bind(1, now() - m_maxAgeSeconds);
    purge.exec();
    return true;
}

std::optional<QByteArray> ReplyCache::find(const QString& source, const QString& method, const QString& argument)
{
    if (!m_db.isOpen())
        return std::nullopt;
    Statement query(m_db,
                    QStringLiteral("SELECT Reply FROM Replies WHERE Source = ? AND Method = ? AND Argument = ?"
                                   " AND Stored >= ?"));
    query.bind(1, source);
    query.bind(2, method);
    query.bind(3, argument);
    query.bind(4, now() - m_maxAgeSeconds);
    if (!query.step())
        return std::nullopt;
    return query.text(0).toUtf8();
}

void ReplyCache::store(const QString& source, const QString& method, const QString& argument, const QByteArray& reply)
{
    if (!m_db.isOpen())
        return;
    Statement insert(m_db,
                     QStringLiteral("INSERT OR REPLACE INTO Replies (Source, Method, Argument, Reply, Stored)"
                                    " VALUES (?, ?, ?, ?, ?)"));
    insert.bind(1, source);
    insert.bind(2, method);
    insert.bind(3, argument);
    insert.bind(4, QString::fromUtf8(reply));
    insert.bind(5, now());
    insert.exec();
}
