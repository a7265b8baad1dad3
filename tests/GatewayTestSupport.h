#pragma once
// What the gateway tests share: the program's side of the protocol (a request builder that encodes a
// call the way the program's client does, byte for byte), a raw HTTP exchange with the gateway (the
// client's request line names HTTP/1.0), a local fake of a movie API that answers with files from
// tests/data/gateway and records what it was asked, and a gateway run in-process on a configuration
// file of the test's own.

#include "Cp1251.h"
#include "GatewayConfig.h"
#include "GatewayServer.h"
#include "GatewayService.h"
#include "MovieSource.h"
#include "ReplyCache.h"
#include "TestConfig.h"
#include "TestSupport.h"

#include <QAbstractHttpServer>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QHash>
#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QTimer>
#include <QUrlQuery>

#include <memory>

namespace GatewayTest {

// --- the program's side of the protocol --------------------------------------------------------------

/// The first encoding layer of the client: cp1251 bytes; letters, digits and - . / : ; = ? _ kept,
/// every other byte as "%" and two upper-case hexadecimal digits.
inline QByteArray urlEncodeParam(const QString& text)
{
    static const QByteArray kept("-./:;=?_");
    QByteArray out;
    for (const char c : Cp1251::fromUnicode(text)) {
        const uchar b = uchar(c);
        if ((b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || (b >= '0' && b <= '9') || kept.contains(c))
            out += c;
        else
            out += '%' + QByteArray::number(b, 16).toUpper().rightJustified(2, '0');
    }
    return out;
}

/// The form rule of the client's PostForm, for the part of a field after its first "=".
inline QByteArray formEncode(const QByteArray& value)
{
    static const QByteArray escaped("*#%<> []");
    QByteArray out;
    for (const char c : value) {
        const uchar b = uchar(c);
        if (escaped.contains(c) || b < 33 || b > 128)
            out += '%' + QByteArray::number(b, 16).toUpper().rightJustified(2, '0');
        else
            out += c;
    }
    return out;
}

/// The argument of kpSearch: the title between quotes, its quotes and backslashes escaped.
inline QString searchArgument(const QString& title)
{
    QString escaped = title;
    escaped.replace(QLatin1Char('\\'), QLatin1String("\\\\")).replace(QLatin1Char('"'), QLatin1String("\\\""));
    return QLatin1Char('"') + escaped + QLatin1Char('"');
}

/// The body of a call: BuildGatewayFields with the service, then PostForm's joining and form rule.
inline QByteArray callBody(const QString& method, const QString& argumentsInside,
                           const QString& service = QStringLiteral("KVRService"))
{
    const QList<QByteArray> fields { "service=" + service.toLatin1(), "method=" + method.toLatin1(),
                                     "params="
                                         + urlEncodeParam(QLatin1Char('[') + argumentsInside + QLatin1Char(']')) };
    QByteArrayList encoded;
    for (const QByteArray& field : fields) {
        const qsizetype equals = field.indexOf('=');
        encoded << field.left(equals + 1) + formEncode(field.mid(equals + 1));
    }
    return encoded.join('&');
}

// --- HTTP ----------------------------------------------------------------------------------------------

struct HttpAnswer
{
    bool complete = false;
    int status = 0;
    QByteArray head;
    QByteArray body;
};

/// Sends raw bytes to the port and reads one response (by its Content-Length), or what came before
/// the connection closed or the time ran out.
inline HttpAnswer exchange(quint16 port, const QByteArray& request)
{
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, port);
    socket.write(request);
    QByteArray data;
    HttpAnswer answer;
    auto parse = [&] {
        data += socket.readAll();
        const qsizetype end = data.indexOf("\r\n\r\n");
        if (end < 0)
            return false;
        answer.head = data.left(end);
        answer.status = answer.head.split(' ').value(1).toInt();
        qsizetype length = -1;
        for (const QByteArray& line : answer.head.split('\n')) {
            if (line.toLower().startsWith("content-length:"))
                length = line.mid(15).trimmed().toLongLong();
        }
        answer.body = data.mid(end + 4);
        answer.complete = length >= 0 && answer.body.size() >= length;
        return answer.complete;
    };
    // Woken by the socket itself rather than polled, so that a test of many calls stays quick.
    QEventLoop loop;
    QObject::connect(&socket, &QTcpSocket::readyRead, &loop, [&] {
        if (parse())
            loop.quit();
    });
    QObject::connect(&socket, &QTcpSocket::disconnected, &loop, &QEventLoop::quit);
    QTimer::singleShot(20000, &loop, &QEventLoop::quit);
    if (!parse())
        loop.exec();
    parse();
    return answer;
}

/// The client's request: POST to the gateway's path, HTTP/1.0, the form content type.
inline QByteArray postRequest(const QByteArray& body, const QByteArray& path = "/soft/Diskarium/flash2php/gateway.php")
{
    return "POST " + path
        + " HTTP/1.0\r\nHost: 127.0.0.1\r\nContent-Type: application/x-www-form-urlencoded\r\n"
          "Content-Length: "
        + QByteArray::number(body.size()) + "\r\n\r\n" + body;
}

// --- a fake movie API ------------------------------------------------------------------------------------

/// The bytes of a reply file of tests/data/gateway.
inline QByteArray replyFile(const QString& name)
{
    QFile file(QStringLiteral(DISKARIUM_TEST_DATA_DIR "/gateway/") + name);
    if (!file.open(QIODevice::ReadOnly))
        qFatal("missing reply file %s", qPrintable(name));
    return file.readAll();
}

class FakeMovieApi : public QAbstractHttpServer
{
public:
    struct Seen
    {
        QString path;
        QUrlQuery query;
        QHash<QByteArray, QByteArray> headers; ///< names in lower case
        qint64 atMs = 0; ///< when it arrived, from the start of the fake
    };

    FakeMovieApi()
    {
        m_clock.start();
        auto* server = new QTcpServer(this);
        if (!server->listen(QHostAddress::LocalHost, 0))
            qFatal("the fake API cannot listen");
        bind(server);
        m_port = server->serverPort();
    }

    QString baseUrl() const { return QStringLiteral("http://127.0.0.1:%1").arg(m_port); }

    /// Answers GET of path (whatever the query) with the bytes and status.
    void serve(const QString& path, const QByteArray& body, int status = 200)
    {
        m_routes.insert(path, { status, body });
    }

    const QList<Seen>& seen() const { return m_seen; }
    int count(const QString& path) const
    {
        return int(std::count_if(m_seen.begin(), m_seen.end(), [&](const Seen& s) { return s.path == path; }));
    }

protected:
    bool handleRequest(const QHttpServerRequest& request, QTcpSocket* socket) override
    {
        Seen seen { request.url().path(), request.query(), {}, m_clock.elapsed() };
        for (const auto& [name, value] : request.headers())
            seen.headers.insert(name.toLower(), value);
        m_seen.append(seen);
        const auto route = m_routes.value(seen.path, { 404, QByteArrayLiteral("{\"message\":\"not found\"}") });
        makeResponder(request, socket)
            .write(route.second, { { "Content-Type", "application/json; charset=utf-8" } },
                   QHttpServerResponder::StatusCode(route.first));
        return true;
    }
    void missingHandler(const QHttpServerRequest&, QTcpSocket*) override { }

private:
    QElapsedTimer m_clock;
    quint16 m_port = 0;
    QHash<QString, QPair<int, QByteArray>> m_routes;
    QList<Seen> m_seen;
};

/// A port on this machine where nothing listens: the source that is down.
inline quint16 closedPort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    const quint16 port = probe.serverPort();
    probe.close();
    return port;
}

// --- the gateway ------------------------------------------------------------------------------------------

inline const QString kinopoiskKey = QStringLiteral("kp-key-5JQ2-secret");
inline const QString tmdbKey = QStringLiteral("tmdb-key-9c41-secret");

/// A configuration file that asks source ("kinopoiskdev" or "tmdb") at base, without pauses between
/// requests unless extra says otherwise.
inline QByteArray configFor(const QString& source, const QString& base, const QByteArray& extra = {})
{
    const QString key = source == QLatin1String("tmdb") ? tmdbKey : kinopoiskKey;
    return QStringLiteral("[source]\nname=%1\n\n[%1]\nkey=%2\nurl=%3\nminIntervalMs=0\n")
               .arg(source, key, base)
               .toUtf8()
        + extra;
}

/// The gateway run in-process: the configuration written to a file of the folder and loaded as the
/// program loads it, its cache in the folder, the server on a free port of 127.0.0.1.
class GatewayUnderTest
{
public:
    GatewayUnderTest(const QString& folder, const QByteArray& configText)
    {
        const QString configPath = folder + QStringLiteral("/gateway.ini");
        TestSupport::writeFile(configPath, configText + "\n[cache]\nfile=" + folder.toUtf8() + "/replies.sqlite\n");
        QString error;
        if (!GatewayConfig::load(configPath, &config, &error))
            qFatal("configuration not loaded: %s", qPrintable(error));
        QString reason;
        std::unique_ptr<MovieSource> source = MovieSource::create(config, &network, &reason);
        auto cache = std::make_unique<ReplyCache>();
        if (!cache->open(config.cacheFile, qint64(config.cacheMaxAgeHours) * 3600, &error))
            qFatal("cache not opened: %s", qPrintable(error));
        service = std::make_unique<GatewayService>(std::move(source), std::move(cache));
        server = std::make_unique<GatewayServer>(service.get());
        port = server->listenOn(QHostAddress::LocalHost, 0, &error);
        if (port == 0)
            qFatal("gateway cannot listen: %s", qPrintable(error));
    }

    HttpAnswer post(const QByteArray& body) const { return exchange(port, postRequest(body)); }

    /// One call as the client makes it; the reply's JSON object (empty when the reply was not one).
    QJsonObject call(const QString& method, const QString& argumentsInside, QByteArray* raw = nullptr) const
    {
        const HttpAnswer answer = post(callBody(method, argumentsInside));
        if (raw)
            *raw = answer.body;
        if (!answer.complete || answer.status != 200)
            return {};
        return QJsonDocument::fromJson(Cp1251::toUnicode(answer.body).toUtf8()).object();
    }

    GatewayConfig config;
    QNetworkAccessManager network;
    std::unique_ptr<GatewayService> service;
    std::unique_ptr<GatewayServer> server;
    quint16 port = 0;
};

} // namespace GatewayTest
