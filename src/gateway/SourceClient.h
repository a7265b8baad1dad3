#pragma once
// The HTTP side of one source: GET requests on its base address with its key, no more often than its
// interval allows (the sources count requests against the user's quota, and some refuse bursts), with
// a time-out, without following redirects (the key must not travel to another host), each reply read
// as JSON. The key goes only into request headers or the query, never into anything logged.

#include "MovieSource.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QNetworkRequest>
#include <QObject>
#include <QPair>
#include <QQueue>
#include <QTimer>
#include <QUrl>

#include <functional>

class QNetworkAccessManager;
class QNetworkReply;

class SourceClient : public QObject
{
    Q_OBJECT
public:
    struct Reply
    {
        SourceFailure failure = SourceFailure::None;
        QJsonDocument document;
    };
    using Callback = std::function<void(const Reply&)>;
    using Query = QList<QPair<QString, QString>>;

    SourceClient(QNetworkAccessManager* network, const QUrl& base, int minIntervalMs, int timeoutMs,
                 QObject* parent = nullptr);

    /// A header sent with every request (the key).
    void addHeader(const QByteArray& name, const QByteArray& value);
    /// A query item sent with every request (the key, for APIs that take it there).
    void addQueryItem(const QString& name, const QString& value);

    /// Queues a GET of base + path with the query; done runs once with the outcome.
    void get(const QString& path, const Query& query, Callback done);

    /// The address of a request: exposed for the tests of '+' and Cyrillic in queries.
    QUrl address(const QString& path, const Query& query) const;

    /// How a finished reply counts: the status classes the sources document.
    static Reply readReply(QNetworkReply* reply);

    /// The callback of a request whose reply becomes a list: a failure is passed on, a reply that map
    /// refuses is unreadable, and the list it makes is the payload.
    static Callback listOf(std::function<bool(const QJsonObject&, QJsonArray*)> map, MovieSource::Callback done);

private:
    struct Pending
    {
        QNetworkRequest request;
        Callback done;
    };

    void startDue();
    void start(const Pending& pending);

    QNetworkAccessManager* m_network;
    QUrl m_base;
    int m_minIntervalMs;
    int m_timeoutMs;
    QList<QPair<QByteArray, QByteArray>> m_headers;
    Query m_fixedQuery;
    QQueue<Pending> m_queue;
    QElapsedTimer m_lastStart;
    QTimer m_timer;
};
