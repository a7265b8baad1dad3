#include "GatewayCall.h"

#include "LocalGateway.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

GatewayCall::GatewayCall(QNetworkAccessManager* network, const QUrl& endpoint, const QString& method,
                         const QString& args, const Limits& limits, QObject* parent, LocalGateway* local)
    : NetworkTransfer(limits, parent)
    , m_network(network)
    , m_endpoint(endpoint)
    , m_args(args)
    , m_local(local)
    , m_method(method)
{
    if (!Internet::isFetchable(endpoint)) {
        stop();
        later([this] { fail(QStringLiteral("адрес шлюза не является адресом http или https")); });
        return;
    }
    post();
}

void GatewayCall::post()
{
    m_body.clear();
    QNetworkRequest request(m_endpoint);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/x-www-form-urlencoded"));
    // A redirect is an answer of its own, and a failure: the form is never re-posted elsewhere.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    const QStringList fields = Internet::buildGatewayFields(Internet::ServiceName, m_method, m_args);
    watch(m_network->post(request, Internet::formBody(fields)));
}

bool GatewayCall::startLocalGateway(const QString& refusal)
{
    if (m_retried || !m_local || !m_local->serves(m_endpoint))
        return false;
    m_retried = true;
    dropReply();
    connect(
        m_local, &LocalGateway::ready, this,
        [this, refusal](bool ok) {
            if (!isRunning())
                return;
            // A gateway that would not start leaves the call refused, as it was, not failed anew.
            if (ok)
                post();
            else
                later([this, refusal] {
                    if (!isRunning())
                        return;
                    stop();
                    fail(refusal);
                });
        },
        Qt::SingleShotConnection);
    m_local->start();
    return true;
}

void GatewayCall::replyReadyRead()
{
    QByteArray chunk;
    if (takeData(&chunk))
        m_body += chunk;
}

void GatewayCall::replyFinished()
{
    QNetworkReply* r = reply();
    QByteArray chunk;
    if (!takeData(&chunk))
        return;
    m_body += chunk;
    const QVariant status = r->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    const QString errorText = r->errorString();
    // Errors below the content errors are the connection's: the body, if any, is not whole.
    const bool connectionFailed
        = r->error() != QNetworkReply::NoError && r->error() < QNetworkReply::ContentAccessDenied;
    if (r->error() == QNetworkReply::ConnectionRefusedError && startLocalGateway(errorText))
        return;
    stop();
    if (!status.isValid() || connectionFailed) {
        fail(errorText);
        return;
    }
    const int code = status.toInt();
    if (code >= 300 && code < 400) {
        fail(QStringLiteral("шлюз ответил переадресацией (HTTP %1)").arg(code));
        return;
    }
    if (code < 200 || code > 299) {
        fail(QStringLiteral("шлюз ответил ошибкой HTTP %1").arg(code));
        return;
    }
    complete(Internet::readGatewayReply(m_body, Internet::payloadMemberFor(m_method)));
}

void GatewayCall::transferEnded(Ending why)
{
    if (why == Ending::Cancelled) {
        Internet::GatewayReply reply;
        reply.status = Internet::GatewayReply::Status::Cancelled;
        reply.failure = endingText(why);
        complete(reply);
        return;
    }
    fail(endingText(why));
}

void GatewayCall::fail(const QString& why)
{
    Internet::GatewayReply reply;
    reply.status = Internet::GatewayReply::Status::Failed;
    reply.failure = why;
    complete(reply);
}

void GatewayCall::complete(const Internet::GatewayReply& reply)
{
    m_result = reply;
    emit finished(m_result);
}
