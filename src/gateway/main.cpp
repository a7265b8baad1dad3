#include "GatewayCommandLine.h"
#include "GatewayConfig.h"
#include "GatewayProtocol.h"
#include "GatewayServer.h"
#include "GatewayService.h"
#include "MovieSource.h"
#include "ReplyCache.h"

#include <QCoreApplication>
#include <QNetworkAccessManager>

#include <cstdio>

namespace {

void say(std::FILE* stream, const QString& line)
{
    const QByteArray text = (QStringLiteral("diskarium-gateway: ") + line + QLatin1Char('\n')).toLocal8Bit();
    std::fwrite(text.constData(), 1, size_t(text.size()), stream);
    std::fflush(stream);
}

} // namespace

int main(int argc, char* argv[])
{
    QStringList raw;
    for (int i = 1; i < argc; ++i)
        raw << QString::fromLocal8Bit(argv[i]);
    const GatewayCommandLine::Result command = GatewayCommandLine::parse(raw);
    if (command.action != GatewayCommandLine::Action::Run) {
        const QByteArray text = command.text.toLocal8Bit();
        std::FILE* out = command.action == GatewayCommandLine::Action::Error ? stderr : stdout;
        std::fwrite(text.constData(), 1, size_t(text.size()), out);
        return command.action == GatewayCommandLine::Action::Error ? GatewayCommandLine::errorExitCode : 0;
    }

    QCoreApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Orbelt"));
    QCoreApplication::setApplicationName(QStringLiteral("diskarium-gateway"));

    const QString configPath = command.configPath.isEmpty() ? GatewayConfig::defaultPath() : command.configPath;
    GatewayConfig config;
    QString error;
    if (!GatewayConfig::load(configPath, &config, &error)) {
        say(stderr, error);
        return 1;
    }
    for (const QString& warning : std::as_const(config.warnings))
        say(stderr, warning);

    QNetworkAccessManager network;
    QString reason;
    std::unique_ptr<MovieSource> source = MovieSource::create(config, &network, &reason);
    if (!source)
        say(stderr,
            QStringLiteral("%1: на все запросы будет ответ «не удалось соединиться с сайтом»; "
                           "настройте источник в %2")
                .arg(reason, configPath));

    std::unique_ptr<ReplyCache> cache;
    if (config.cacheMaxAgeHours > 0) {
        cache = std::make_unique<ReplyCache>();
        if (!cache->open(config.cacheFile, qint64(config.cacheMaxAgeHours) * 3600, &error)) {
            say(stderr,
                QStringLiteral("кэш ответов %1 не открылся (%2); работаю без него").arg(config.cacheFile, error));
            cache.reset();
        }
    }

    GatewayService service(std::move(source), std::move(cache));
    GatewayServer server(&service);
    const quint16 port = server.listenOn(command.address, command.port, &error);
    if (port == 0) {
        say(stderr,
            QStringLiteral("не удалось занять %1:%2: %3").arg(command.address.toString()).arg(command.port).arg(error));
        return 1;
    }
    if (!command.address.isLoopback())
        say(stderr,
            QStringLiteral("принимаю запросы не только с этого компьютера (%1): любой, кто достучится, "
                           "тратит ваш лимит запросов")
                .arg(command.address.toString()));
    const QString host = command.address.protocol() == QAbstractSocket::IPv6Protocol
        ? QStringLiteral("[%1]").arg(command.address.toString())
        : command.address.toString();
    say(stdout, QStringLiteral("слушаю http://%1:%2%3").arg(host).arg(port).arg(QLatin1String(GatewayProtocol::path)));
    return QCoreApplication::exec();
}
