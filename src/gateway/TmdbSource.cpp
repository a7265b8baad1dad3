#include "TmdbSource.h"

#include "SourceClient.h"
#include "TmdbMapping.h"

namespace {

const QString russian = QStringLiteral("ru-RU");

} // namespace

TmdbSource::TmdbSource(QNetworkAccessManager* network, const SourceSettings& settings, int timeoutMs, QObject* parent)
    : MovieSource(parent)
    , m_client(new SourceClient(network, settings.baseUrl, settings.minIntervalMs, timeoutMs, this))
{
    if (!settings.token.isEmpty())
        m_client->addHeader("Authorization", "Bearer " + settings.token.toUtf8());
    else
        m_client->addQueryItem(QStringLiteral("api_key"), settings.key);
}

void TmdbSource::search(const QString& title, Callback done)
{
    const SourceClient::Query query { { QStringLiteral("query"), title },
                                      { QStringLiteral("language"), russian },
                                      { QStringLiteral("page"), QStringLiteral("1") },
                                      { QStringLiteral("include_adult"), QStringLiteral("false") } };
    m_client->get(QStringLiteral("/3/search/movie"), query,
                  SourceClient::listOf(&TmdbMapping::searchList, std::move(done)));
}

void TmdbSource::withCountries(std::function<void()> next)
{
    if (m_haveCountries) {
        next();
        return;
    }
    const SourceClient::Query query { { QStringLiteral("language"), russian } };
    m_client->get(QStringLiteral("/3/configuration/countries"), query, [this, next](const SourceClient::Reply& reply) {
        if (reply.failure == SourceFailure::None && reply.document.isArray()) {
            m_countries = TmdbMapping::countryNames(reply.document.array());
            m_haveCountries = !m_countries.isEmpty();
        }
        next();
    });
}

void TmdbSource::movie(qint64 id, Callback done)
{
    const SourceClient::Query query { { QStringLiteral("language"), russian },
                                      { QStringLiteral("append_to_response"),
                                        QStringLiteral("credits,release_dates") } };
    m_client->get(QStringLiteral("/3/movie/%1").arg(id), query, [this, done](const SourceClient::Reply& reply) {
        if (reply.failure != SourceFailure::None) {
            done({ reply.failure, {} });
            return;
        }
        withCountries([this, reply, done] {
            QJsonObject movie;
            if (TmdbMapping::movie(reply.document.object(), m_countries, &movie))
                done({ SourceFailure::None, movie });
            else
                done({ SourceFailure::Unreadable, {} });
        });
    });
}

void TmdbSource::posters(qint64 id, Callback done)
{
    // Posters in Russian first, then English ones and those without text, as a Russian catalogue wants.
    const SourceClient::Query query { { QStringLiteral("include_image_language"), QStringLiteral("ru,en,null") } };
    m_client->get(QStringLiteral("/3/movie/%1/images").arg(id), query,
                  SourceClient::listOf(&TmdbMapping::posterList, std::move(done)));
}
