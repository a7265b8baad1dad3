#pragma once
// One call of the web-service gateway: PostForm of the three form fields to the gateway endpoint
// (no redirects followed, a status outside 200-299 is a failure), then the reply read as a gateway
// reply. The call starts when made and reports once, by finished(), after returning to the event
// loop; abort() ends it as cancelled.
//
// Given a LocalGateway that serves the endpoint, a call refused a connection has the gateway started
// and is made once more when its port opens; when it cannot be started, the call fails as refused.

#include "Internet.h"
#include "NetworkTransfer.h"

#include <QPointer>
#include <QUrl>

class LocalGateway;
class QNetworkAccessManager;

class GatewayCall : public NetworkTransfer
{
    Q_OBJECT
public:
    /// Calls method with the inside of its argument array (Internet::searchArgument() and the like).
    GatewayCall(QNetworkAccessManager* network, const QUrl& endpoint, const QString& method, const QString& args,
                const Limits& limits = Limits(), QObject* parent = nullptr, LocalGateway* local = nullptr);

    QString method() const { return m_method; }
    /// The reply once finished() was emitted.
    const Internet::GatewayReply& result() const { return m_result; }

signals:
    void finished(const Internet::GatewayReply& reply);

protected:
    void replyReadyRead() override;
    void replyFinished() override;
    void transferEnded(Ending why) override;

private:
    void post();
    /// A refused connection to a gateway that may be started here: starts it; false otherwise.
    bool startLocalGateway(const QString& refusal);
    void complete(const Internet::GatewayReply& reply);
    void fail(const QString& why);

    QNetworkAccessManager* m_network;
    QUrl m_endpoint;
    QString m_args;
    QPointer<LocalGateway> m_local;
    bool m_retried = false;
    QString m_method;
    QByteArray m_body;
    Internet::GatewayReply m_result;
};
