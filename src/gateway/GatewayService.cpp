#include "GatewayService.h"

#include "GatewayProtocol.h"
#include "MovieSource.h"
#include "ReplyCache.h"

#include <QJsonArray>
#include <QRegularExpression>

#include <cmath>

using namespace GatewayProtocol;

namespace {

// A film identifier as the client sends it: a bare integer for kpGetMovie, the same digits in quotes
// for kpGetPosters. Either form is taken for either method. 0 when it is neither.
qint64 filmId(const QJsonValue& value)
{
    if (value.isDouble()) {
        const double d = value.toDouble();
        return d >= 1 && d < 1e15 && d == std::floor(d) ? qint64(d) : 0;
    }
    static const QRegularExpression digits(QStringLiteral("^[0-9]{1,15}$"));
    const QString text = value.toString().trimmed();
    return digits.match(text).hasMatch() ? text.toLongLong() : 0;
}

ErrorNumber errorNumberOf(SourceFailure failure)
{
    switch (failure) {
    case SourceFailure::Unreachable:
        return SiteUnreachable;
    case SourceFailure::Unreadable:
        return ParseFailure;
    case SourceFailure::NotFound:
    case SourceFailure::None:
        break;
    }
    return UnknownError;
}

} // namespace

GatewayService::GatewayService(std::unique_ptr<MovieSource> source, std::unique_ptr<ReplyCache> cache, QObject* parent)
    : QObject(parent)
    , m_source(std::move(source))
    , m_cache(std::move(cache))
{
}

GatewayService::~GatewayService() = default;

void GatewayService::answer(const QByteArray& body, Done done)
{
    const Call call = decodeRequest(body);
    const QJsonValue argument = call.arguments.isEmpty() ? QJsonValue() : call.arguments.first();
    if (!call.valid || call.service != QLatin1String(serviceName) || call.arguments.size() != 1) {
        done(encodeReply(failure(UnknownError)));
        return;
    }

    // The cache key of the argument: a title in the form searches ignore (case, runs of blanks), an
    // identifier as digits.
    QString key;
    qint64 id = 0;
    if (call.method == QLatin1String("kpSearch")) {
        if (!argument.isString()) {
            done(encodeReply(failure(UnknownError)));
            return;
        }
        key = argument.toString().simplified().toLower();
        if (key.isEmpty()) {
            done(encodeReply(listReply({})));
            return;
        }
    } else if (call.method == QLatin1String("kpGetMovie") || call.method == QLatin1String("kpGetPosters")) {
        id = filmId(argument);
        if (id == 0) {
            done(encodeReply(failure(UnknownError)));
            return;
        }
        key = QString::number(id);
    } else {
        done(encodeReply(failure(UnknownError)));
        return;
    }

    if (!m_source) {
        done(encodeReply(failure(SiteUnreachable)));
        return;
    }
    const QString sourceName = m_source->name();
    const QString method = call.method;
    if (m_cache) {
        if (const std::optional<QByteArray> cached = m_cache->find(sourceName, method, key)) {
            done(*cached);
            return;
        }
    }

    auto reply = [this, sourceName, method, key, done](const MovieSource::Result& result) {
        if (result.failure != SourceFailure::None) {
            done(encodeReply(failure(errorNumberOf(result.failure))));
            return;
        }
        const QByteArray encoded = encodeReply(result.payload.isObject() ? movieReply(result.payload.toObject())
                                                                         : listReply(result.payload.toArray()));
        if (m_cache)
            m_cache->store(sourceName, method, key, encoded);
        done(encoded);
    };
    if (method == QLatin1String("kpSearch"))
        m_source->search(argument.toString(), reply);
    else if (method == QLatin1String("kpGetMovie"))
        m_source->movie(id, reply);
    else
        m_source->posters(id, reply);
}
