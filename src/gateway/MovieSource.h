#pragma once
// A public movie database the gateway answers from. Each source turns the three calls of the protocol
// into requests to its own API and hands back the protocol's payload (the list or the movie object),
// or why it could not. Calls are asynchronous: the callback runs later, on the thread of the source.

#include <QJsonValue>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>

class GatewayConfig;
class QNetworkAccessManager;

/// Why a source gave no payload.
enum class SourceFailure {
    None,
    Unreachable, ///< no connection, a time-out, a refused key, an exhausted quota, a server error
    Unreadable, ///< an answer that is not the reply the API documents
    NotFound ///< the API knows no such film
};

class MovieSource : public QObject
{
    Q_OBJECT
public:
    struct Result
    {
        SourceFailure failure = SourceFailure::None;
        QJsonValue payload; ///< an array for search and posters, an object for movie
    };
    using Callback = std::function<void(const Result&)>;

    using QObject::QObject;

    /// The name the configuration file uses for the source; also part of each cached reply's key, since
    /// film identifiers of two sources mean different films.
    virtual QString name() const = 0;
    virtual void search(const QString& title, Callback done) = 0;
    virtual void movie(qint64 id, Callback done) = 0;
    virtual void posters(qint64 id, Callback done) = 0;

    /// The source the configuration chooses, or nullptr with the reason when it chooses none or lacks
    /// what that source needs.
    static std::unique_ptr<MovieSource> create(const GatewayConfig& config, QNetworkAccessManager* network,
                                               QString* reason);
};
