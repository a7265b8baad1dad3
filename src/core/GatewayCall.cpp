#include "GatewayCall.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

GatewayCall::GatewayCall(QNetworkAccessManager* network, const QUrl& endpoint, const QString& method,
                         const QString& args, const Limits& limits, QObject* parent)
    : NetworkTransfer(limits, parent)
    , m_method(method)
{
    if (!Internet::isFetchable(endpoint)) {
        stop();
        later([this] { fail(QStringLiteral("адрес шлюза не является адресом http или https")); });
        return;
    }
    QNetworkRequest request(endpoint);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/x-www-form-urlencoded"));
    // A redirect is an answer of its own, and a failure: the form is never re-posted elsewhere.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    const QStringList fields = Internet::buildGatewayFields(Internet::ServiceName, method, args);
    watch(network->post(request, Internet::formBody(fields)));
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
