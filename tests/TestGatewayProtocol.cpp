// The gateway's pure parts: the two encoding layers read back from what the program's client sends,
// the reply's cp1251-safe JSON, the Russian premiere dates and the other field readers, the addresses
// let through as pictures, the command line and the configuration file.

#include "GatewayCommandLine.h"
#include "GatewayConfig.h"
#include "GatewayProtocol.h"
#include "GatewayTestSupport.h"
#include "MovieFields.h"

#include <QFileInfo>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QTest>

using namespace GatewayTest;

class TestGatewayProtocol : public QObject
{
    Q_OBJECT
private slots:
    void builderMatchesTheDocumentedBody();
    void decodeRequest_data();
    void decodeRequest();
    void everyTitleCharacterSurvivesBothLayers();
    void replyIsAsciiJson();
    void russianDate_data();
    void russianDate();
    void paths_data();
    void paths();
    void mpaa_data();
    void mpaa();
    void imageAddress_data();
    void imageAddress();
    void commandLine_data();
    void commandLine();
    void missingConfigIsCreatedForTheUserAlone();
    void configWarnings_data();
    void configWarnings();
};

void TestGatewayProtocol::builderMatchesTheDocumentedBody()
{
    // The example of the protocol's description: the search for Matrix, and the letter М of a title.
    QCOMPARE(callBody(QStringLiteral("kpSearch"), searchArgument(QStringLiteral("Matrix"))),
             QByteArray("service=KVRService&method=kpSearch&params=%255B%2522Matrix%2522%255D"));
    QVERIFY(callBody(QStringLiteral("kpSearch"), searchArgument(QStringLiteral("М"))).contains("%25CC"));
    QVERIFY(callBody(QStringLiteral("kpSearch"), searchArgument(QStringLiteral("a&b"))).contains("a%2526b"));
}

void TestGatewayProtocol::decodeRequest_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<QString>("method");
    QTest::addColumn<QByteArray>("arguments"); // compact JSON of the argument array

    QTest::newRow("documented search") << QByteArray(
        "service=KVRService&method=kpSearch&params=%255B%2522Matrix%2522%255D")
                                       << true << "kpSearch" << QByteArray(R"(["Matrix"])");
    // "Мир" is CC E8 F0 in cp1251.
    QTest::newRow("cyrillic bytes") << QByteArray(
        "service=KVRService&method=kpSearch&params=%255B%2522%25CC%25E8%25F0%2522%255D")
                                    << true << "kpSearch" << QByteArray(R"(["Мир"])");
    QTest::newRow("quote and backslash") << QByteArray(
        "service=KVRService&method=kpSearch&params=%255B%2522a%255C%2522b%255C%255Cc%2522%255D")
                                         << true << "kpSearch" << QByteArray(R"(["a\"b\\c"])");
    QTest::newRow("ampersand and blanks")
        << QByteArray("service=KVRService&method=kpSearch&params=%255B%2522Tom%2520%2526%2520Jerry%2522%255D") << true
        << "kpSearch" << QByteArray(R"(["Tom & Jerry"])");
    QTest::newRow("raw tab in a title") << QByteArray(
        "service=KVRService&method=kpSearch&params=%255B%2522a%2509b%2522%255D")
                                        << true << "kpSearch" << QByteArray(R"(["a\tb"])");
    QTest::newRow("bare integer") << QByteArray("service=KVRService&method=kpGetMovie&params=%255B301%255D") << true
                                  << "kpGetMovie" << QByteArray("[301]");
    QTest::newRow("quoted identifier") << QByteArray(
        "service=KVRService&method=kpGetPosters&params=%255B%2522301%2522%255D")
                                       << true << "kpGetPosters" << QByteArray(R"(["301"])");
    QTest::newRow("no params") << QByteArray("service=KVRService&method=kpSearch") << false << "kpSearch"
                               << QByteArray("[]");
    QTest::newRow("params not an array") << QByteArray("service=KVRService&method=kpSearch&params=%2522x%2522") << false
                                         << "kpSearch" << QByteArray("[]");
    QTest::newRow("broken JSON") << QByteArray("service=KVRService&method=kpSearch&params=%255B%2522x%255D") << false
                                 << "kpSearch" << QByteArray("[]");
    QTest::newRow("no service") << QByteArray("method=kpSearch&params=%255B1%255D") << false << "kpSearch"
                                << QByteArray("[1]");
}

void TestGatewayProtocol::decodeRequest()
{
    QFETCH(QByteArray, body);
    QFETCH(bool, valid);
    QFETCH(QString, method);
    QFETCH(QByteArray, arguments);
    const GatewayProtocol::Call call = GatewayProtocol::decodeRequest(body);
    QCOMPARE(call.valid, valid);
    QCOMPARE(call.method, method);
    if (valid) {
        QCOMPARE(call.service, QStringLiteral("KVRService"));
        QCOMPARE(QJsonDocument(call.arguments).toJson(QJsonDocument::Compact), arguments);
    }
}

void TestGatewayProtocol::everyTitleCharacterSurvivesBothLayers()
{
    // Every character cp1251 has, printable ASCII and the whole upper half, in one title.
    QString title;
    for (int b = 0x20; b <= 0xFF; ++b) {
        if (b != 0x7F)
            title += Cp1251::toUnicode(QByteArray(1, char(b)));
    }
    const GatewayProtocol::Call call
        = GatewayProtocol::decodeRequest(callBody(QStringLiteral("kpSearch"), searchArgument(title)));
    QVERIFY(call.valid);
    QCOMPARE(call.arguments.size(), 1);
    QCOMPARE(call.arguments.at(0).toString(), title);
}

void TestGatewayProtocol::replyIsAsciiJson()
{
    const QJsonObject item
        = MovieFields::searchItem(301, QStringLiteral("Матрица"), QStringLiteral("The Matrix"), 1999);
    const QByteArray bytes = GatewayProtocol::encodeReply(GatewayProtocol::listReply({ item }));
    for (const char c : bytes)
        QVERIFY2(uchar(c) < 0x80, bytes.constData());
    QVERIFY(bytes.contains(R"("title":"\u041c\u0430\u0442\u0440\u0438\u0446\u0430")"));
    QVERIFY(bytes.contains(R"("id":301)"));
    // Read the way the client reads it: bytes as cp1251, then JSON.
    const QJsonObject read = QJsonDocument::fromJson(Cp1251::toUnicode(bytes).toUtf8()).object();
    QCOMPARE(read.value("success").toBool(), true);
    QCOMPARE(read.value("list").toArray().at(0).toObject(), item);

    QCOMPARE(GatewayProtocol::encodeReply(GatewayProtocol::failure(GatewayProtocol::SiteUnreachable)),
             QByteArray(R"({"errno":1,"success":false})"));
}

void TestGatewayProtocol::russianDate_data()
{
    QTest::addColumn<QString>("iso");
    QTest::addColumn<QString>("russian");
    QTest::newRow("november") << "2012-11-07"
                              << "7 ноября 2012";
    QTest::newRow("time of day ignored") << "1999-03-24T23:30:00.000Z"
                                         << "24 марта 1999";
    QTest::newRow("january") << "2000-01-01"
                             << "1 января 2000";
    QTest::newRow("may") << "1985-05-09"
                         << "9 мая 1985";
    QTest::newRow("december") << "2021-12-31T00:00:00Z"
                              << "31 декабря 2021";
    QTest::newRow("no date") << ""
                             << "";
    QTest::newRow("impossible date") << "2021-02-30"
                                     << "";
}

void TestGatewayProtocol::russianDate()
{
    QFETCH(QString, iso);
    QFETCH(QString, russian);
    QCOMPARE(MovieFields::russianDate(QJsonArray { iso }).toString(), russian);
}

void TestGatewayProtocol::paths_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("names");
    QTest::newRow("member of member") << "a.b"
                                      << "x";
    QTest::newRow("every element") << "list[].name"
                                   << "one, two, three";
    QTest::newRow("filtered elements") << "list[job=Writer,Music].name"
                                       << "one, three";
    QTest::newRow("number filter") << "list[type=3].name"
                                   << "two";
    QTest::newRow("fallback member") << "list[job=Director].name/enName"
                                     << "Only English";
    QTest::newRow("missing member") << "a.c"
                                    << "";
}

void TestGatewayProtocol::paths()
{
    QFETCH(QString, path);
    QFETCH(QString, names);
    const QJsonObject object = QJsonDocument::fromJson(R"({
        "a": {"b": "x"},
        "list": [
            {"name": "one", "job": "Writer", "type": 1},
            {"name": "two", "job": "Producer", "type": 3},
            {"name": "three", "job": "Music", "type": 2},
            {"name": null, "enName": "Only English", "job": "Director"}
        ]})")
                                   .object();
    QCOMPARE(MovieFields::names(MovieFields::find(object, path)).toString(), names);
}

void TestGatewayProtocol::mpaa_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("written");
    QTest::newRow("kinopoisk pg13") << "pg13"
                                    << "PG-13";
    QTest::newRow("kinopoisk nc17") << "nc17"
                                    << "NC-17";
    QTest::newRow("kinopoisk r") << "r"
                                 << "R";
    QTest::newRow("already written") << "PG-13"
                                     << "PG-13";
    QTest::newRow("none") << ""
                          << "";
}

void TestGatewayProtocol::mpaa()
{
    QFETCH(QString, code);
    QFETCH(QString, written);
    QCOMPARE(MovieFields::mpaa(QJsonArray { code }).toString(), written);
}

void TestGatewayProtocol::imageAddress_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<bool>("passed");
    QTest::newRow("https on the host") << "https://avatars.mds.yandex.net/get-kinopoisk-image/1/2/orig" << true;
    QTest::newRow("host in capitals") << "https://AVATARS.MDS.YANDEX.NET/x.jpg" << true;
    QTest::newRow("plain http") << "http://avatars.mds.yandex.net/x.jpg" << false;
    QTest::newRow("another host") << "https://images.example.net/x.jpg" << false;
    QTest::newRow("host as a user name") << "https://avatars.mds.yandex.net@images.example.net/x.jpg" << false;
    QTest::newRow("a host ending like it") << "https://evil-avatars.mds.yandex.net/x.jpg" << false;
    QTest::newRow("own port") << "https://avatars.mds.yandex.net:8443/x.jpg" << false;
    QTest::newRow("file address") << "file:///etc/passwd" << false;
    QTest::newRow("empty") << "" << false;
}

void TestGatewayProtocol::imageAddress()
{
    QFETCH(QString, address);
    QFETCH(bool, passed);
    QCOMPARE(MovieFields::isImageAddress(address, { QStringLiteral("avatars.mds.yandex.net") }), passed);
}

void TestGatewayProtocol::commandLine_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("action");
    QTest::addColumn<QString>("address");
    QTest::addColumn<int>("port");
    QTest::addColumn<QString>("config");
    QTest::addColumn<QString>("text"); // a piece of the printed text

    using GatewayCommandLine::Action;
    QTest::newRow("defaults") << QStringList() << int(Action::Run) << "127.0.0.1" << 8150 << ""
                              << "";
    QTest::newRow("listen and config") << QStringList { "--listen", "127.0.0.1:9000", "--config", "/tmp/g.ini" }
                                       << int(Action::Run) << "127.0.0.1" << 9000 << "/tmp/g.ini"
                                       << "";
    QTest::newRow("with equals signs") << QStringList { "--listen=0.0.0.0:8151", "--config=/tmp/x.ini" }
                                       << int(Action::Run) << "0.0.0.0" << 8151 << "/tmp/x.ini"
                                       << "";
    QTest::newRow("ipv6 in brackets") << QStringList { "--listen", "[::1]:8150" } << int(Action::Run) << "::1" << 8150
                                      << ""
                                      << "";
    QTest::newRow("localhost") << QStringList { "--listen", "localhost:0" } << int(Action::Run) << "127.0.0.1" << 0
                               << ""
                               << "";
    QTest::newRow("help") << QStringList { "--help" } << int(Action::Help) << "" << 0 << ""
                          << "--listen АДРЕС:ПОРТ";
    QTest::newRow("version") << QStringList { "-v" } << int(Action::Version) << "" << 0 << ""
                             << "diskarium-gateway 3.0.1";
    QTest::newRow("unknown option") << QStringList { "--port" } << int(Action::Error) << "" << 0 << ""
                                    << "неизвестный параметр «--port»";
    QTest::newRow("stray argument") << QStringList { "file.ini" } << int(Action::Error) << "" << 0 << ""
                                    << "лишний аргумент «file.ini»";
    QTest::newRow("no port") << QStringList { "--listen", "127.0.0.1" } << int(Action::Error) << "" << 0 << ""
                             << "«127.0.0.1»";
    QTest::newRow("port too large") << QStringList { "--listen", "127.0.0.1:70000" } << int(Action::Error) << "" << 0
                                    << ""
                                    << "«127.0.0.1:70000»";
    QTest::newRow("ipv6 without brackets")
        << QStringList { "--listen", "::1:8150" } << int(Action::Error) << "" << 0 << ""
        << "«::1:8150»";
    QTest::newRow("value missing") << QStringList { "--config" } << int(Action::Error) << "" << 0 << ""
                                   << "не задано значение параметра «--config»";
}

void TestGatewayProtocol::commandLine()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, action);
    QFETCH(QString, address);
    QFETCH(int, port);
    QFETCH(QString, config);
    QFETCH(QString, text);
    const GatewayCommandLine::Result result = GatewayCommandLine::parse(arguments);
    QCOMPARE(int(result.action), action);
    QVERIFY2(result.text.contains(text), qPrintable(result.text));
    if (result.action == GatewayCommandLine::Action::Error)
        QVERIFY(result.text.endsWith(QLatin1Char('\n')) && result.text.count(QLatin1Char('\n')) == 1);
    if (result.action != GatewayCommandLine::Action::Run)
        return;
    QCOMPARE(result.address, QHostAddress(address));
    QCOMPARE(int(result.port), port);
    QCOMPARE(result.configPath, config);
}

void TestGatewayProtocol::missingConfigIsCreatedForTheUserAlone()
{
    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/deeper/gateway.ini");
    GatewayConfig config;
    QString error;
    QVERIFY2(GatewayConfig::load(path, &config, &error), qPrintable(error));
    // Nothing for the group or others; the owner (here also the user running the test) reads and writes.
    QCOMPARE(QFileInfo(path).permissions(), QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser);
    QCOMPARE(TestSupport::readFile(path), GatewayConfig::templateText());
    // The template chooses nothing: the gateway starts unconfigured.
    QCOMPARE(config.source, QString());
    QVERIFY(config.kinopoiskDev.key.isEmpty() && config.tmdb.key.isEmpty());
    QVERIFY(config.warnings.isEmpty());
    QCOMPARE(config.kinopoiskDev.baseUrl, QUrl("https://api.kinopoisk.dev"));
    QCOMPARE(config.tmdb.baseUrl, QUrl("https://api.themoviedb.org"));
    QCOMPARE(config.cacheMaxAgeHours, 168);
}

void TestGatewayProtocol::configWarnings_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<bool>("openToOthers");
    QTest::addColumn<QString>("warning"); // empty: none
    QTest::addColumn<bool>("sourceUsable");

    QTest::newRow("https source") << QByteArray("[source]\nname=tmdb\n[tmdb]\nkey=k\n") << false << "" << true;
    QTest::newRow("loopback http") << QByteArray("[source]\nname=tmdb\n[tmdb]\nkey=k\nurl=http://127.0.0.1:9/\n")
                                   << false << "" << true;
    QTest::newRow("remote plain http") << QByteArray(
        "[source]\nname=tmdb\n[tmdb]\nkey=k\nurl=http://api.themoviedb.org\n")
                                       << false << "нужен https" << false;
    QTest::newRow("readable by others") << QByteArray("[source]\nname=kinopoiskdev\n[kinopoiskdev]\nkey=k\n") << true
                                        << "chmod 600" << true;
    QTest::newRow("no key") << QByteArray("[source]\nname=kinopoiskdev\n") << false << "" << false;
    QTest::newRow("unknown source") << QByteArray("[source]\nname=imdb\n") << false << "" << false;
}

void TestGatewayProtocol::configWarnings()
{
    QFETCH(QByteArray, text);
    QFETCH(bool, openToOthers);
    QFETCH(QString, warning);
    QFETCH(bool, sourceUsable);
    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/gateway.ini");
    TestSupport::writeFile(path, text);
    QFile::setPermissions(
        path, QFile::ReadOwner | QFile::WriteOwner | (openToOthers ? QFile::ReadOther : QFile::Permissions()));
    GatewayConfig config;
    QString error;
    QVERIFY(GatewayConfig::load(path, &config, &error));
    QCOMPARE(config.warnings.join(QLatin1Char('\n')).contains(warning)
                 && config.warnings.isEmpty() == warning.isEmpty(),
             true);
    QNetworkAccessManager network;
    QString reason;
    QCOMPARE(MovieSource::create(config, &network, &reason) != nullptr, sourceUsable);
    QCOMPARE(reason.isEmpty(), sourceUsable);
}

QTEST_GUILESS_MAIN(TestGatewayProtocol)
#include "TestGatewayProtocol.moc"
