// The program starting its companion gateway: a search through the program's own client to the
// gateway's address with nobody listening starts the gateway program built by the project (reading
// its default configuration file, pointed at a local fake of TMDb) and succeeds; an address of
// another gateway starts nothing; a missing executable leaves the call refused as before.

#include "GatewayClient.h"
#include "GatewayPaths.h"
#include "GatewayTestSupport.h"
#include "LocalGateway.h"
#include "TestSupport.h"

#include <QDir>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace GatewayTest;

Q_DECLARE_METATYPE(Internet::GatewayReply)

class TestLocalGateway : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void servesOnlyItsOwnAddress_data();
    void servesOnlyItsOwnAddress();
    void refusedSearchStartsTheGateway();
    void otherAddressStartsNothing();
    void missingProgramLeavesTheCallRefused();
    void configFileIsTheGatewaysDefault();

private:
    Internet::GatewayReply run(GatewayCall* call);
    QString address(quint16 port) const { return QStringLiteral("http://127.0.0.1:%1").arg(port); }

    QTemporaryDir m_home;
};

void TestLocalGateway::initTestCase()
{
    qRegisterMetaType<Internet::GatewayReply>();
    QVERIFY(m_home.isValid());
    // The gateway started by the client inherits these: its default files land in the test's folder.
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_home.filePath("config")));
    qputenv("XDG_CACHE_HOME", QFile::encodeName(m_home.filePath("cache")));
}

Internet::GatewayReply TestLocalGateway::run(GatewayCall* call)
{
    QSignalSpy finished(call, &GatewayCall::finished);
    if (finished.isEmpty() && !finished.wait(20000))
        qWarning("the call did not finish");
    return call->result();
}

void TestLocalGateway::servesOnlyItsOwnAddress_data()
{
    QTest::addColumn<QString>("own");
    QTest::addColumn<QString>("called");
    QTest::addColumn<bool>("serves");
    const QString def = Internet::DefaultGatewayBase;
    QTest::newRow("default") << def << def << true;
    QTest::newRow("default, trailing slash") << def << def + "/" << true;
    QTest::newRow("other port") << def << "http://127.0.0.1:8151" << false;
    QTest::newRow("other host") << def << "http://192.0.2.7:8150" << false;
    QTest::newRow("https") << def << "https://127.0.0.1:8150" << false;
    QTest::newRow("own address not local") << "http://192.0.2.7:8150"
                                           << "http://192.0.2.7:8150" << false;
    QTest::newRow("localhost") << "http://localhost:8150"
                               << "http://localhost:8150" << true;
}

void TestLocalGateway::servesOnlyItsOwnAddress()
{
    QFETCH(QString, own);
    QFETCH(QString, called);
    QFETCH(bool, serves);
    LocalGateway local;
    local.setBaseAddress(own);
    QCOMPARE(local.serves(Internet::gatewayUrl(called)), serves);
}

void TestLocalGateway::refusedSearchStartsTheGateway()
{
    FakeMovieApi api;
    api.serve("/3/search/movie", replyFile("tmdb/search.json"));
    api.serve("/3/configuration/countries", replyFile("tmdb/countries-ru.json"));
    const QString configPath = GatewayPaths::defaultConfigFile();
    QVERIFY(configPath.startsWith(m_home.path()));
    QVERIFY(QDir().mkpath(QFileInfo(configPath).path()));
    TestSupport::writeFile(configPath, configFor("tmdb", api.baseUrl()));
    QVERIFY(QFile::setPermissions(configPath, QFile::ReadOwner | QFile::WriteOwner));

    const quint16 port = closedPort();
    QNetworkAccessManager network;
    GatewayClient client(&network);
    client.setBaseAddress(address(port));
    client.localGateway()->setBaseAddress(address(port));
    client.localGateway()->setProgram(QStringLiteral(DISKARIUM_GATEWAY_PROGRAM));
    QVERIFY(!client.localGateway()->isRunning());

    const Internet::GatewayReply found = run(client.search(QStringLiteral("Матрица"), this));
    QVERIFY2(found.status == Internet::GatewayReply::Status::Success, qPrintable(found.failure));
    QCOMPARE(found.list.at(0).toObject().value("title").toString(), QStringLiteral("Матрица"));
    QVERIFY(client.localGateway()->isRunning());
    QCOMPARE(api.count("/3/search/movie"), 1);

    // The next call finds the gateway already there.
    const Internet::GatewayReply again = run(client.search(QStringLiteral("Матрица"), this));
    QCOMPARE(again.status, Internet::GatewayReply::Status::Success);

    // Anyone asking the port now finds it open.
    bool listening = false;
    bool answered = false;
    client.localGateway()->probe([&](bool open) {
        listening = open;
        answered = true;
    });
    QTRY_VERIFY(answered);
    QVERIFY(listening);
}

void TestLocalGateway::otherAddressStartsNothing()
{
    const quint16 port = closedPort();
    QNetworkAccessManager network;
    GatewayClient client(&network);
    client.setBaseAddress(address(port));
    client.localGateway()->setProgram(QStringLiteral(DISKARIUM_GATEWAY_PROGRAM));
    QSignalSpy ready(client.localGateway(), &LocalGateway::ready);

    const Internet::GatewayReply reply = run(client.search(QStringLiteral("Матрица"), this));
    QCOMPARE(reply.status, Internet::GatewayReply::Status::Failed);
    QVERIFY(!client.localGateway()->isRunning());
    QCOMPARE(ready.count(), 0);
}

void TestLocalGateway::missingProgramLeavesTheCallRefused()
{
    const quint16 port = closedPort();
    QNetworkAccessManager network;
    GatewayClient plain(&network);
    plain.setBaseAddress(address(port));
    const Internet::GatewayReply refused = run(plain.search(QStringLiteral("Матрица"), this));
    QCOMPARE(refused.status, Internet::GatewayReply::Status::Failed);

    GatewayClient client(&network);
    client.setBaseAddress(address(port));
    client.localGateway()->setBaseAddress(address(port));
    client.localGateway()->setProgram(m_home.filePath("no-such-folder/diskarium-gateway"));
    QSignalSpy ready(client.localGateway(), &LocalGateway::ready);
    const Internet::GatewayReply reply = run(client.search(QStringLiteral("Матрица"), this));
    QCOMPARE(reply.status, Internet::GatewayReply::Status::Failed);
    QCOMPARE(reply.failure, refused.failure);
    QCOMPARE(ready.count(), 1);
    QCOMPARE(ready.at(0).at(0).toBool(), false);
    QVERIFY(!client.localGateway()->isRunning());
}

void TestLocalGateway::configFileIsTheGatewaysDefault()
{
    QCOMPARE(GatewayConfig::defaultPath(), GatewayPaths::defaultConfigFile());
    QCOMPARE(GatewayPaths::defaultConfigFile(), m_home.filePath("config/Orbelt/diskarium-gateway.ini"));
}

QTEST_GUILESS_MAIN(TestLocalGateway)
#include "TestLocalGateway.moc"
