#include "KinopoiskDevSource.h"

#include "KinopoiskDevMapping.h"
#include "SourceClient.h"

namespace {

/// How many search results and posters one reply lists.
constexpr int searchLimit = 10;
constexpr int posterLimit = 50;

} // namespace

KinopoiskDevSource::KinopoiskDevSource(QNetworkAccessManager* network, const SourceSettings& settings, int timeoutMs,
                                       QObject* parent)
    : MovieSource(parent)
    , m_client(new SourceClient(network, settings.baseUrl, settings.minIntervalMs, timeoutMs, this))
    , m_settings(settings)
{
    m_client->addHeader("X-API-KEY", settings.key.toUtf8());
}

void KinopoiskDevSource::search(const QString& title, Callback done)
{
    const SourceClient::Query query { { QStringLiteral("page"), QStringLiteral("1") },
                                      { QStringLiteral("limit"), QString::number(searchLimit) },
                                      { QStringLiteral("query"), title } };
    m_client->get(QStringLiteral("/v1.4/movie/search"), query,
                  SourceClient::listOf(&KinopoiskDevMapping::searchList, std::move(done)));
}

void KinopoiskDevSource::movie(qint64 id, Callback done)
{
    m_client->get(QStringLiteral("/v1.4/movie/%1").arg(id), {}, [this, id, done](const SourceClient::Reply& film) {
        if (film.failure != SourceFailure::None) {
            done({ film.failure, {} });
            return;
        }
        const SourceClient::Query query { { QStringLiteral("page"), QStringLiteral("1") },
                                          { QStringLiteral("limit"), QStringLiteral("1") },
                                          { QStringLiteral("movieId"), QString::number(id) },
                                          { QStringLiteral("nomination.award.title"), QStringLiteral("Оскар") },
                                          { QStringLiteral("winning"), QStringLiteral("true") } };
        m_client->get(QStringLiteral("/v1.4/movie/awards"), query, [film, done](const SourceClient::Reply& awards) {
            // Awards are not on every plan of the API; a film without its Oscars beats no film.
            const QJsonObject won = awards.failure == SourceFailure::None ? awards.document.object() : QJsonObject();
            QJsonObject movie;
            if (KinopoiskDevMapping::movie(film.document.object(), won, &movie))
                done({ SourceFailure::None, movie });
            else
                done({ SourceFailure::Unreadable, {} });
        });
    });
}

void KinopoiskDevSource::posters(qint64 id, Callback done)
{
    SourceClient::Query query { { QStringLiteral("page"), QStringLiteral("1") },
                                { QStringLiteral("limit"), QString::number(posterLimit) },
                                { QStringLiteral("movieId"), QString::number(id) } };
    for (const QString& type : std::as_const(m_settings.posterTypes))
        query.append({ QStringLiteral("type"), type.trimmed() });
    const QStringList hosts = m_settings.imageHosts;
    auto map = [hosts](const QJsonObject& reply, QJsonArray* list) {
        return KinopoiskDevMapping::posterList(reply, hosts, list);
    };
    m_client->get(QStringLiteral("/v1.4/image"), query, SourceClient::listOf(map, std::move(done)));
}
