// How the replies of kinopoisk.dev and TMDb (files written after each API's documentation, see
// tests/data/README) become the gateway's search lists, movie objects and poster lists: every member of
// the movie object, the fallbacks, what is left out, and replies of the wrong shape.

#include "GatewayTestSupport.h"
#include "KinopoiskDevMapping.h"
#include "TmdbMapping.h"

#include <QJsonDocument>
#include <QTest>

using namespace GatewayTest;

namespace {

QJsonObject object(const QString& file)
{
    return QJsonDocument::fromJson(replyFile(file)).object();
}

QJsonArray array(const QString& file)
{
    return QJsonDocument::fromJson(replyFile(file)).array();
}

// The members of the movie object the client reads.
const QStringList movieMembers { "title",    "origTitle",   "year",     "premiereWorld", "premiereRus",
                                 "genre",    "country",     "MPAA",     "rating",        "IMDBRating",
                                 "tagline",  "description", "duration", "actors",        "director",
                                 "producer", "scenario",    "music",    "oscars" };

QJsonObject poster(int width, int height, const QString& preview, const QString& url)
{
    return { { "width", QString::number(width) },
             { "height", QString::number(height) },
             { "size", "0" },
             { "previewURL", preview },
             { "url", url } };
}

QJsonObject item(qint64 id, const QString& title, const QString& origTitle, int year)
{
    return { { "id", id }, { "title", title }, { "origTitle", origTitle }, { "year", year } };
}

} // namespace

class TestGatewayMapping : public QObject
{
    Q_OBJECT
private slots:
    void rulesCoverEveryMember();
    void kinopoiskSearch();
    void kinopoiskMovie();
    void kinopoiskMovieWithoutAwards();
    void kinopoiskPosters();
    void tmdbSearch();
    void tmdbMovie();
    void tmdbMovieWithoutRussianCountryNames();
    void tmdbPosters();
    void wrongShapesAreRefused();
    void castIsCut();
};

void TestGatewayMapping::rulesCoverEveryMember()
{
    QStringList kinopoisk;
    for (int i = 0; i < KinopoiskDevMapping::movieRuleCount; ++i)
        kinopoisk << QString::fromLatin1(KinopoiskDevMapping::movieRules[i].member);
    QStringList tmdb;
    for (int i = 0; i < TmdbMapping::movieRuleCount; ++i)
        tmdb << QString::fromLatin1(TmdbMapping::movieRules[i].member);
    QCOMPARE(kinopoisk, movieMembers);
    QCOMPARE(tmdb, movieMembers);
}

void TestGatewayMapping::kinopoiskSearch()
{
    QJsonArray list;
    QVERIFY(KinopoiskDevMapping::searchList(object("kinopoiskdev/search.json"), &list));
    // The third film has no Russian title: its other title stands in, and is not repeated as original.
    const QJsonArray expected { item(301, "Матрица", "The Matrix", 1999),
                                item(298, "Матрица: Перезагрузка", "The Matrix Reloaded", 2003),
                                item(4490536, "Matrix Fan Edit", "", 0) };
    QCOMPARE(list, expected);
}

void TestGatewayMapping::kinopoiskMovie()
{
    QJsonObject movie;
    QVERIFY(KinopoiskDevMapping::movie(object("kinopoiskdev/movie-301.json"), object("kinopoiskdev/awards-301.json"),
                                       &movie));
    const QJsonObject expected {
        { "title", "Матрица" },
        { "origTitle", "The Matrix" },
        { "year", 1999 },
        { "premiereWorld", "24 марта 1999" },
        { "premiereRus", "14 октября 1999" },
        { "genre", "фантастика, боевик" },
        { "country", "США" },
        { "MPAA", "R" },
        { "rating", 8.498 },
        { "IMDBRating", 8.7 },
        { "tagline", "Добро пожаловать в реальный мир" },
        { "description",
          "Жизнь Томаса Андерсона разделена на две части: днём он — самый обычный офисный работник, "
          "получающий нагоняи от начальства, а ночью превращается в хакера по имени Нео." },
        { "duration", 136 },
        // A person without a Russian name keeps the English one; the cinematographer is no one's.
        { "actors", "Киану Ривз, Лоренс Фишбёрн, Кэрри-Энн Мосс, Хьюго Уивинг, Gloria Foster" },
        { "director", "Лана Вачовски, Лилли Вачовски" },
        { "producer", "Джоэл Сильвер" },
        { "scenario", "Лана Вачовски, Лилли Вачовски" },
        { "music", "Дон Дэвис" },
        { "oscars", "4" },
    };
    QCOMPARE(movie, expected);
}

void TestGatewayMapping::kinopoiskMovieWithoutAwards()
{
    QJsonObject movie;
    QVERIFY(KinopoiskDevMapping::movie(object("kinopoiskdev/movie-301.json"), QJsonObject(), &movie));
    QCOMPARE(movie.value("oscars").toString(), QStringLiteral("0"));
    QCOMPARE(movie.value("title").toString(), QStringLiteral("Матрица"));
}

void TestGatewayMapping::kinopoiskPosters()
{
    QJsonArray list;
    QVERIFY(KinopoiskDevMapping::posterList(object("kinopoiskdev/images-301.json"),
                                            KinopoiskDevMapping::defaultImageHosts(), &list));
    // The plain-http picture and the one on a foreign host are left out; the one without a preview
    // shows its full picture as the preview.
    const QString a
        = "https://avatars.mds.yandex.net/get-kinopoisk-image/1704946/e9008e2f-433f-43b0-b9b8-2ea8e3fb6c9b/";
    const QString b = "https://image.openmoviedb.com/kinopoisk-images/1629390/8ab9a119-dd74-44f0-baec-0629797483d7/";
    const QString c
        = "https://avatars.mds.yandex.net/get-kinopoisk-image/1599028/0b76b2a2-d1c7-4f04-a284-80ff7bb709a4/orig";
    const QJsonArray expected { poster(600, 885, a + "x1000", a + "orig"), poster(1000, 1500, b + "x1000", b + "orig"),
                                poster(750, 1100, c, c) };
    QCOMPARE(list, expected);
}

void TestGatewayMapping::tmdbSearch()
{
    QJsonArray list;
    QVERIFY(TmdbMapping::searchList(object("tmdb/search.json"), &list));
    const QJsonArray expected { item(603, "Матрица", "The Matrix", 1999),
                                item(604, "Матрица: Перезагрузка", "The Matrix Reloaded", 2003),
                                item(1207050, "Матрица времени", "", 0) };
    QCOMPARE(list, expected);
}

void TestGatewayMapping::tmdbMovie()
{
    QJsonObject movie;
    QVERIFY(TmdbMapping::movie(object("tmdb/movie-603.json"),
                               TmdbMapping::countryNames(array("tmdb/countries-ru.json")), &movie));
    const QJsonObject expected {
        { "title", "Матрица" },
        { "origTitle", "The Matrix" },
        { "year", 1999 },
        { "premiereWorld", "31 марта 1999" },
        // The theatrical release in Russia, not the later disc release.
        { "premiereRus", "14 октября 1999" },
        { "genre", "боевик, фантастика" },
        { "country", "Австралия, США" },
        { "MPAA", "R" },
        { "rating", 0 },
        { "IMDBRating", 0 },
        { "tagline", "Добро пожаловать в реальный мир." },
        { "description",
          "Жизнь Томаса Андерсона разделена на две части: днём он — самый обычный офисный работник, "
          "а ночью превращается в хакера по имени Нео." },
        { "duration", 136 },
        { "actors", "Keanu Reeves, Laurence Fishburne, Carrie-Anne Moss, Hugo Weaving" },
        { "director", "Lana Wachowski, Lilly Wachowski" },
        // The executive producer is not the producer.
        { "producer", "Joel Silver" },
        { "scenario", "Lana Wachowski, Lilly Wachowski" },
        { "music", "Don Davis" },
        { "oscars", "0" },
    };
    QCOMPARE(movie, expected);
}

void TestGatewayMapping::tmdbMovieWithoutRussianCountryNames()
{
    QJsonObject movie;
    QVERIFY(TmdbMapping::movie(object("tmdb/movie-603.json"), {}, &movie));
    QCOMPARE(movie.value("country").toString(), QStringLiteral("Australia, United States of America"));
}

void TestGatewayMapping::tmdbPosters()
{
    QJsonArray list;
    QVERIFY(TmdbMapping::posterList(object("tmdb/images-603.json"), &list));
    // Addresses are built on TMDb's picture host; a file path that is no plain file name is left out.
    const QString base = "https://image.tmdb.org/t/p/";
    const QJsonArray expected {
        poster(2000, 3000, base + "w185/pEoqbqtLc4CcwDUDqxmEDSWpWTZ.jpg",
               base + "original/pEoqbqtLc4CcwDUDqxmEDSWpWTZ.jpg"),
        poster(1000, 1500, base + "w185/dXNAPwY7VrqMAo51EKhhCJfaGb5.jpg",
               base + "original/dXNAPwY7VrqMAo51EKhhCJfaGb5.jpg"),
        poster(800, 1200, base + "w185/aOIuZAjPaRIE6CMzbazvcHuHXDc.jpg",
               base + "original/aOIuZAjPaRIE6CMzbazvcHuHXDc.jpg"),
    };
    QCOMPARE(list, expected);
}

void TestGatewayMapping::wrongShapesAreRefused()
{
    QJsonArray list;
    QJsonObject movie;
    const QJsonObject message = object("kinopoiskdev/unauthorized.json");
    QVERIFY(!KinopoiskDevMapping::searchList(message, &list));
    QVERIFY(!KinopoiskDevMapping::movie(message, {}, &movie));
    QVERIFY(!KinopoiskDevMapping::posterList(QJsonObject { { "docs", 5 } }, KinopoiskDevMapping::defaultImageHosts(),
                                             &list));
    const QJsonObject tmdbMessage = object("tmdb/unauthorized.json");
    QVERIFY(!TmdbMapping::searchList(tmdbMessage, &list));
    QVERIFY(!TmdbMapping::movie(tmdbMessage, {}, &movie));
    QVERIFY(!TmdbMapping::posterList(tmdbMessage, &list));
    // A search list with no films is a reply, not a wrong one.
    QVERIFY(TmdbMapping::searchList(QJsonObject { { "page", 1 }, { "results", QJsonArray() } }, &list));
    QVERIFY(list.isEmpty());
}

void TestGatewayMapping::castIsCut()
{
    QJsonArray cast;
    for (int i = 1; i <= 20; ++i)
        cast.append(QJsonObject { { "name", QStringLiteral("Actor %1").arg(i) } });
    QJsonObject reply = object("tmdb/movie-603.json");
    QJsonObject credits = reply.value("credits").toObject();
    credits.insert("cast", cast);
    reply.insert("credits", credits);
    QJsonObject movie;
    QVERIFY(TmdbMapping::movie(reply, {}, &movie));
    const QStringList names = movie.value("actors").toString().split(QStringLiteral(", "));
    QCOMPARE(names.size(), MovieFields::maxCastNames);
    QCOMPARE(names.first(), QStringLiteral("Actor 1"));
    QCOMPARE(names.last(), QStringLiteral("Actor 15"));
}

QTEST_GUILESS_MAIN(TestGatewayMapping)
#include "TestGatewayMapping.moc"
