#pragma once
// The gateway's configuration file: which source to ask, the user's key for it, where the source and
// the cache live. An INI file in the user's config folder (~/.config/Orbelt/diskarium-gateway.ini),
// created on first start as a commented template readable by the user alone, since it will hold keys.

#include <QString>
#include <QStringList>
#include <QUrl>

struct SourceSettings
{
    QString key; ///< the API key
    QString token; ///< TMDb only: a read access token, sent as a bearer token instead of the key
    QUrl baseUrl;
    int minIntervalMs = 0; ///< the least time between two requests to the source
    QStringList imageHosts; ///< kinopoisk.dev only: hosts whose picture addresses are passed on
    QStringList posterTypes; ///< kinopoisk.dev only: the image types listed as posters
};

class GatewayConfig
{
public:
    static QString defaultPath();
    static QString defaultCacheFile();

    /// Reads the file; a missing file is first created from the template (and the folder with it).
    /// Fails only when the file can be neither read nor created. Whatever the user should fix (a file
    /// others can read, an address the key may not travel to) lands in warnings.
    static bool load(const QString& path, GatewayConfig* config, QString* error);

    /// The template written into a new file: every setting, commented out, with what it does.
    static QByteArray templateText();

    QString source; ///< "kinopoiskdev", "tmdb" or empty (none chosen)
    SourceSettings kinopoiskDev;
    SourceSettings tmdb;
    QString cacheFile;
    int cacheMaxAgeHours = 168; ///< 0 keeps no cache
    int timeoutSeconds = 20;
    QStringList warnings;
};
