// The gateway driven over HTTP as the program drives it, against local fakes of kinopoisk.dev and TMDb
// that answer with files written after each API's documentation: a Cyrillic search, a film with every
// member, posters, a source that is down or refuses, a reply that cannot be read, the cache, the size
// limit, the one path and method, the spacing of requests to a source, and the installed program run
// as a process.

#include "Clock.h"
#include "GatewayClient.h"
#include "GatewayTestSupport.h"
#include "MovieFields.h"

#include <QJsonArray>
#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace GatewayTest;

namespace {

struct SourceCase
{
    QString name;
    QString searchPath;
    QString moviePath;
    QString postersPath;
    qint64 filmId;
};

const SourceCase kinopoiskDev { "kinopoiskdev", "/v1.4/movie/search", "/v1.4/movie/301", "/v1.4/image", 301 };
const SourceCase tmdb { "tmdb", "/3/search/movie", "/3/movie/603", "/3/movie/603/images", 603 };

// Everything the fake answers for a source, from its reply files.
void serveAll(FakeMovieApi& api, const SourceCase& source)
{
    if (source.name == QLatin1String("tmdb")) {
        api.serve(source.searchPath, replyFile("tmdb/search.json"));
        api.serve(source.moviePath, replyFile("tmdb/movie-603.json"));
        api.serve("/3/configuration/countries", replyFile("tmdb/countries-ru.json"));
        api.serve(source.postersPath, replyFile("tmdb/images-603.json"));
    } else {
        api.serve(source.searchPath, replyFile("kinopoiskdev/search.json"));
        api.serve(source.moviePath, replyFile("kinopoiskdev/movie-301.json"));
        api.serve("/v1.4/movie/awards", replyFile("kinopoiskdev/awards-301.json"));
        api.serve(source.postersPath, replyFile("kinopoiskdev/images-301.json"));
    }
}

bool isAscii(const QByteArray& bytes)
{
    return std::all_of(bytes.begin(), bytes.end(), [](char c) { return uchar(c) < 0x80; });
}

QJsonObject failure(int number)
{
    return { { "success", false }, { "errno", number } };
}

} // namespace

Q_DECLARE_METATYPE(SourceCase)

class TestGateway : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void cyrillicSearch_data();
    void cyrillicSearch();
    void titleReachesTheSourceWhole();
    void movieWithEveryMember_data();
    void movieWithEveryMember();
    void postersListed_data();
    void postersListed();
    void sourceDown_data();
    void sourceDown();
    void silentSourceTimesOut();
    void sourceRefuses_data();
    void sourceRefuses();
    void failureNoteNamesNoKey();
    void malformedReply_data();
    void malformedReply();
    void unconfiguredGatewayAnswersSiteUnreachable();
    void unknownCalls_data();
    void unknownCalls();
    void secondCallComesFromTheCache_data();
    void secondCallComesFromTheCache();
    void cachedRepliesAgeOut();
    void failuresAreNotCached();
    void oversizedRequestIsRefused();
    void onlyThePathAndPost_data();
    void onlyThePathAndPost();
    void connectionCloseIsHonoured();
    void clientGoneBeforeTheAnswer();
    void tmdbTokenTravelsAsBearer();
    void requestsToASourceAreSpaced();
    void runsAsAProgram();

private:
    void addSourceRows();

    QTemporaryDir* m_dir = nullptr;
    FakeMovieApi* m_api = nullptr;
};

void TestGateway::init()
{
    m_dir = new QTemporaryDir;
    m_api = new FakeMovieApi;
}

void TestGateway::cleanup()
{
    Clock::setInstance(nullptr);
    delete m_api;
    delete m_dir;
}

void TestGateway::addSourceRows()
{
    QTest::addColumn<SourceCase>("source");
    QTest::newRow("kinopoiskdev") << kinopoiskDev;
    QTest::newRow("tmdb") << tmdb;
}

void TestGateway::cyrillicSearch_data()
{
    addSourceRows();
}

void TestGateway::cyrillicSearch()
{
    QFETCH(SourceCase, source);
    serveAll(*m_api, source);
    GatewayUnderTest gateway(m_dir->path(), configFor(source.name, m_api->baseUrl()));

    QByteArray raw;
    const QJsonObject reply = gateway.call("kpSearch", searchArgument("Матрица"), &raw);
    QCOMPARE(reply.value("success").toBool(), true);
    const QJsonArray list = reply.value("list").toArray();
    QCOMPARE(list.size(), 3);
    QCOMPARE(list.at(0).toObject().value("title").toString(), QStringLiteral("Матрица"));
    QCOMPARE(list.at(0).toObject().value("origTitle").toString(), QStringLiteral("The Matrix"));
    QCOMPARE(list.at(0).toObject().value("year").toInt(), 1999);
    QCOMPARE(list.at(0).toObject().value("id").toInteger(), source.filmId);
    QCOMPARE(list.at(1).toObject().value("title").toString(), QStringLiteral("Матрица: Перезагрузка"));
    // Cyrillic travels as \u escapes: the bytes read the same whatever code page the client assumes.
    QVERIFY2(isAscii(raw), raw.constData());
    QVERIFY(raw.contains("\\u041c"));

    // The source was asked once, for the title as typed, with the user's key; the key never comes back.
    QCOMPARE(m_api->seen().size(), 1);
    const FakeMovieApi::Seen& asked = m_api->seen().first();
    QCOMPARE(asked.path, source.searchPath);
    QCOMPARE(asked.query.queryItemValue("query", QUrl::FullyDecoded), QStringLiteral("Матрица"));
    if (source.name == QLatin1String("tmdb")) {
        QCOMPARE(asked.query.queryItemValue("api_key"), tmdbKey);
        QCOMPARE(asked.query.queryItemValue("language"), QStringLiteral("ru-RU"));
        QVERIFY(!raw.contains(tmdbKey.toUtf8()));
    } else {
        QCOMPARE(asked.headers.value("x-api-key"), kinopoiskKey.toUtf8());
        QVERIFY(!raw.contains(kinopoiskKey.toUtf8()));
    }
}

void TestGateway::titleReachesTheSourceWhole()
{
    // "+" and "&" mean something in a query; the API must still get the title as typed.
    serveAll(*m_api, kinopoiskDev);
    GatewayUnderTest gateway(m_dir->path(), configFor("kinopoiskdev", m_api->baseUrl()));
    const QString title = QStringLiteral("C++ & \"Ёжик\" \\ 50%");
    QCOMPARE(gateway.call("kpSearch", searchArgument(title)).value("success").toBool(), true);
    QCOMPARE(m_api->seen().size(), 1);
    QCOMPARE(m_api->seen().first().query.queryItemValue("query", QUrl::FullyDecoded), title);
}

void TestGateway::movieWithEveryMember_data()
{
    addSourceRows();
}

void TestGateway::movieWithEveryMember()
{
    QFETCH(SourceCase, source);
    serveAll(*m_api, source);
    GatewayUnderTest gateway(m_dir->path(), configFor(source.name, m_api->baseUrl()));

    QByteArray raw;
    const QJsonObject reply = gateway.call("kpGetMovie", QString::number(source.filmId), &raw);
    QCOMPARE(reply.value("success").toBool(), true);
    QVERIFY(isAscii(raw));
    const QJsonObject movie = reply.value("movie").toObject();
    QCOMPARE(movie.size(), 19);
    // TMDb knows neither KinoPoisk nor IMDb ratings nor Oscars: those stay 0. Everything else is filled.
    const bool tmdbSource = source.name == QLatin1String("tmdb");
    const QStringList zeroFromTmdb { "rating", "IMDBRating", "oscars" };
    for (auto it = movie.begin(); it != movie.end(); ++it) {
        const QString text = it->isString() ? it->toString() : QString::number(it->toDouble());
        if (tmdbSource && zeroFromTmdb.contains(it.key()))
            QVERIFY2(text == QLatin1String("0"), qPrintable(it.key()));
        else
            QVERIFY2(!text.isEmpty() && text != QLatin1String("0"), qPrintable(it.key() + " is empty"));
    }
    QCOMPARE(movie.value("title").toString(), QStringLiteral("Матрица"));
    QCOMPARE(movie.value("premiereRus").toString(), QStringLiteral("14 октября 1999"));
    QCOMPARE(movie.value("MPAA").toString(), QStringLiteral("R"));
    QCOMPARE(movie.value("duration").toInt(), 136);
    if (tmdbSource) {
        QCOMPARE(movie.value("premiereWorld").toString(), QStringLiteral("31 марта 1999"));
        QCOMPARE(movie.value("country").toString(), QStringLiteral("Австралия, США"));
        QCOMPARE(m_api->count("/3/configuration/countries"), 1);
    } else {
        QCOMPARE(movie.value("premiereWorld").toString(), QStringLiteral("24 марта 1999"));
        QCOMPARE(movie.value("rating").toDouble(), 8.498);
        QCOMPARE(movie.value("IMDBRating").toDouble(), 8.7);
        QCOMPARE(movie.value("oscars").toString(), QStringLiteral("4"));
        // The Oscars are the won nominations of that award for this film.
        const FakeMovieApi::Seen& awards = m_api->seen().last();
        QCOMPARE(awards.path, QStringLiteral("/v1.4/movie/awards"));
        QCOMPARE(awards.query.queryItemValue("movieId"), QStringLiteral("301"));
        QCOMPARE(awards.query.queryItemValue("nomination.award.title", QUrl::FullyDecoded), QStringLiteral("Оскар"));
        QCOMPARE(awards.query.queryItemValue("winning"), QStringLiteral("true"));
    }
}

void TestGateway::postersListed_data()
{
    addSourceRows();
}

void TestGateway::postersListed()
{
    QFETCH(SourceCase, source);
    serveAll(*m_api, source);
    GatewayUnderTest gateway(m_dir->path(), configFor(source.name, m_api->baseUrl()));

    // The client passes the identifier as quoted text here.
    const QJsonObject reply = gateway.call("kpGetPosters", QStringLiteral("\"%1\"").arg(source.filmId));
    QCOMPARE(reply.value("success").toBool(), true);
    const QJsonArray list = reply.value("list").toArray();
    QCOMPARE(list.size(), 3);
    const QStringList hosts = source.name == QLatin1String("tmdb")
        ? QStringList { "image.tmdb.org" }
        : QStringList { "avatars.mds.yandex.net", "image.openmoviedb.com" };
    for (const QJsonValue& value : list) {
        const QJsonObject poster = value.toObject();
        for (const char* member : { "width", "height", "size", "previewURL", "url" })
            QVERIFY2(poster.value(member).isString(), member);
        QVERIFY(poster.value("width").toString().toInt() > 0 && poster.value("height").toString().toInt() > 0);
        QVERIFY(MovieFields::isImageAddress(poster.value("url").toString(), hosts));
        QVERIFY(MovieFields::isImageAddress(poster.value("previewURL").toString(), hosts));
    }
    if (source.name == QLatin1String("kinopoiskdev")) {
        const FakeMovieApi::Seen& asked = m_api->seen().first();
        QCOMPARE(asked.query.queryItemValue("movieId"), QStringLiteral("301"));
        QCOMPARE(asked.query.queryItemValue("type"), QStringLiteral("cover"));
    }
}

void TestGateway::sourceDown_data()
{
    addSourceRows();
}

void TestGateway::sourceDown()
{
    QFETCH(SourceCase, source);
    GatewayUnderTest gateway(m_dir->path(),
                             configFor(source.name, QStringLiteral("http://127.0.0.1:%1").arg(closedPort())));
    QCOMPARE(gateway.call("kpSearch", searchArgument("Матрица")), failure(1));
    QCOMPARE(gateway.call("kpGetMovie", QString::number(source.filmId)), failure(1));
    QCOMPARE(gateway.call("kpGetPosters", QStringLiteral("\"%1\"").arg(source.filmId)), failure(1));
}

void TestGateway::silentSourceTimesOut()
{
    // A source that takes the connection and never answers: the call ends at the time-out.
    QTcpServer silent;
    QVERIFY(silent.listen(QHostAddress::LocalHost, 0));
    GatewayUnderTest gateway(m_dir->path(),
                             configFor("kinopoiskdev", QStringLiteral("http://127.0.0.1:%1").arg(silent.serverPort()))
                                 + "\n[network]\ntimeoutSeconds=1\n");
    QCOMPARE(gateway.config.timeoutSeconds, 1);
    QCOMPARE(gateway.call("kpSearch", searchArgument("Матрица")), failure(1));
}

void TestGateway::sourceRefuses_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<int>("errorNumber");
    QTest::newRow("key refused") << 401 << 1;
    QTest::newRow("quota spent") << 403 << 1;
    QTest::newRow("too many requests") << 429 << 1;
    QTest::newRow("server error") << 500 << 1;
    QTest::newRow("no such film") << 404 << 0;
}

void TestGateway::sourceRefuses()
{
    QFETCH(int, status);
    QFETCH(int, errorNumber);
    m_api->serve(kinopoiskDev.moviePath, replyFile("kinopoiskdev/unauthorized.json"), status);
    GatewayUnderTest gateway(m_dir->path(), configFor("kinopoiskdev", m_api->baseUrl()));
    QCOMPARE(gateway.call("kpGetMovie", "301"), failure(errorNumber));
    QCOMPARE(m_api->count(kinopoiskDev.moviePath), 1);
}

namespace {
QStringList* capturedMessages = nullptr;
void captureMessage(QtMsgType, const QMessageLogContext&, const QString& message)
{
    capturedMessages->append(message);
}
} // namespace

void TestGateway::failureNoteNamesNoKey()
{
    // TMDb takes the key in the query; what the gateway prints about a refusal must not quote it.
    m_api->serve(tmdb.searchPath, replyFile("tmdb/unauthorized.json"), 401);
    GatewayUnderTest gateway(m_dir->path(), configFor("tmdb", m_api->baseUrl()));
    QStringList messages;
    capturedMessages = &messages;
    const QtMessageHandler previous = qInstallMessageHandler(captureMessage);
    const QJsonObject reply = gateway.call("kpSearch", searchArgument("Матрица"));
    qInstallMessageHandler(previous);
    QCOMPARE(reply, failure(1));
    QCOMPARE(messages.size(), 1);
    QVERIFY2(messages.first().contains("127.0.0.1/3/search/movie: HTTP 401"), qPrintable(messages.first()));
    QVERIFY(!messages.first().contains(tmdbKey));
    QCOMPARE(m_api->seen().first().query.queryItemValue("api_key"), tmdbKey);
}

void TestGateway::malformedReply_data()
{
    QTest::addColumn<SourceCase>("source");
    QTest::addColumn<QByteArray>("body");
    QTest::newRow("kinopoiskdev cut short") << kinopoiskDev << replyFile("kinopoiskdev/truncated.json");
    QTest::newRow("kinopoiskdev HTML page")
        << kinopoiskDev << QByteArray("<html><body>Сервис недоступен</body></html>");
    QTest::newRow("kinopoiskdev wrong object") << kinopoiskDev << replyFile("kinopoiskdev/unauthorized.json");
    QTest::newRow("tmdb wrong object") << tmdb << replyFile("tmdb/unauthorized.json");
    QTest::newRow("tmdb empty body") << tmdb << QByteArray();
}

void TestGateway::malformedReply()
{
    QFETCH(SourceCase, source);
    QFETCH(QByteArray, body);
    serveAll(*m_api, source);
    m_api->serve(source.searchPath, body);
    m_api->serve(source.moviePath, body);
    m_api->serve(source.postersPath, body);
    GatewayUnderTest gateway(m_dir->path(), configFor(source.name, m_api->baseUrl()));
    QCOMPARE(gateway.call("kpSearch", searchArgument("Матрица")), failure(2));
    QCOMPARE(gateway.call("kpGetMovie", QString::number(source.filmId)), failure(2));
    QCOMPARE(gateway.call("kpGetPosters", QStringLiteral("\"%1\"").arg(source.filmId)), failure(2));
}

void TestGateway::unconfiguredGatewayAnswersSiteUnreachable()
{
    // An empty configuration file: no source chosen.
    GatewayUnderTest gateway(m_dir->path(), QByteArray());
    QCOMPARE(gateway.call("kpSearch", searchArgument("Матрица")), failure(1));
    QCOMPARE(gateway.call("kpGetMovie", "301"), failure(1));
    QVERIFY(m_api->seen().isEmpty());
}

void TestGateway::unknownCalls_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::newRow("unknown service") << callBody("kpSearch", searchArgument("Матрица"), "OtherService");
    QTest::newRow("unknown method") << callBody("kpDeleteMovie", "301");
    QTest::newRow("identifier not a number") << callBody("kpGetMovie", "\"abc\"");
    QTest::newRow("negative identifier") << callBody("kpGetMovie", "-5");
    QTest::newRow("two arguments") << callBody("kpGetMovie", "301, 302");
    QTest::newRow("title not text") << callBody("kpSearch", "5");
    QTest::newRow("no fields") << QByteArray("hello");
}

void TestGateway::unknownCalls()
{
    QFETCH(QByteArray, body);
    serveAll(*m_api, kinopoiskDev);
    GatewayUnderTest gateway(m_dir->path(), configFor("kinopoiskdev", m_api->baseUrl()));
    const HttpAnswer answer = gateway.post(body);
    QCOMPARE(answer.status, 200);
    QCOMPARE(answer.body, QByteArray(R"({"errno":0,"success":false})"));
    QVERIFY(m_api->seen().isEmpty());
}

void TestGateway::secondCallComesFromTheCache_data()
{
    addSourceRows();
}

void TestGateway::secondCallComesFromTheCache()
{
    QFETCH(SourceCase, source);
    serveAll(*m_api, source);
    GatewayUnderTest gateway(m_dir->path(), configFor(source.name, m_api->baseUrl()));
    const QString id = QString::number(source.filmId);

    const QJsonObject search = gateway.call("kpSearch", searchArgument("Матрица"));
    const QJsonObject movie = gateway.call("kpGetMovie", id);
    const QJsonObject posters = gateway.call("kpGetPosters", '"' + id + '"');
    QVERIFY(search.value("success").toBool() && movie.value("success").toBool() && posters.value("success").toBool());
    const int asked = int(m_api->seen().size());

    // The same calls again, the title typed in other letters and blanks, the identifier in the other
    // form: the same replies, and not one request more to the source.
    QCOMPARE(gateway.call("kpSearch", searchArgument("  МАТРИЦА ")), search);
    QCOMPARE(gateway.call("kpGetMovie", '"' + id + '"'), movie);
    QCOMPARE(gateway.call("kpGetPosters", id), posters);
    QCOMPARE(m_api->seen().size(), asked);

    // Another title is another entry.
    gateway.call("kpSearch", searchArgument("Матрица 2"));
    QCOMPARE(m_api->seen().size(), asked + 1);
}

void TestGateway::cachedRepliesAgeOut()
{
    FixedClock clock(QDateTime(QDate(2024, 5, 1), QTime(12, 0)));
    Clock::setInstance(&clock);
    serveAll(*m_api, kinopoiskDev);
    GatewayUnderTest gateway(m_dir->path(),
                             configFor("kinopoiskdev", m_api->baseUrl()) + "\n[cache]\nmaxAgeHours=24\n");
    QCOMPARE(gateway.config.cacheMaxAgeHours, 24);
    gateway.call("kpSearch", searchArgument("Матрица"));
    clock.set(clock.now().addSecs(23 * 3600));
    gateway.call("kpSearch", searchArgument("Матрица"));
    QCOMPARE(m_api->count(kinopoiskDev.searchPath), 1);
    clock.set(clock.now().addSecs(2 * 3600));
    QCOMPARE(gateway.call("kpSearch", searchArgument("Матрица")).value("success").toBool(), true);
    QCOMPARE(m_api->count(kinopoiskDev.searchPath), 2);
}

void TestGateway::failuresAreNotCached()
{
    m_api->serve(kinopoiskDev.searchPath, replyFile("kinopoiskdev/truncated.json"));
    GatewayUnderTest gateway(m_dir->path(), configFor("kinopoiskdev", m_api->baseUrl()));
    QCOMPARE(gateway.call("kpSearch", searchArgument("Матрица")), failure(2));
    m_api->serve(kinopoiskDev.searchPath, replyFile("kinopoiskdev/search.json"));
    QCOMPARE(gateway.call("kpSearch", searchArgument("Матрица")).value("success").toBool(), true);
    QCOMPARE(m_api->count(kinopoiskDev.searchPath), 2);
}

void TestGateway::oversizedRequestIsRefused()
{
    serveAll(*m_api, kinopoiskDev);
    GatewayUnderTest gateway(m_dir->path(), configFor("kinopoiskdev", m_api->baseUrl()));

    // A request just under the limit is read and answered (as a call it is nonsense).
    const QByteArray nearly = callBody("kpNoSuchMethod", "1") + "&pad=" + QByteArray(60 * 1024, 'a');
    const HttpAnswer answered = gateway.post(nearly);
    QCOMPARE(answered.status, 200);
    QCOMPARE(answered.body, QByteArray(R"({"errno":0,"success":false})"));

    const QByteArray tooLarge = callBody("kpSearch", searchArgument(QString(100 * 1024, QLatin1Char('a'))));
    QVERIFY(tooLarge.size() > GatewayServer::maxRequestBytes);
    const HttpAnswer refused = gateway.post(tooLarge);
    QVERIFY(refused.complete);
    QCOMPARE(refused.status, 413);
    QVERIFY(m_api->seen().isEmpty());

    // The gateway goes on answering.
    QCOMPARE(gateway.call("kpSearch", searchArgument("Матрица")).value("success").toBool(), true);
}

void TestGateway::onlyThePathAndPost_data()
{
    QTest::addColumn<QByteArray>("request");
    QTest::addColumn<int>("status");
    const QByteArray body = callBody("kpSearch", searchArgument("Матрица"));
    QTest::newRow("another path") << postRequest(body, "/soft/Diskarium/flash2php/other.php") << 404;
    QTest::newRow("the root") << postRequest(body, "/") << 404;
    QTest::newRow("GET on the path") << QByteArray("GET /soft/Diskarium/flash2php/gateway.php HTTP/1.0\r\n\r\n") << 405;
    QTest::newRow("PUT on the path") << postRequest(body).replace(0, 4, "PUT") << 405;
}

void TestGateway::onlyThePathAndPost()
{
    QFETCH(QByteArray, request);
    QFETCH(int, status);
    serveAll(*m_api, kinopoiskDev);
    GatewayUnderTest gateway(m_dir->path(), configFor("kinopoiskdev", m_api->baseUrl()));
    const HttpAnswer answer = exchange(gateway.port, request);
    QCOMPARE(answer.status, status);
    QVERIFY(m_api->seen().isEmpty());
}

void TestGateway::connectionCloseIsHonoured()
{
    serveAll(*m_api, kinopoiskDev);
    GatewayUnderTest gateway(m_dir->path(), configFor("kinopoiskdev", m_api->baseUrl()));
    QByteArray request = postRequest(callBody("kpSearch", searchArgument("Матрица")));
    request.replace("Host: 127.0.0.1\r\n", "Host: 127.0.0.1\r\nConnection: close\r\n");
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, gateway.port);
    socket.write(request);
    QByteArray received;
    QTRY_VERIFY_WITH_TIMEOUT((received += socket.readAll(), socket.state() == QAbstractSocket::UnconnectedState),
                             20000);
    received += socket.readAll();
    QVERIFY(received.startsWith("HTTP/1.1 200"));
    QVERIFY(received.contains("\"success\":true"));
}

void TestGateway::clientGoneBeforeTheAnswer()
{
    // The second search waits for its turn at the source; its client hangs up meanwhile. The answer
    // then has nowhere to go, and the gateway carries on.
    serveAll(*m_api, kinopoiskDev);
    const QByteArray config = "[source]\nname=kinopoiskdev\n[kinopoiskdev]\nkey=k\nurl=" + m_api->baseUrl().toUtf8()
        + "\nminIntervalMs=300\n";
    GatewayUnderTest gateway(m_dir->path(), config);
    QCOMPARE(gateway.call("kpSearch", searchArgument("Один")).value("success").toBool(), true);
    {
        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, gateway.port);
        socket.write(postRequest(callBody("kpSearch", searchArgument("Два"))));
        QTRY_VERIFY(socket.bytesToWrite() == 0 && socket.state() == QAbstractSocket::ConnectedState);
        socket.abort();
    }
    QTRY_COMPARE_WITH_TIMEOUT(m_api->seen().size(), 2, 20000);
    // Queued behind the second at the source, so its answer comes after the second's was dropped.
    QCOMPARE(gateway.call("kpSearch", searchArgument("Три")).value("success").toBool(), true);
    QCOMPARE(m_api->seen().size(), 3);
}

void TestGateway::tmdbTokenTravelsAsBearer()
{
    serveAll(*m_api, tmdb);
    const QByteArray config
        = "[source]\nname=tmdb\n[tmdb]\ntoken=eyJ.token-secret\nurl=" + m_api->baseUrl().toUtf8() + "\n";
    GatewayUnderTest gateway(m_dir->path(), config);
    QByteArray raw;
    QCOMPARE(gateway.call("kpSearch", searchArgument("Матрица"), &raw).value("success").toBool(), true);
    const FakeMovieApi::Seen& asked = m_api->seen().first();
    QCOMPARE(asked.headers.value("authorization"), QByteArray("Bearer eyJ.token-secret"));
    QVERIFY(!asked.query.hasQueryItem("api_key"));
    QVERIFY(!raw.contains("token-secret"));
}

void TestGateway::requestsToASourceAreSpaced()
{
    serveAll(*m_api, kinopoiskDev);
    const QByteArray config = "[source]\nname=kinopoiskdev\n[kinopoiskdev]\nkey=k\nurl=" + m_api->baseUrl().toUtf8()
        + "\nminIntervalMs=200\n";
    GatewayUnderTest gateway(m_dir->path(), config);
    for (const char* title : { "Один", "Два", "Три" })
        QCOMPARE(gateway.call("kpSearch", searchArgument(title)).value("success").toBool(), true);
    QCOMPARE(m_api->seen().size(), 3);
    // Only a lower bound: a slow machine spaces them further, never closer.
    for (int i = 1; i < 3; ++i) {
        const qint64 gap = m_api->seen().at(i).atMs - m_api->seen().at(i - 1).atMs;
        QVERIFY2(gap >= 180, qPrintable(QStringLiteral("gap %1 ms").arg(gap)));
    }
}

void TestGateway::runsAsAProgram()
{
    serveAll(*m_api, tmdb);
    const QString configPath = m_dir->path() + QStringLiteral("/program.ini");
    TestSupport::writeFile(configPath,
                           configFor("tmdb", m_api->baseUrl()) + "[cache]\nfile=" + m_dir->path().toUtf8()
                               + "/program.sqlite\n");
    QProcess program;
    program.setProgram(QStringLiteral(DISKARIUM_GATEWAY_PROGRAM));
    program.setArguments({ "--listen", "127.0.0.1:0", "--config", configPath });
    program.start();
    QVERIFY(program.waitForStarted());
    QByteArray out;
    const QRegularExpression listening(
        QStringLiteral("слушаю http://127\\.0\\.0\\.1:(\\d+)/soft/Diskarium/flash2php/gateway\\.php"));
    QRegularExpressionMatch match;
    QVERIFY(QTest::qWaitFor(
        [&] {
            out += program.readAllStandardOutput();
            match = listening.match(QString::fromUtf8(out));
            return match.hasMatch() || program.state() == QProcess::NotRunning;
        },
        20000));
    QVERIFY2(match.hasMatch(), out.constData());
    const quint16 port = quint16(match.captured(1).toUInt());

    // Asked by the program's own client, as the installed program would be.
    QNetworkAccessManager network;
    GatewayClient client(&network);
    client.setBaseAddress(QStringLiteral("http://127.0.0.1:%1").arg(port));
    qRegisterMetaType<Internet::GatewayReply>();
    GatewayCall* call = client.search(QStringLiteral("Матрица"), &client);
    QSignalSpy finished(call, &GatewayCall::finished);
    QVERIFY(finished.wait(20000));
    const Internet::GatewayReply reply = call->result();
    QVERIFY2(reply.status == Internet::GatewayReply::Status::Success, qPrintable(reply.failure));
    QCOMPARE(reply.list.at(0).toObject().value("title").toString(), QStringLiteral("Матрица"));
    QCOMPARE(m_api->count(tmdb.searchPath), 1);

    program.kill();
    QVERIFY(program.waitForFinished());
}

QTEST_GUILESS_MAIN(TestGateway)
#include "TestGateway.moc"
