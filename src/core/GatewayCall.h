#pragma once
// One call of the web-service gateway: PostForm of the three form fields to the gateway endpoint
// (no redirects followed, a status outside 200-299 is a failure), then the reply read as a gateway
// reply. The call starts when made and reports once, by finished(), after returning to the event
// loop; abort() ends it as cancelled.

#include "Internet.h"
#include "NetworkTransfer.h"

#include <QUrl>

class QNetworkAccessManager;

class GatewayCall : public NetworkTransfer
{
    Q_OBJECT
public:
    /// Calls method with the inside of its argument array (Internet::searchArgument() and the like).
    GatewayCall(QNetworkAccessManager* network, const QUrl& endpoint, const QString& method, const QString& args,
                const Limits& limits = Limits(), QObject* parent = nullptr);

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
    void complete(const Internet::GatewayReply& reply);
    void fail(const QString& why);

    QString m_method;
    QByteArray m_body;
    Internet::GatewayReply m_result;
};
