// The gateway client and the downloads against a real HTTP server on 127.0.0.1: the request bytes
// on the wire, replies in cp1251 and in \u escapes, the gateway's error numbers, statuses and
// redirects, time-outs and cancelling, addresses that are not http, the size limit; and the pure
// helpers (encodings, reply reading, CleanWebText) as tables.

#include "AppSettings.h"
#include "Cp1251.h"
#include "FileDownload.h"
#include "GatewayCall.h"
#include "GatewayClient.h"
#include "Internet.h"
#include "LocalHttpServer.h"
#include "RemoteFileSize.h"
#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QSettings>
#include <QNetworkAccessManager>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using Internet::GatewayReply;
using Status = GatewayReply::Status;
using DownloadStatus = FileDownload::Result::Status;

Q_DECLARE_METATYPE(Internet::GatewayReply)
Q_DECLARE_METATYPE(FileDownload::Result)

namespace {

// Time-outs of the tests: short, since the server under test is silent on purpose.
constexpr int ShortTimeoutMs = 300;
// How long a test waits for an answer that must come.
constexpr int WaitMs = 10000;

QByteArray cp1251(const QString& text)
{
    return Cp1251::fromUnicode(text);
}

} // namespace

class TestInternet : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();

    void urlEncodeParam_data();
    void urlEncodeParam();
    void searchBody_data();
    void searchBody();
    void fieldsOfEachMethod();
    void gatewayUrl_data();
    void gatewayUrl();
    void gatewaySetting();

    void cyrillicSearchOnTheWire();
    void replies_data();
    void replies();
    void badStatuses_data();
    void badStatuses();
    void errorTable_data();
    void errorTable();
    void memberReaders();
    void systemText();
    void cleanWebText_data();
    void cleanWebText();

    void gatewayTimesOut();
    void gatewayCancelled();
    void gatewayRefusesOtherSchemes();
    void gatewayReplyLimit();

    void remoteFileSize_data();
    void remoteFileSize();
    void download();
    void downloadProgressWithUnknownSize();
    void downloadEmptyResource();
    void downloadRefused_data();
    void downloadRefused();
    void downloadFollowsHttpRedirect();
    void downloadTimesOutKeepingOldFile();
    void downloadCancelled();
    void downloadSizeLimit();
    void downloadIntoMissingFolder();
    void percentOf_data();
    void percentOf();

private:
    GatewayReply runCall(GatewayCall* call);
    FileDownload::Result runDownload(FileDownload* download, QList<int>* progress = nullptr);

    QNetworkAccessManager m_network;
};

void TestInternet::initTestCase()
{
    qRegisterMetaType<Internet::GatewayReply>();
    qRegisterMetaType<FileDownload::Result>();
}

GatewayReply TestInternet::runCall(GatewayCall* call)
{
    QSignalSpy finished(call, &GatewayCall::finished);
    if (finished.isEmpty())
        finished.wait(WaitMs);
    if (finished.size() != 1) {
        qWarning("the call reported %d times", int(finished.size()));
        return GatewayReply();
    }
    return call->result();
}

FileDownload::Result TestInternet::runDownload(FileDownload* download, QList<int>* progress)
{
    if (progress)
        connect(download, &FileDownload::progressChanged, this, [progress](int p) { *progress << p; });
    QSignalSpy finished(download, &FileDownload::finished);
    if (finished.isEmpty())
        finished.wait(WaitMs);
    if (finished.size() != 1)
        qWarning("the download reported %d times", int(finished.size()));
    return download->result();
}

// --- request encoding ----------------------------------------------------------------------------

void TestInternet::urlEncodeParam_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("encoded");
    QTest::newRow("kept characters") << "Az09-./:;=?_" << QByteArray("Az09-./:;=?_");
    QTest::newRow("brackets, quote, comma, blank") << "[\" ,]" << QByteArray("%5B%22%20%2C%5D");
    QTest::newRow("reserved") << "\\&%+#*" << QByteArray("%5C%26%25%2B%23%2A");
    QTest::newRow("Cyrillic A is byte 192") << "А" << QByteArray("%C0");
    QTest::newRow("Cyrillic M is byte 204") << "Мир" << QByteArray("%CC%E8%F0");
    QTest::newRow("lower-case hex never") << "ё№" << QByteArray("%B8%B9");
    QTest::newRow("outside cp1251 becomes a kept question mark") << "é" << QByteArray("?");
}

void TestInternet::urlEncodeParam()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, encoded);
    QCOMPARE(Internet::urlEncodeParam(text), encoded);
}

void TestInternet::searchBody_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<QByteArray>("body");
    QTest::newRow("Matrix") << "Matrix"
                            << QByteArray("service=KVRService&method=kpSearch&params=%255B%2522Matrix%2522%255D");
    QTest::newRow("Cyrillic, each byte as %25 and its hex")
        << "Матрица"
        << QByteArray("service=KVRService&method=kpSearch&params="
                      "%255B%2522%25CC%25E0%25F2%25F0%25E8%25F6%25E0%2522%255D");
    QTest::newRow("quote and backslash escaped in the JSON string")
        << "a\"b\\c"
        << QByteArray("service=KVRService&method=kpSearch&params=%255B%2522a%255C%2522b%255C%255Cc%2522%255D");
    QTest::newRow("ampersand arrives whole")
        << "Tom & Jerry"
        << QByteArray("service=KVRService&method=kpSearch&params=%255B%2522Tom%2520%2526%2520Jerry%2522%255D");
    QTest::newRow("blanks kept, not trimmed")
        << " x " << QByteArray("service=KVRService&method=kpSearch&params=%255B%2522%2520x%2520%2522%255D");
}

void TestInternet::searchBody()
{
    QFETCH(QString, title);
    QFETCH(QByteArray, body);
    const QStringList fields = Internet::buildGatewayFields(Internet::ServiceName, QStringLiteral("kpSearch"),
                                                            Internet::searchArgument(title));
    QCOMPARE(fields.size(), 3);
    QCOMPARE(Internet::formBody(fields), body);
    // The gateway's way back: the argument array as typed.
    const QByteArray params = body.mid(body.indexOf("params=") + 7);
    QCOMPARE(Internet::decodeParams(params), QLatin1Char('[') + Internet::searchArgument(title) + QLatin1Char(']'));
}

void TestInternet::fieldsOfEachMethod()
{
    QCOMPARE(Internet::buildGatewayFields("KVRService", "kpGetMovie", Internet::movieArgument(326)),
             QStringList({ "service=KVRService", "method=kpGetMovie", "params=%5B326%5D" }));
    QCOMPARE(Internet::buildGatewayFields("KVRService", "kpGetPosters", Internet::postersArgument("326")),
             QStringList({ "service=KVRService", "method=kpGetPosters", "params=%5B%22326%22%5D" }));
    // The form rule leaves the part before "=" alone and never touches what the first layer kept.
    QCOMPARE(Internet::formBody({ "a b=c d", "x=[y]*#<>" }), QByteArray("a b=c%20d&x=%5By%5D%2A%23%3C%3E"));
}

void TestInternet::gatewayUrl_data()
{
    QTest::addColumn<QString>("base");
    QTest::addColumn<QString>("endpoint");
    const QString path = Internet::GatewayPath;
    QTest::newRow("default") << Internet::DefaultGatewayBase << "http://127.0.0.1:8150" + path;
    QTest::newRow("trailing slash") << "https://gw.example.org/"
                                    << "https://gw.example.org" + path;
    QTest::newRow("prefix kept") << "http://h:81/base"
                                 << "http://h:81/base" + path;
    QTest::newRow("file") << "file:///tmp" << QString();
    QTest::newRow("ftp") << "ftp://127.0.0.1" << QString();
    QTest::newRow("no scheme") << "127.0.0.1:8150" << QString();
    QTest::newRow("query") << "http://h/?a=1" << QString();
    QTest::newRow("empty") << "" << QString();
}

void TestInternet::gatewayUrl()
{
    QFETCH(QString, base);
    QFETCH(QString, endpoint);
    const QUrl url = Internet::gatewayUrl(base);
    QCOMPARE(url.isValid() ? url.toString() : QString(), endpoint);
}

void TestInternet::gatewaySetting()
{
    QTemporaryDir dir;
    AppSettings settings(dir.filePath("s.ini"));
    QCOMPARE(settings.gatewayAddress(), QStringLiteral("http://127.0.0.1:8150"));
    QVERIFY(settings.setGatewayAddress("https://gw.example.org:8443"));
    QCOMPARE(settings.gatewayAddress(), QStringLiteral("https://gw.example.org:8443"));
    QVERIFY(!settings.setGatewayAddress("file:///etc"));
    QCOMPARE(settings.gatewayAddress(), QStringLiteral("https://gw.example.org:8443"));
    // A value written by hand that is not http reads as the default.
    settings.settings().setValue(AppSettings::RegRoot + "/Gateway", "ftp://x");
    QCOMPARE(settings.gatewayAddress(), QStringLiteral("http://127.0.0.1:8150"));
}

// --- gateway calls on the wire ---------------------------------------------------------------------

void TestInternet::cyrillicSearchOnTheWire()
{
    LocalHttpServer server;
    QVERIFY(server.isListening());
    server.setHandler(
        [](const LocalHttpServer::Request&) { return LocalHttpServer::answer(200, R"({"success":true,"list":[]})"); });
    GatewayClient client(&m_network);
    client.setBaseAddress(server.base());
    const GatewayReply reply = runCall(client.search(QStringLiteral("Матрица"), this));
    QCOMPARE(reply.status, Status::Success);
    QCOMPARE(server.requests.size(), 1);
    const LocalHttpServer::Request& request = server.requests.first();
    const QByteArray body = "service=KVRService&method=kpSearch&params="
                            "%255B%2522%25CC%25E0%25F2%25F0%25E8%25F6%25E0%2522%255D";
    QCOMPARE(request.body, body);
    QVERIFY(request.raw.endsWith("\r\n\r\n" + body));
    QCOMPARE(request.method, QByteArray("POST"));
    QCOMPARE(request.path, QByteArray("/soft/Diskarium/flash2php/gateway.php"));
    QCOMPARE(request.headers.value("content-type"), QByteArray("application/x-www-form-urlencoded"));
    QCOMPARE(request.headers.value("content-length"), QByteArray::number(body.size()));
    QVERIFY(!request.headers.contains("cookie"));
    QVERIFY(!request.headers.contains("authorization"));
}

void TestInternet::replies_data()
{
    QTest::addColumn<QString>("method");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("status");
    QTest::addColumn<int>("errorNumber");
    QTest::addColumn<QString>("title");

    const QByteArray search = cp1251(QStringLiteral(
        R"({"success":true,"list":[{"id":301,"title":"Матрица","origTitle":"The Matrix","year":1999}]})"));
    QTest::newRow("cp1251 bytes") << "kpSearch" << search << int(Status::Success) << 0 << "Матрица";
    QTest::newRow("\\u escapes") << "kpSearch"
                                 << QByteArray(R"({"success":true,"list":[{"id":301,"title":"\u041c\u0430\u0442)"
                                               R"(\u0440\u0438\u0446\u0430","year":1999}]})")
                                 << int(Status::Success) << 0 << "Матрица";
    QTest::newRow("movie") << "kpGetMovie" << cp1251(QStringLiteral(R"({"success":true,"movie":{"title":"Сталкер"}})"))
                           << int(Status::Success) << 0 << "Сталкер";
    QTest::newRow("errno 13") << "kpSearch" << QByteArray(R"({"success":false,"errno":13})")
                              << int(Status::GatewayError) << 13 << "";
    QTest::newRow("errno 5") << "kpSearch" << QByteArray(R"({"success":false,"errno":5})") << int(Status::GatewayError)
                             << 5 << "";
    QTest::newRow("errno as text") << "kpSearch" << QByteArray(R"({"success":false,"errno":"2"})")
                                   << int(Status::GatewayError) << 2 << "";
    QTest::newRow("no errno") << "kpSearch" << QByteArray(R"({"success":false})") << int(Status::Failed) << 0 << "";
    QTest::newRow("no success") << "kpSearch" << QByteArray(R"({"list":[]})") << int(Status::Failed) << 0 << "";
    QTest::newRow("HTML page with 200") << "kpSearch" << QByteArray("<html><body>Welcome</body></html>")
                                        << int(Status::Failed) << 0 << "";
    QTest::newRow("an array, not an object") << "kpSearch" << QByteArray("[1,2]") << int(Status::Failed) << 0 << "";
    QTest::newRow("success without its list")
        << "kpSearch" << QByteArray(R"({"success":true,"movie":{}})") << int(Status::Failed) << 0 << "";
    QTest::newRow("success without its movie")
        << "kpGetMovie" << QByteArray(R"({"success":true,"list":[]})") << int(Status::Failed) << 0 << "";
}

void TestInternet::replies()
{
    QFETCH(QString, method);
    QFETCH(QByteArray, body);
    QFETCH(int, status);
    QFETCH(int, errorNumber);
    QFETCH(QString, title);
    LocalHttpServer server;
    // The reply claims UTF-8; the client reads cp1251 whatever it claims.
    server.setHandler([body](const LocalHttpServer::Request&) {
        return LocalHttpServer::answer(200, body, "application/json; charset=utf-8");
    });
    GatewayClient client(&m_network);
    client.setBaseAddress(server.base());
    const GatewayReply reply = runCall(client.call(method, "1", this));
    QCOMPARE(int(reply.status), status);
    if (reply.status == Status::GatewayError)
        QCOMPARE(reply.errorNumber, errorNumber);
    if (reply.status == Status::Failed)
        QVERIFY(!reply.failure.isEmpty());
    if (!title.isEmpty()) {
        const QJsonObject item = method == "kpGetMovie" ? reply.movie : reply.list.first().toObject();
        QCOMPARE(item.value("title").toString(), title);
    }
}

void TestInternet::badStatuses_data()
{
    QTest::addColumn<QByteArray>("response");
    const QByteArray good = R"({"success":true,"list":[]})";
    QTest::newRow("500") << LocalHttpServer::answer(500, good).bytes;
    QTest::newRow("404") << LocalHttpServer::answer(404, good).bytes;
    QTest::newRow("redirect not followed")
        << LocalHttpServer::answer(302, good, "application/json", true, "Location: /elsewhere\r\n").bytes;
}

void TestInternet::badStatuses()
{
    QFETCH(QByteArray, response);
    LocalHttpServer server;
    server.setHandler([response](const LocalHttpServer::Request&) {
        return LocalHttpServer::Reply { response, true };
    });
    GatewayClient client(&m_network);
    client.setBaseAddress(server.base());
    const GatewayReply reply = runCall(client.search("x", this));
    QCOMPARE(reply.status, Status::Failed);
    QTest::qWait(50);
    QCOMPARE(server.requests.size(), 1);
}

void TestInternet::errorTable_data()
{
    QTest::addColumn<int>("number");
    QTest::addColumn<bool>("shown");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<bool>("error");
    QTest::newRow("0") << 0 << true << "Неизвестная ошибка."
                       << "Ошибка!" << true;
    QTest::newRow("1") << 1 << true << "Не удалось соединиться с сайтом www.kinopoisk.ru!"
                       << "Ошибка!" << true;
    QTest::newRow("2") << 2 << true << "Ошибка парсинга."
                       << "Внимание!" << false;
    QTest::newRow("13") << 13 << true << "Версия программы устарела. Необходимо обновление."
                        << "Внимание!" << false;
    QTest::newRow("5") << 5 << false << ""
                       << "" << true;
    QTest::newRow("-1") << -1 << false << ""
                        << "" << true;
}

void TestInternet::errorTable()
{
    QFETCH(int, number);
    QFETCH(bool, shown);
    QFETCH(QString, text);
    QFETCH(QString, caption);
    QFETCH(bool, error);
    const Internet::GatewayErrorMessage message = Internet::gatewayErrorMessage(number);
    QCOMPARE(message.shown, shown);
    QCOMPARE(message.text, text);
    QCOMPARE(message.caption, caption);
    if (shown)
        QCOMPARE(message.icon == Internet::GatewayErrorMessage::Icon::Error, error);
}

void TestInternet::memberReaders()
{
    const QJsonObject o
        = QJsonDocument::fromJson(R"({"n":7,"f":8.5,"t":"12","bad":"x","ft":"8.1","comma":"8,1","big":1e300,"o":{}})")
              .object();
    bool ok = false;
    QCOMPARE(Internet::integerOf(o.value("n"), &ok), 7);
    QVERIFY(ok);
    QCOMPARE(Internet::integerOf(o.value("t"), &ok), 12);
    QVERIFY(ok);
    QCOMPARE(Internet::integerOf(o.value("absent"), &ok), 0);
    QVERIFY(ok);
    Internet::integerOf(o.value("f"), &ok);
    QVERIFY(!ok);
    Internet::integerOf(o.value("bad"), &ok);
    QVERIFY(!ok);
    Internet::integerOf(o.value("big"), &ok);
    QVERIFY(!ok);
    QCOMPARE(Internet::numberOf(o.value("f"), &ok), 8.5);
    QCOMPARE(Internet::numberOf(o.value("ft"), &ok), 8.1);
    QVERIFY(ok);
    Internet::numberOf(o.value("comma"), &ok);
    QVERIFY(!ok);
    Internet::numberOf(o.value("o"), &ok);
    QVERIFY(!ok);
    QCOMPARE(Internet::textOf(o.value("n")), QStringLiteral("7"));
    QCOMPARE(Internet::textOf(o.value("f")), QStringLiteral("8.5"));
    QCOMPARE(Internet::textOf(o.value("absent")), QString());
}

void TestInternet::systemText()
{
    QCOMPARE(Internet::toSystemText(QStringLiteral("Амели — Amélie ✓")), QStringLiteral("Амели — Am?lie ?"));
}

void TestInternet::cleanWebText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("cleaned");
    QTest::newRow("escaped nbsp between words") << "Tom&nbsp;&amp;&nbsp;Jerry"
                                                << "Tom & Jerry";
    QTest::newRow("151 is the cp1251 em dash") << "a&#151;b" << QString::fromUtf16(u"a\u2014b");
    QTest::newRow("171 is the opening guillemet") << "&#171;x&#187;" << QString::fromUtf16(u"\u00ABx\u00BB");
    QTest::newRow("low byte of 256+65") << "&#321;"
                                        << "A";
    QTest::newRow("256 has byte 0 and stays") << "&#256;"
                                              << "&#256;";
    QTest::newRow("letters stay") << "&#abc;"
                                  << "&#abc;";
    QTest::newRow("empty number stays") << "&#;"
                                        << "&#;";
    QTest::newRow("br with blank") << "a<br />b"
                                   << "a\rb";
    QTest::newRow("double br is one return") << "a<br><br>b<br>c<br/>d"
                                             << "a\rb\rc\rd";
    QTest::newRow("no semicolon: references end, table still applies") << "&#151<br>&#65"
                                                                       << "&#151\r&#65";
    QTest::newRow("a reference stops at the first semicolon after a later &#") << "&#65;&#66"
                                                                               << "A&#66";
    QTest::newRow("inserted ampersand starts a new reference") << "&#38;#65;"
                                                               << "A";
    QTest::newRow("escaped entity stays literal") << "&amp;nbsp;"
                                                  << "&nbsp;";
    QTest::newRow("named entities") << "&laquo;&hellip;&raquo; &mdash; &ordm;<nobr>x</nobr>"
                                    << QString::fromUtf16(u"\"...\" - \u00B0x");
    QTest::newRow("case-sensitive") << "&NBSP;<BR>"
                                    << "&NBSP;<BR>";
}

void TestInternet::cleanWebText()
{
    QFETCH(QString, text);
    QFETCH(QString, cleaned);
    QCOMPARE(Internet::cleanWebText(text), cleaned);
}

// --- time-outs, cancelling, schemes, limits ----------------------------------------------------------

void TestInternet::gatewayTimesOut()
{
    LocalHttpServer server;
    server.setHandler([](const LocalHttpServer::Request&) { return LocalHttpServer::silence(); });
    GatewayClient client(&m_network);
    client.setBaseAddress(server.base());
    client.setLimits({ ShortTimeoutMs, Internet::DefaultMaxBytes });
    const GatewayReply reply = runCall(client.search("x", this));
    QCOMPARE(reply.status, Status::Failed);
    QVERIFY2(reply.failure.contains("не отвечает"), qPrintable(reply.failure));
    QCOMPARE(server.requests.size(), 1);
}

void TestInternet::gatewayCancelled()
{
    LocalHttpServer server;
    server.setHandler([](const LocalHttpServer::Request&) { return LocalHttpServer::silence(); });
    GatewayClient client(&m_network);
    client.setBaseAddress(server.base());
    GatewayCall* call = client.search("x", this);
    QSignalSpy finished(call, &GatewayCall::finished);
    QTRY_COMPARE(server.requests.size(), 1);
    QVERIFY(call->isRunning());
    call->abort();
    QCOMPARE(finished.size(), 1);
    QCOMPARE(call->result().status, Status::Cancelled);
    // Nothing more comes after the end, not even the time-out.
    QTest::qWait(100);
    QCOMPARE(finished.size(), 1);
}

void TestInternet::gatewayRefusesOtherSchemes()
{
    GatewayClient client(&m_network);
    client.setBaseAddress("file:///etc");
    QVERIFY(!client.endpoint().isValid());
    const GatewayReply reply = runCall(client.search("x", this));
    QCOMPARE(reply.status, Status::Failed);
    // Made directly with a file address, the call still refuses it.
    const GatewayReply direct = runCall(
        new GatewayCall(&m_network, QUrl("file:///etc/hostname"), "kpSearch", "1", NetworkTransfer::Limits(), this));
    QCOMPARE(direct.status, Status::Failed);
}

void TestInternet::gatewayReplyLimit()
{
    LocalHttpServer server;
    const QByteArray body = R"({"success":true,"list":[")" + QByteArray(5000, 'x') + R"("]})";
    server.setHandler([body](const LocalHttpServer::Request&) { return LocalHttpServer::answer(200, body); });
    GatewayClient client(&m_network);
    client.setBaseAddress(server.base());
    client.setLimits({ Internet::DefaultTimeoutMs, 1000 });
    QCOMPARE(runCall(client.search("x", this)).status, Status::Failed);
    client.setLimits({ Internet::DefaultTimeoutMs, 10000 });
    QCOMPARE(runCall(client.search("x", this)).status, Status::Success);
}

// --- remote size and downloads -------------------------------------------------------------------------

void TestInternet::remoteFileSize_data()
{
    QTest::addColumn<QByteArray>("response");
    QTest::addColumn<qint64>("size");
    QTest::newRow("announced") << LocalHttpServer::answer(200, QByteArray(12345, 'x'), "image/jpeg").bytes
                               << qint64(12345);
    QTest::newRow("no Content-Length") << LocalHttpServer::answer(200, QByteArray(100, 'x'), "image/jpeg", false).bytes
                                       << qint64(-1);
    QTest::newRow("not a number") << QByteArray("HTTP/1.1 200 OK\r\nContent-Length: abc\r\nConnection: close\r\n\r\n")
                                  << qint64(-1);
    QTest::newRow("error page still has a size")
        << LocalHttpServer::answer(404, QByteArray(77, 'x'), "text/html").bytes << qint64(77);
}

void TestInternet::remoteFileSize()
{
    QFETCH(QByteArray, response);
    QFETCH(qint64, size);
    LocalHttpServer server;
    server.setHandler([response](const LocalHttpServer::Request&) {
        return LocalHttpServer::Reply { response, true };
    });
    RemoteFileSize query(&m_network, server.url("/poster.jpg"));
    QSignalSpy finished(&query, &RemoteFileSize::finished);
    QVERIFY(finished.wait(WaitMs));
    QCOMPARE(finished.size(), 1);
    QCOMPARE(finished.first().first().toLongLong(), size);
    QCOMPARE(server.requests.first().method, QByteArray("GET"));
}

void TestInternet::download()
{
    LocalHttpServer server;
    const QByteArray picture = TestSupport::noise(300000, 7);
    server.setHandler(
        [picture](const LocalHttpServer::Request&) { return LocalHttpServer::answer(200, picture, "image/jpeg"); });
    QTemporaryDir dir;
    const QString path = dir.filePath("poster.jpg");
    QList<int> progress;
    const FileDownload::Result result = runDownload(
        new FileDownload(&m_network, server.url("/p.jpg"), path, picture.size(), NetworkTransfer::Limits(), this),
        &progress);
    QVERIFY2(result.ok(), qPrintable(result.error));
    QCOMPARE(TestSupport::readFile(path), picture);
    QVERIFY(!progress.isEmpty());
    QCOMPARE(progress.last(), 100);
    QVERIFY(std::is_sorted(progress.begin(), progress.end()));
    // The program names itself as agent.
    QCOMPARE(server.requests.first().headers.value("user-agent"),
             QFileInfo(QCoreApplication::applicationFilePath()).fileName().toUtf8());
}

void TestInternet::downloadProgressWithUnknownSize()
{
    LocalHttpServer server;
    const QByteArray data = TestSupport::noise(50000, 3);
    server.setHandler(
        [data](const LocalHttpServer::Request&) { return LocalHttpServer::answer(200, data, "image/jpeg", false); });
    // GetRemoteFileSize gives -1 without a Content-Length; that total keeps the progress at 0.
    RemoteFileSize query(&m_network, server.url("/p.jpg"));
    QSignalSpy sized(&query, &RemoteFileSize::finished);
    QVERIFY(sized.wait(WaitMs));
    const qint64 total = sized.first().first().toLongLong();
    QCOMPARE(total, qint64(-1));
    QTemporaryDir dir;
    QList<int> progress;
    const FileDownload::Result result
        = runDownload(new FileDownload(&m_network, server.url("/p.jpg"), dir.filePath("p.jpg"), total,
                                       NetworkTransfer::Limits(), this),
                      &progress);
    QVERIFY(result.ok());
    QVERIFY(!progress.isEmpty());
    QVERIFY(std::all_of(progress.begin(), progress.end(), [](int p) { return p == 0; }));
    QCOMPARE(TestSupport::readFile(dir.filePath("p.jpg")), data);
}

void TestInternet::downloadEmptyResource()
{
    LocalHttpServer server;
    server.setHandler([](const LocalHttpServer::Request&) { return LocalHttpServer::answer(200, QByteArray()); });
    QTemporaryDir dir;
    const QString path = dir.filePath("empty.jpg");
    const FileDownload::Result result
        = runDownload(new FileDownload(&m_network, server.url("/e"), path, 0, NetworkTransfer::Limits(), this));
    QVERIFY(result.ok());
    QVERIFY(QFileInfo::exists(path));
    QCOMPARE(QFileInfo(path).size(), 0);
}

void TestInternet::downloadRefused_data()
{
    QTest::addColumn<QString>("address");
    QTest::newRow("file") << "file:///etc/hostname";
    QTest::newRow("ftp") << "ftp://127.0.0.1/poster.jpg";
    QTest::newRow("data") << "data:image/jpeg;base64,/9j/";
    QTest::newRow("relative") << "poster.jpg";
    QTest::newRow("nothing listens") << "http://127.0.0.1:1/poster.jpg";
}

void TestInternet::downloadRefused()
{
    QFETCH(QString, address);
    QTemporaryDir dir;
    const QString path = dir.filePath("p.jpg");
    const FileDownload::Result result
        = runDownload(new FileDownload(&m_network, QUrl(address), path, 100, NetworkTransfer::Limits(), this));
    QCOMPARE(result.status, DownloadStatus::CannotOpen);
    QVERIFY(!QFileInfo::exists(path));
    RemoteFileSize query(&m_network, QUrl(address));
    QSignalSpy sized(&query, &RemoteFileSize::finished);
    QVERIFY(sized.wait(WaitMs));
    QCOMPARE(sized.first().first().toLongLong(), qint64(-1));
}

void TestInternet::downloadFollowsHttpRedirect()
{
    LocalHttpServer server;
    const QByteArray data = "JPEG";
    server.setHandler([data](const LocalHttpServer::Request& request) {
        if (request.path == "/to-file")
            return LocalHttpServer::answer(302, "", "", true, "Location: file:///etc/hostname\r\n");
        if (request.path == "/to-http")
            return LocalHttpServer::answer(302, "", "", true, "Location: /real.jpg\r\n");
        return LocalHttpServer::answer(200, data, "image/jpeg");
    });
    QTemporaryDir dir;
    const FileDownload::Result followed = runDownload(new FileDownload(
        &m_network, server.url("/to-http"), dir.filePath("a.jpg"), 4, NetworkTransfer::Limits(), this));
    QVERIFY(followed.ok());
    QCOMPARE(TestSupport::readFile(dir.filePath("a.jpg")), data);
    const FileDownload::Result refused = runDownload(new FileDownload(
        &m_network, server.url("/to-file"), dir.filePath("b.jpg"), 4, NetworkTransfer::Limits(), this));
    QVERIFY(!refused.ok());
    QVERIFY(!QFileInfo::exists(dir.filePath("b.jpg")));
}

void TestInternet::downloadTimesOutKeepingOldFile()
{
    LocalHttpServer server;
    // Headers and a first part, then silence.
    server.setHandler([](const LocalHttpServer::Request&) {
        return LocalHttpServer::Reply { "HTTP/1.1 200 OK\r\nContent-Length: 100000\r\n\r\n" + QByteArray(2000, 'x'),
                                        false };
    });
    QTemporaryDir dir;
    const QString path = dir.filePath("p.jpg");
    TestSupport::writeFile(path, "old poster");
    const FileDownload::Result result = runDownload(new FileDownload(
        &m_network, server.url("/p.jpg"), path, 100000, { ShortTimeoutMs, Internet::DefaultMaxBytes }, this));
    QCOMPARE(result.status, DownloadStatus::Failed);
    QVERIFY2(result.error.contains("не отвечает"), qPrintable(result.error));
    QCOMPARE(TestSupport::readFile(path), QByteArray("old poster"));
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList({ "p.jpg" }));
}

void TestInternet::downloadCancelled()
{
    LocalHttpServer server;
    server.setHandler([](const LocalHttpServer::Request&) { return LocalHttpServer::silence(); });
    QTemporaryDir dir;
    auto* download = new FileDownload(&m_network, server.url("/p.jpg"), dir.filePath("p.jpg"), 10,
                                      NetworkTransfer::Limits(), this);
    QSignalSpy finished(download, &FileDownload::finished);
    QTRY_COMPARE(server.requests.size(), 1);
    download->abort();
    QCOMPARE(finished.size(), 1);
    QCOMPARE(download->result().status, DownloadStatus::Cancelled);
    QVERIFY(!QFileInfo::exists(dir.filePath("p.jpg")));
}

void TestInternet::downloadSizeLimit()
{
    LocalHttpServer server;
    server.setHandler([](const LocalHttpServer::Request&) {
        return LocalHttpServer::answer(200, QByteArray(50000, 'x'), "image/jpeg");
    });
    QTemporaryDir dir;
    const FileDownload::Result result
        = runDownload(new FileDownload(&m_network, server.url("/big.jpg"), dir.filePath("big.jpg"), 50000,
                                       { Internet::DefaultTimeoutMs, 10000 }, this));
    QCOMPARE(result.status, DownloadStatus::Failed);
    QVERIFY(!QFileInfo::exists(dir.filePath("big.jpg")));
}

void TestInternet::downloadIntoMissingFolder()
{
    LocalHttpServer server;
    server.setHandler([](const LocalHttpServer::Request&) { return LocalHttpServer::answer(200, "data"); });
    QTemporaryDir dir;
    const FileDownload::Result result = runDownload(new FileDownload(
        &m_network, server.url("/p.jpg"), dir.filePath("missing/p.jpg"), 4, NetworkTransfer::Limits(), this));
    QCOMPARE(result.status, DownloadStatus::WriteFailed);
    QVERIFY(!result.error.isEmpty());
}

void TestInternet::percentOf_data()
{
    QTest::addColumn<qint64>("received");
    QTest::addColumn<qint64>("total");
    QTest::addColumn<int>("percent");
    QTest::newRow("half") << qint64(512) << qint64(1024) << 50;
    QTest::newRow("whole numbers") << qint64(999) << qint64(1000) << 99;
    QTest::newRow("unknown size") << qint64(5000000) << qint64(-1) << 0;
    QTest::newRow("zero total") << qint64(10) << qint64(0) << 0;
    QTest::newRow("size too small") << qint64(300) << qint64(100) << 300;
}

void TestInternet::percentOf()
{
    QFETCH(qint64, received);
    QFETCH(qint64, total);
    QFETCH(int, percent);
    QCOMPARE(FileDownload::percentOf(received, total), percent);
}

QTEST_GUILESS_MAIN(TestInternet)
#include "TestInternet.moc"
