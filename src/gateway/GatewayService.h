#pragma once
// Answers the calls of the gateway protocol: decodes a request body, checks the service, the method and
// its argument, answers from the reply cache when it can and from the source otherwise, and encodes
// the reply. Knows nothing of HTTP; GatewayServer hands it the body and sends back what it answers.
//
// The service owns the source and the cache. With no source (none configured) every valid call is
// answered with error number 1, as when a configured source cannot be reached.

#include <QByteArray>
#include <QObject>

#include <functional>
#include <memory>

class MovieSource;
class ReplyCache;

class GatewayService : public QObject
{
    Q_OBJECT
public:
    using Done = std::function<void(const QByteArray& reply)>;

    GatewayService(std::unique_ptr<MovieSource> source, std::unique_ptr<ReplyCache> cache, QObject* parent = nullptr);
    ~GatewayService() override;

    /// Answers one request body; done runs exactly once, at once or when the source has answered.
    void answer(const QByteArray& body, Done done);

private:
    std::unique_ptr<MovieSource> m_source;
    std::unique_ptr<ReplyCache> m_cache;
};
