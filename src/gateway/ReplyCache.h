#pragma once
// The replies the gateway has given, kept in an SQLite file by source, method and argument for a
// limited age, so that asking again for the same title or film costs the user no request of his
// quota. Only successful replies are kept. "Now" comes from Clock, so the tests can age entries.

#include "Database.h"

#include <QByteArray>
#include <QString>

#include <optional>

class ReplyCache
{
public:
    /// Opens (creating when missing, with its folder) the cache file; entries older than maxAgeSeconds
    /// are dropped now and never returned later.
    bool open(const QString& path, qint64 maxAgeSeconds, QString* error);
    bool isOpen() const { return m_db.isOpen(); }

    std::optional<QByteArray> find(const QString& source, const QString& method, const QString& argument);
    void store(const QString& source, const QString& method, const QString& argument, const QByteArray& reply);

private:
    qint64 now() const;

    Database m_db;
    qint64 m_maxAgeSeconds = 0;
};
