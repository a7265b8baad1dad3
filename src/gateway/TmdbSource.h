#pragma once
// The TMDb API, version 3, asked in Russian (language=ru-RU): TMDb's own film identifiers; no KinoPoisk
// or IMDb ratings and no awards. The key is either a v3 API key (sent as api_key in the query) or a
// read access token (sent as a bearer token). Country names in Russian come from TMDb's list of
// countries, fetched once per run; without it the countries keep TMDb's English names.

#include "GatewayConfig.h"
#include "MovieSource.h"

#include <QHash>

class SourceClient;

class TmdbSource : public MovieSource
{
    Q_OBJECT
public:
    TmdbSource(QNetworkAccessManager* network, const SourceSettings& settings, int timeoutMs,
               QObject* parent = nullptr);

    QString name() const override { return QStringLiteral("tmdb"); }
    void search(const QString& title, Callback done) override;
    void movie(qint64 id, Callback done) override;
    void posters(qint64 id, Callback done) override;

private:
    void withCountries(std::function<void()> next);

    SourceClient* m_client;
    QHash<QString, QString> m_countries;
    bool m_haveCountries = false;
};
