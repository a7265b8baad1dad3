#include "GatewayConfig.h"

#include "GatewayPaths.h"
#include "KinopoiskDevMapping.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QSettings>

namespace {

// A key sent in the clear could be read on the way; plain http is for a source on this machine only
// (a local proxy, or the fakes of the tests).
bool keyMayTravelTo(const QUrl& url)
{
    if (!url.isValid() || url.host().isEmpty())
        return false;
    if (url.scheme() == QLatin1String("https"))
        return true;
    if (url.scheme() != QLatin1String("http"))
        return false;
    const QHostAddress address(url.host());
    return url.host() == QLatin1String("localhost") || (!address.isNull() && address.isLoopback());
}

void readSource(QSettings& settings, const QString& group, const QString& defaultUrl, int defaultInterval,
                SourceSettings* source, QStringList* warnings)
{
    settings.beginGroup(group);
    source->key = settings.value(QStringLiteral("key")).toString().trimmed();
    source->token = settings.value(QStringLiteral("token")).toString().trimmed();
    source->baseUrl = QUrl(settings.value(QStringLiteral("url"), defaultUrl).toString().trimmed());
    source->minIntervalMs = qMax(0, settings.value(QStringLiteral("minIntervalMs"), defaultInterval).toInt());
    source->imageHosts = settings.value(QStringLiteral("imageHosts")).toStringList();
    source->posterTypes = settings.value(QStringLiteral("posterTypes")).toStringList();
    settings.endGroup();
    if (!keyMayTravelTo(source->baseUrl)) {
        warnings->append(QStringLiteral("адрес [%1] url=%2 не годится: нужен https (http — только для этого "
                                        "компьютера); источник отключён")
                             .arg(group, source->baseUrl.toString()));
        source->baseUrl = QUrl();
    }
}

} // namespace

QString GatewayConfig::defaultPath()
{
    return GatewayPaths::defaultConfigFile();
}

QString GatewayConfig::defaultCacheFile()
{
    return GatewayPaths::defaultCacheFile();
}

QByteArray GatewayConfig::templateText()
{
    return QByteArrayLiteral(
        "; Настройки diskarium-gateway: откуда брать сведения о фильмах.\n"
        "; Шлюз читает файл при запуске. В файле хранятся ключи: не открывайте его другим (chmod 600).\n"
        "; Чтобы включить источник, уберите \";\" перед строками его раздела и впишите свой ключ.\n"
        "\n"
        "; [source]\n"
        "; name=kinopoiskdev        ; или tmdb\n"
        "\n"
        "; Ключ kinopoisk.dev выдаёт бот сервиса в Telegram: ссылка — на kinopoisk.dev (см. README).\n"
        "; [kinopoiskdev]\n"
        "; key=ВАШ-КЛЮЧ\n"
        "; url=https://api.kinopoisk.dev\n"
        "; minIntervalMs=250\n"
        "; posterTypes=cover\n"
        "; imageHosts=avatars.mds.yandex.net, image.openmoviedb.com, imagetmdb.com, st.kp.yandex.net\n"
        "\n"
        "; Ключ TMDb — в настройках учётной записи themoviedb.org, раздел API (см. README).\n"
        "; [tmdb]\n"
        "; key=КЛЮЧ-API-v3          ; или token=ТОКЕН-ДОСТУПА-v4\n"
        "; url=https://api.themoviedb.org\n"
        "; minIntervalMs=100\n"
        "\n"
        "; [cache]\n"
        "; file=~/.cache/Orbelt/diskarium-gateway/replies.sqlite\n"
        "; maxAgeHours=168          ; 0 — не хранить ответы\n"
        "\n"
        "; [network]\n"
        "; timeoutSeconds=20\n");
}

bool GatewayConfig::load(const QString& path, GatewayConfig* config, QString* error)
{
    *config = GatewayConfig();
    QFileInfo info(path);
    if (!info.exists()) {
        QDir().mkpath(info.absolutePath());
        QFile file(path);
        // Created with the owner's bits alone from the start, so the keys written into it later are
        // never readable by others, whatever the umask.
        if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly, QFile::ReadOwner | QFile::WriteOwner)
            || file.write(templateText()) != templateText().size()) {
            *error = QStringLiteral("не удалось создать файл настроек %1: %2").arg(path, file.errorString());
            return false;
        }
        file.close();
        info.refresh();
    }
    if (!info.isReadable()) {
        *error = QStringLiteral("не удалось прочитать файл настроек %1").arg(path);
        return false;
    }
    if (info.permissions() & (QFile::ReadGroup | QFile::ReadOther))
        config->warnings << QStringLiteral("файл настроек %1 могут читать другие пользователи, а в нём ключи; "
                                           "выполните: chmod 600 \"%1\"")
                                .arg(path);

    QSettings settings(path, QSettings::IniFormat);
    if (settings.status() != QSettings::NoError) {
        *error = QStringLiteral("файл настроек %1 не читается как INI").arg(path);
        return false;
    }
    config->source = settings.value(QStringLiteral("source/name")).toString().trimmed().toLower();
    readSource(settings, QStringLiteral("kinopoiskdev"), QStringLiteral("https://api.kinopoisk.dev"), 250,
               &config->kinopoiskDev, &config->warnings);
    readSource(settings, QStringLiteral("tmdb"), QStringLiteral("https://api.themoviedb.org"), 100, &config->tmdb,
               &config->warnings);
    if (config->kinopoiskDev.imageHosts.isEmpty())
        config->kinopoiskDev.imageHosts = KinopoiskDevMapping::defaultImageHosts();
    if (config->kinopoiskDev.posterTypes.isEmpty())
        config->kinopoiskDev.posterTypes = QStringList { QStringLiteral("cover") };

    QString cacheFile = settings.value(QStringLiteral("cache/file")).toString().trimmed();
    if (cacheFile.startsWith(QLatin1String("~/")))
        cacheFile = QDir::homePath() + cacheFile.mid(1);
    config->cacheFile = cacheFile.isEmpty() ? defaultCacheFile() : cacheFile;
    config->cacheMaxAgeHours = qMax(0, settings.value(QStringLiteral("cache/maxAgeHours"), 168).toInt());
    config->timeoutSeconds = qBound(1, settings.value(QStringLiteral("network/timeoutSeconds"), 20).toInt(), 600);
    return true;
}
