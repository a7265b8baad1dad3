// The program's gateway client against the project's own gateway, run in-process over a local fake
// of each public movie database: the search, the film and its posters travel the whole way, and the
// film fills a movie record of a real catalogue as the movie editor fills it.

#include "BaseDataModule.h"
#include "Dataset.h"
#include "GatewayClient.h"
#include "GatewayTestSupport.h"
#include "MovieRecord.h"
#include "TestSupport.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace GatewayTest;

class TestClientAndGateway : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void searchFetchFillAndPosters_data();
    void searchFetchFillAndPosters();

private:
    Internet::GatewayReply run(GatewayCall* call);
};

Q_DECLARE_METATYPE(Internet::GatewayReply)

void TestClientAndGateway::initTestCase()
{
    qRegisterMetaType<Internet::GatewayReply>();
}

Internet::GatewayReply TestClientAndGateway::run(GatewayCall* call)
{
    QSignalSpy finished(call, &GatewayCall::finished);
    if (finished.isEmpty() && !finished.wait(10000))
        qWarning("the call did not finish");
    return call->result();
}

void TestClientAndGateway::searchFetchFillAndPosters_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<QStringList>("paths"); // search, film, posters, and what else the source asks
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<qint64>("id");
    QTest::newRow("kinopoisk.dev") << "kinopoiskdev"
                                   << QStringList { "/v1.4/movie/search", "/v1.4/movie/301", "/v1.4/image",
                                                    "/v1.4/movie/awards" }
                                   << QStringList { "kinopoiskdev/search.json", "kinopoiskdev/movie-301.json",
                                                    "kinopoiskdev/images-301.json", "kinopoiskdev/awards-301.json" }
                                   << qint64(301);
    QTest::newRow("TMDb") << "tmdb"
                          << QStringList { "/3/search/movie", "/3/movie/603", "/3/movie/603/images",
                                           "/3/configuration/countries" }
                          << QStringList { "tmdb/search.json", "tmdb/movie-603.json", "tmdb/images-603.json",
                                           "tmdb/countries-ru.json" }
                          << qint64(603);
}

void TestClientAndGateway::searchFetchFillAndPosters()
{
    QFETCH(QString, source);
    QFETCH(QStringList, paths);
    QFETCH(QStringList, files);
    QFETCH(qint64, id);
    FakeMovieApi api;
    for (int i = 0; i < paths.size(); ++i)
        api.serve(paths[i], replyFile(files[i]));
    QTemporaryDir dir;
    GatewayUnderTest gateway(dir.path(), configFor(source, api.baseUrl()));
    QNetworkAccessManager network;
    GatewayClient client(&network);
    client.setBaseAddress(QStringLiteral("http://127.0.0.1:%1").arg(gateway.port));

    const Internet::GatewayReply found = run(client.search(QStringLiteral("Матрица"), this));
    QCOMPARE(found.status, Internet::GatewayReply::Status::Success);
    QVERIFY(!found.list.isEmpty());
    qint64 first = 0;
    QVERIFY(MovieRecord::resultId(found.list.first().toObject(), &first));
    QCOMPARE(first, id);
    QVERIFY(MovieRecord::resultCaption(found.list.first().toObject()).contains(QStringLiteral("Матрица")));
    // The gateway read the Cyrillic title the client sent.
    QVERIFY(api.count(paths[0]) == 1);

    const Internet::GatewayReply film = run(client.getMovie(first, this));
    QCOMPARE(film.status, Internet::GatewayReply::Status::Success);
    const QString file = TestSupport::createCatalogue(dir.path());
    const qint64 disk = TestSupport::addDisk(file, 1, "Фильмы");
    const qint64 item = TestSupport::addContent(file, disk, "Матрица");
    BaseDataModule data;
    QString error;
    QVERIFY2(data.openDatabase(file, &error), qPrintable(error));
    QVERIFY(data.conTable()->locate("Key", item));
    bool isNew = false;
    QVERIFY(MovieRecord::beginEdit(data.movieTable(), item, &isNew));
    const MovieRecord::FillResult fill = MovieRecord::fillFromReply(data.movieTable(), film.movie);
    QVERIFY2(fill.ok, qPrintable(fill.member));
    QVERIFY(MovieRecord::finishEdit(data.movieTable(), MovieRecord::isFormEmpty(data.movieTable())));
    QCOMPARE(TestSupport::querySql(file, "SELECT Title FROM Кино WHERE ConKey = ?", { item }).toString(),
             QStringLiteral("Матрица"));
    QCOMPARE(TestSupport::querySql(file, "SELECT Year FROM Кино WHERE ConKey = ?", { item }).toString(),
             QStringLiteral("1999"));
    QVERIFY(!TestSupport::querySql(file, "SELECT WorldPremiere FROM Кино WHERE ConKey = ?", { item }).isNull());
    QVERIFY(!TestSupport::querySql(file, "SELECT Director FROM Кино WHERE ConKey = ?", { item }).toString().isEmpty());

    const Internet::GatewayReply posters = run(client.getPosters(QString::number(first), this));
    QCOMPARE(posters.status, Internet::GatewayReply::Status::Success);
    QVERIFY(!posters.list.isEmpty());
    for (const QJsonValue& poster : posters.list) {
        const QJsonObject p = poster.toObject();
        QVERIFY(Internet::isFetchable(QUrl(Internet::textOf(p.value("url")))));
        QVERIFY(Internet::isFetchable(QUrl(Internet::textOf(p.value("previewURL")))));
    }
}

QTEST_GUILESS_MAIN(TestClientAndGateway)
#include "TestClientAndGateway.moc"
