#include "MovieSource.h"

#include "GatewayConfig.h"
#include "KinopoiskDevSource.h"
#include "TmdbSource.h"

std::unique_ptr<MovieSource> MovieSource::create(const GatewayConfig& config, QNetworkAccessManager* network,
                                                 QString* reason)
{
    const int timeoutMs = config.timeoutSeconds * 1000;
    if (config.source == QLatin1String("kinopoiskdev")) {
        if (config.kinopoiskDev.key.isEmpty() || !config.kinopoiskDev.baseUrl.isValid()) {
            *reason = QStringLiteral("для источника kinopoiskdev не задан ключ или адрес");
            return nullptr;
        }
        return std::make_unique<KinopoiskDevSource>(network, config.kinopoiskDev, timeoutMs);
    }
    if (config.source == QLatin1String("tmdb")) {
        if ((config.tmdb.key.isEmpty() && config.tmdb.token.isEmpty()) || !config.tmdb.baseUrl.isValid()) {
            *reason = QStringLiteral("для источника tmdb не задан ключ или адрес");
            return nullptr;
        }
        return std::make_unique<TmdbSource>(network, config.tmdb, timeoutMs);
    }
    *reason = config.source.isEmpty()
        ? QStringLiteral("источник не выбран")
        : QStringLiteral("неизвестный источник «%1» (известны kinopoiskdev и tmdb)").arg(config.source);
    return nullptr;
}
