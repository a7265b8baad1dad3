#pragma once
// The kinopoisk.dev API, version 1.4: KinoPoisk's own film identifiers, Russian titles, KinoPoisk and
// IMDb ratings. The key goes in the X-API-KEY header. A film takes two requests: the film itself and
// its won Oscars (the awards request is allowed to fail: the film is then reported without Oscars).

#include "GatewayConfig.h"
#include "MovieSource.h"

class SourceClient;

class KinopoiskDevSource : public MovieSource
{
    Q_OBJECT
public:
    KinopoiskDevSource(QNetworkAccessManager* network, const SourceSettings& settings, int timeoutMs,
                       QObject* parent = nullptr);

    QString name() const override { return QStringLiteral("kinopoiskdev"); }
    void search(const QString& title, Callback done) override;
    void movie(qint64 id, Callback done) override;
    void posters(qint64 id, Callback done) override;

private:
    SourceClient* m_client;
    SourceSettings m_settings;
};
