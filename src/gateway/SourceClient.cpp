#include "SourceClient.h"

#include "VersionInfo.h"

#include <QLoggingCategory>
#include <QMetaEnum>
#include <QNetworkAccessManager>
#include <QNetworkReply>

Q_LOGGING_CATEGORY(lcSource, "diskarium.gateway.source")

namespace {

// What went wrong, for the user reading the gateway's output: the host, the path and the status or
// the kind of network error. Never the whole address or Qt's error text, which quote the query, and
// the query may hold the key.
QString failureNote(QNetworkReply* reply, SourceFailure failure)
{
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    QString what = status != 0
        ? QStringLiteral("HTTP %1").arg(status)
        : QString::fromLatin1(QMetaEnum::fromType<QNetworkReply::NetworkError>().valueToKey(reply->error()));
    if (failure == SourceFailure::Unreadable)
        what += QStringLiteral(", ответ не читается");
    return QStringLiteral("%1%2: %3").arg(reply->url().host(), reply->url().path(), what);
}

} // namespace

SourceClient::SourceClient(QNetworkAccessManager* network, const QUrl& base, int minIntervalMs, int timeoutMs,
                           QObject* parent)
    : QObject(parent)
    , m_network(network)
    , m_base(base)
    , m_minIntervalMs(minIntervalMs)
    , m_timeoutMs(timeoutMs)
{
    m_timer.setSingleShot(true);
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, &SourceClient::startDue);
}

void SourceClient::addHeader(const QByteArray& name, const QByteArray& value)
{
    m_headers.append({ name, value });
}

void SourceClient::addQueryItem(const QString& name, const QString& value)
{
    m_fixedQuery.append({ name, value });
}

QUrl SourceClient::address(const QString& path, const Query& query) const
{
    QUrl url = m_base;
    QString basePath = url.path();
    while (basePath.endsWith(QLatin1Char('/')))
        basePath.chop(1);
    url.setPath(basePath + path);
    // Every item is encoded here rather than by QUrlQuery, which leaves "+" as it is: the APIs read a
    // bare "+" as a blank, and a title such as "C++" must reach them whole.
    QByteArray encoded;
    for (const auto& [name, value] : query + m_fixedQuery) {
        if (!encoded.isEmpty())
            encoded += '&';
        encoded += QUrl::toPercentEncoding(name) + '=' + QUrl::toPercentEncoding(value);
    }
    url.setQuery(QString::fromLatin1(encoded), QUrl::StrictMode);
    return url;
}

void SourceClient::get(const QString& path, const Query& query, Callback done)
{
    QNetworkRequest request(address(path, query));
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    request.setTransferTimeout(m_timeoutMs);
    request.setRawHeader("Accept", "application/json");
    request.setHeader(QNetworkRequest::UserAgentHeader,
                      QStringLiteral("diskarium-gateway/%1").arg(formatVersionText(programVersion(), 2)));
    for (const auto& [name, value] : std::as_const(m_headers))
        request.setRawHeader(name, value);
    m_queue.enqueue({ request, std::move(done) });
    startDue();
}

void SourceClient::startDue()
{
    while (!m_queue.isEmpty() && !m_timer.isActive()) {
        if (m_lastStart.isValid()) {
            const qint64 wait = m_minIntervalMs - m_lastStart.elapsed();
            if (wait > 0) {
                m_timer.start(int(wait));
                return;
            }
        }
        m_lastStart.start();
        start(m_queue.dequeue());
    }
}

void SourceClient::start(const Pending& pending)
{
    QNetworkReply* reply = m_network->get(pending.request);
    connect(reply, &QNetworkReply::finished, this, [reply, done = pending.done] {
        reply->deleteLater();
        const Reply read = readReply(reply);
        if (read.failure != SourceFailure::None)
            qCWarning(lcSource).noquote()
                << QStringLiteral("источник не ответил как следует:") << failureNote(reply, read.failure);
        done(read);
    });
}

SourceClient::Reply SourceClient::readReply(QNetworkReply* reply)
{
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (status == 0)
        return { SourceFailure::Unreachable, {} }; // no answer at all: refused, timed out, name unknown
    if (status == 404)
        return { SourceFailure::NotFound, {} };
    // A refused key (401), a spent quota (403, 429), a redirect and a server error all mean that this
    // site cannot be used now; the client says so as "could not connect to the site".
    if (status < 200 || (status >= 300 && status < 400) || status == 401 || status == 403 || status == 429
        || status >= 500)
        return { SourceFailure::Unreachable, {} };
    if (status >= 400)
        return { SourceFailure::Unreadable, {} };
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(reply->readAll(), &error);
    if (error.error != QJsonParseError::NoError || document.isNull())
        return { SourceFailure::Unreadable, {} };
    return { SourceFailure::None, document };
}

SourceClient::Callback SourceClient::listOf(std::function<bool(const QJsonObject&, QJsonArray*)> map,
                                            MovieSource::Callback done)
{
    return [map, done](const Reply& reply) {
        QJsonArray list;
        if (reply.failure != SourceFailure::None)
            done({ reply.failure, {} });
        else if (!map(reply.document.object(), &list))
            done({ SourceFailure::Unreadable, {} });
        else
            done({ SourceFailure::None, list });
    };
}
