// The movie record's rules on a real catalogue: FillMovieFromReply member by member, the Russian
// premiere dates, the genre list and its text, the results menu's captions, when the editor's form is
// empty, and the hand-over of a record to the editor and back.

#include "BaseDataModule.h"
#include "CatalogueSchema.h"
#include "Dataset.h"
#include "MovieRecord.h"
#include "TestSupport.h"

#include <QJsonDocument>
#include <QLocale>
#include <QTemporaryDir>
#include <QTest>

class TestMovieRecord : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void parseRussianDate_data();
    void parseRussianDate();
    void fillFromReply_data();
    void fillFromReply();
    void fillStopsAtTheFirstBadMember();
    void fillLeavesTechnicalFieldsAlone();
    void genres_data();
    void genres();
    void resultCaption_data();
    void resultCaption();
    void formEmpty_data();
    void formEmpty();
    void handOverNewRecord_data();
    void handOverNewRecord();
    void handOverExistingRecord();

private:
    Dataset* movie() const { return m_data->movieTable(); }
    QVariant stored(const QString& field, const QVariantList& key) const;
    /// The content item with a movie record, current and in edit state, its ratings preset.
    void editExisting();

    QTemporaryDir* m_dir = nullptr;
    QString m_file;
    BaseDataModule* m_data = nullptr;
    qint64 m_withMovie = 0;
    qint64 m_withoutMovie = 0;
};

void TestMovieRecord::init()
{
    m_dir = new QTemporaryDir;
    m_file = TestSupport::createCatalogue(m_dir->path());
    TestSupport::addRow(m_file, "Категории", { { "Category", "Фильмы" }, { "Movie", 1 } });
    const qint64 disk = TestSupport::addDisk(m_file, 1, "Фильмы", { { "Cat0", 1 } });
    m_withMovie = TestSupport::addContent(m_file, disk, "Сталкер");
    m_withoutMovie = TestSupport::addContent(m_file, disk, "Солярис");
    TestSupport::addRow(m_file, "Кино",
                        { { "ConKey", m_withMovie },
                          { "Title", "Сталкер" },
                          { "RatingKinoPoisk", 5.5 },
                          { "RatingIMDB", 6.6 },
                          { "Quality", "DVD" },
                          { "AudioStreams", 2 },
                          { "Audio2Language", "Русский" },
                          { "Signature", "SIG" },
                          { "Bonus", "Интервью" },
                          { "BonusExist", 1 } });
    m_data = new BaseDataModule;
    QString error;
    QVERIFY2(m_data->openDatabase(m_file, &error), qPrintable(error));
}

void TestMovieRecord::cleanup()
{
    delete m_data;
    m_data = nullptr;
    delete m_dir;
    m_dir = nullptr;
    QLocale::setDefault(QLocale::c());
}

QVariant TestMovieRecord::stored(const QString& field, const QVariantList& key) const
{
    return TestSupport::querySql(m_file, QStringLiteral("SELECT \"%1\" FROM Кино WHERE ConKey = ?").arg(field), key);
}

void TestMovieRecord::editExisting()
{
    QVERIFY(m_data->conTable()->locate("Key", m_withMovie));
    QCOMPARE(movie()->rowCount(), 1);
    QVERIFY(movie()->edit());
}

// --- dates -----------------------------------------------------------------------------------------

void TestMovieRecord::parseRussianDate_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QDate>("date");
    QTest::newRow("7 ноября 2012") << "7 ноября 2012" << QDate(2012, 11, 7);
    QTest::newRow("leading zero") << "01 января 1999" << QDate(1999, 1, 1);
    QTest::newRow("every month") << "31 декабря 2000" << QDate(2000, 12, 31);
    QTest::newRow("mая") << "9 мая 1945" << QDate(1945, 5, 9);
    QTest::newRow("capitalised month") << "7 Ноября 2012" << QDate();
    QTest::newRow("nominative month") << "7 ноябрь 2012" << QDate();
    QTest::newRow("impossible date") << "30 февраля 2012" << QDate();
    QTest::newRow("day not a number") << "седьмое ноября 2012" << QDate();
    QTest::newRow("no year") << "7 ноября" << QDate();
    QTest::newRow("trailing blank") << "7 ноября 2012 " << QDate();
    QTest::newRow("two blanks") << "7  ноября 2012" << QDate();
    QTest::newRow("ISO") << "2012-11-07" << QDate();
    QTest::newRow("empty") << "" << QDate();
}

void TestMovieRecord::parseRussianDate()
{
    QFETCH(QString, text);
    QFETCH(QDate, date);
    QCOMPARE(MovieRecord::parseRussianDate(text), date);
}

// --- FillMovieFromReply ------------------------------------------------------------------------------

void TestMovieRecord::fillFromReply_data()
{
    // One member of the reply against the record of "Сталкер" (KinoPoisk 5.5, IMDb 6.6 beforehand).
    QTest::addColumn<QString>("reply");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<bool>("ok");
    const QVariant null;
    QTest::newRow("title cleaned") << R"({"title":"Кин&#151;дза&nbsp;дза"})"
                                   << "Title" << QVariant(QString::fromUtf16(u"Кин\u2014дза дза")) << true;
    QTest::newRow("empty title keeps the old one") << R"({"title":""})"
                                                   << "Title" << QVariant("Сталкер") << true;
    QTest::newRow("original title always, cleaned") << R"({"origTitle":"A&amp;B"})"
                                                    << "OrigTitle" << QVariant("A&B") << true;
    QTest::newRow("absent original title empties it") << R"({})"
                                                      << "OrigTitle" << QVariant("") << true;
    QTest::newRow("year as text of the number") << R"({"year":1979})"
                                                << "Year" << QVariant("1979") << true;
    QTest::newRow("year 0 keeps the field") << R"({"year":0})"
                                            << "Year" << null << true;
    QTest::newRow("world premiere") << R"({"premiereWorld":"7 ноября 2012"})"
                                    << "WorldPremiere" << QVariant(QDate(2012, 11, 7)) << true;
    QTest::newRow("russian premiere") << R"({"premiereRus":"25 мая 1980"})"
                                      << "RusPremiere" << QVariant(QDate(1980, 5, 25)) << true;
    QTest::newRow("capitalised month fails") << R"({"premiereWorld":"7 Ноября 2012"})"
                                             << "WorldPremiere" << null << false;
    QTest::newRow("genre as received, not cleaned") << R"({"genre":"драма, &amp;"})"
                                                    << "Genre" << QVariant("драма, &amp;") << true;
    QTest::newRow("country") << R"({"country":"СССР"})"
                             << "Country" << QVariant("СССР") << true;
    QTest::newRow("MPAA") << R"({"MPAA":"PG-13"})"
                          << "MPAA" << QVariant("PG-13") << true;
    QTest::newRow("KinoPoisk rating") << R"({"rating":8.1})"
                                      << "RatingKinoPoisk" << QVariant(8.1) << true;
    QTest::newRow("KinoPoisk 0 keeps") << R"({"rating":0})"
                                       << "RatingKinoPoisk" << QVariant(5.5) << true;
    QTest::newRow("rating as text with a point") << R"({"rating":"7.25"})"
                                                 << "RatingKinoPoisk" << QVariant(7.25) << true;
    QTest::newRow("rating as text with a comma fails") << R"({"rating":"7,25"})"
                                                       << "RatingKinoPoisk" << QVariant(5.5) << false;
    QTest::newRow("IMDb rating") << R"({"IMDBRating":8.2})"
                                 << "RatingIMDB" << QVariant(8.2) << true;
    QTest::newRow("IMDb 0 empties") << R"({"IMDBRating":0})"
                                    << "RatingIMDB" << null << true;
    QTest::newRow("tagline") << R"({"tagline":"«Зона»"})"
                             << "Tagline" << QVariant("«Зона»") << true;
    QTest::newRow("description as received") << R"({"description":"a<br>b"})"
                                             << "Description" << QVariant("a<br>b") << true;
    QTest::newRow("duration") << R"({"duration":163})"
                              << "Duration" << QVariant(163) << true;
    QTest::newRow("duration 0 keeps") << R"({"duration":0})"
                                      << "Duration" << null << true;
    QTest::newRow("actors") << R"({"actors":"Кайдановский"})"
                            << "Starring" << QVariant("Кайдановский") << true;
    QTest::newRow("director") << R"({"director":"Тарковский"})"
                              << "Director" << QVariant("Тарковский") << true;
    QTest::newRow("producer") << R"({"producer":"Демидова"})"
                              << "Producer" << QVariant("Демидова") << true;
    QTest::newRow("scenario") << R"({"scenario":"Стругацкие"})"
                              << "Writer" << QVariant("Стругацкие") << true;
    QTest::newRow("music") << R"({"music":"Артемьев"})"
                           << "Music" << QVariant("Артемьев") << true;
    QTest::newRow("oscars as text") << R"({"oscars":"3"})"
                                    << "Oscars" << QVariant(3) << true;
    QTest::newRow("oscars as number") << R"({"oscars":2})"
                                      << "Oscars" << QVariant(2) << true;
    QTest::newRow("oscars empty text") << R"({"oscars":""})"
                                       << "Oscars" << null << true;
    QTest::newRow("oscars not a number fails") << R"({"oscars":"много"})"
                                               << "Oscars" << null << false;
}

void TestMovieRecord::fillFromReply()
{
    QFETCH(QString, reply);
    QFETCH(QString, field);
    QFETCH(QVariant, value);
    QFETCH(bool, ok);
    // The decimal separator of the user's locale plays no part.
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    editExisting();
    const MovieRecord::FillResult result
        = MovieRecord::fillFromReply(movie(), QJsonDocument::fromJson(reply.toUtf8()).object());
    QCOMPARE(result.ok, ok);
    QVERIFY(movie()->post());
    const QVariant actual = stored(field, { m_withMovie });
    if (value.typeId() == QMetaType::Double)
        QVERIFY2(qAbs(actual.toDouble() - value.toDouble()) < 1e-9, qPrintable(actual.toString()));
    else if (value.typeId() == QMetaType::QDate)
        QCOMPARE(actual.toString(), value.toDate().toString(Qt::ISODate));
    else if (!value.isValid())
        QVERIFY2(actual.isNull(), qPrintable(actual.toString()));
    else
        QCOMPARE(actual.toString(), value.toString());
}

void TestMovieRecord::fillStopsAtTheFirstBadMember()
{
    editExisting();
    const char* reply = R"({"title":"Сталкер 2","origTitle":"Stalker","year":1979,"premiereWorld":"7 Ноября 2012",
                            "genre":"драма","country":"СССР","actors":"Кайдановский"})";
    const MovieRecord::FillResult result = MovieRecord::fillFromReply(movie(), QJsonDocument::fromJson(reply).object());
    QVERIFY(!result.ok);
    QCOMPARE(result.member, QStringLiteral("premiereWorld"));
    QVERIFY(movie()->post());
    // What came before the failure stays; what comes after was never written.
    QCOMPARE(stored("Title", { m_withMovie }).toString(), QStringLiteral("Сталкер 2"));
    QCOMPARE(stored("OrigTitle", { m_withMovie }).toString(), QStringLiteral("Stalker"));
    QCOMPARE(stored("Year", { m_withMovie }).toString(), QStringLiteral("1979"));
    QVERIFY(stored("Genre", { m_withMovie }).isNull());
    QVERIFY(stored("Starring", { m_withMovie }).isNull());
}

void TestMovieRecord::fillLeavesTechnicalFieldsAlone()
{
    editExisting();
    const char* reply = R"({"title":"X","Quality":"BD","Signature":"Z","Bonus":"B","AudioStreams":5,
                            "Subtitles":"нет","BonusExist":false})";
    QVERIFY(MovieRecord::fillFromReply(movie(), QJsonDocument::fromJson(reply).object()).ok);
    QVERIFY(movie()->post());
    QCOMPARE(stored("Quality", { m_withMovie }).toString(), QStringLiteral("DVD"));
    QCOMPARE(stored("Signature", { m_withMovie }).toString(), QStringLiteral("SIG"));
    QCOMPARE(stored("Bonus", { m_withMovie }).toString(), QStringLiteral("Интервью"));
    QCOMPARE(stored("BonusExist", { m_withMovie }).toInt(), 1);
    QCOMPARE(stored("AudioStreams", { m_withMovie }).toInt(), 2);
    QCOMPARE(stored("Audio2Language", { m_withMovie }).toString(), QStringLiteral("Русский"));
    QVERIFY(stored("Subtitles", { m_withMovie }).isNull());
}

// --- genres, captions --------------------------------------------------------------------------------

void TestMovieRecord::genres_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("ticked");
    QTest::addColumn<QString>("rebuilt");
    QTest::newRow("two known and one unknown")
        << "драма, комедия, арт-хаус" << QStringList { "драма", "комедия" } << "драма, комедия";
    QTest::newRow("list order on rebuilding")
        << "фэнтези, биография" << QStringList { "биография", "фэнтези" } << "биография, фэнтези";
    QTest::newRow("case-sensitive") << "Драма" << QStringList() << "";
    QTest::newRow("no blank after the comma eats a letter") << "драма,комедия" << QStringList { "драма" } << "драма";
    QTest::newRow("empty") << "" << QStringList() << "";
    QTest::newRow("trailing comma") << "ужасы, " << QStringList { "ужасы" } << "ужасы";
}

void TestMovieRecord::genres()
{
    QFETCH(QString, text);
    QFETCH(QStringList, ticked);
    QFETCH(QString, rebuilt);
    QCOMPARE(MovieRecord::genres().size(), 24);
    const QList<bool> ticks = MovieRecord::tickedGenres(text);
    QStringList names;
    for (int i = 0; i < ticks.size(); ++i) {
        if (ticks[i])
            names << MovieRecord::genres()[i];
    }
    std::sort(ticked.begin(), ticked.end());
    QCOMPARE(names, ticked);
    QCOMPARE(MovieRecord::genreText(ticks), rebuilt);
}

void TestMovieRecord::resultCaption_data()
{
    QTest::addColumn<QString>("item");
    QTest::addColumn<QString>("caption");
    QTest::newRow("bare title") << R"({"id":1,"title":"Матрица","origTitle":"","year":0})"
                                << "Матрица";
    QTest::newRow("everything") << R"({"id":1,"title":"Матрица","origTitle":"The Matrix","year":1999})"
                                << "Матрица/The Matrix (1999)";
    QTest::newRow("year as text") << R"({"id":1,"title":"Матрица","year":"2003"})"
                                  << "Матрица (2003)";
    QTest::newRow("absent year") << R"({"id":1,"title":"Матрица","origTitle":"M"})"
                                 << "Матрица/M";
    QTest::newRow("outside cp1251") << R"({"id":1,"title":"Amélie"})"
                                    << "Am?lie";
}

void TestMovieRecord::resultCaption()
{
    QFETCH(QString, item);
    QFETCH(QString, caption);
    const QJsonObject object = QJsonDocument::fromJson(item.toUtf8()).object();
    QCOMPARE(MovieRecord::resultCaption(object), caption);
    qint64 id = 0;
    QVERIFY(MovieRecord::resultId(object, &id));
    QCOMPARE(id, 1);
}

// --- emptiness and the hand-over ---------------------------------------------------------------------

void TestMovieRecord::formEmpty_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<bool>("empty");
    QTest::newRow("nothing set") << "" << QVariant() << true;
    QTest::newRow("year 0") << "Year" << QVariant("0") << true;
    QTest::newRow("duration 0") << "Duration" << QVariant(0) << true;
    QTest::newRow("audio tracks do not count") << "AudioStreams" << QVariant(3) << true;
    QTest::newRow("oscars are not in the form") << "Oscars" << QVariant(2) << true;
    QTest::newRow("empty text") << "Title" << QVariant("") << true;
    QTest::newRow("title") << "Title" << QVariant("X") << false;
    QTest::newRow("description memo") << "Description" << QVariant("x") << false;
    QTest::newRow("quality list") << "Quality" << QVariant("DVD") << false;
    QTest::newRow("fifth audio codec") << "Audio5Codec" << QVariant("AC3") << false;
    QTest::newRow("year") << "Year" << QVariant("1999") << false;
    QTest::newRow("rating") << "RatingIMDB" << QVariant(0.5) << false;
    QTest::newRow("audio bitrate") << "Audio3Bitrate" << QVariant(192) << false;
    QTest::newRow("premiere") << "RusPremiere" << QVariant(QDate(2000, 1, 1)) << false;
    QTest::newRow("bonus ticked") << "BonusExist" << QVariant(true) << false;
}

void TestMovieRecord::formEmpty()
{
    QFETCH(QString, field);
    QFETCH(QVariant, value);
    QFETCH(bool, empty);
    QVERIFY(m_data->conTable()->locate("Key", m_withoutMovie));
    bool isNew = false;
    QVERIFY(MovieRecord::beginEdit(movie(), m_withoutMovie, &isNew));
    QVERIFY(isNew);
    if (!field.isEmpty())
        QVERIFY(movie()->setValue(field, value));
    QCOMPARE(MovieRecord::isFormEmpty(movie()), empty);
    movie()->cancel();
}

void TestMovieRecord::handOverNewRecord_data()
{
    QTest::addColumn<bool>("filled");
    QTest::addColumn<bool>("withConKey");
    QTest::newRow("filled, from the disk editor") << true << true;
    QTest::newRow("filled, key from the link") << true << false;
    QTest::newRow("left empty") << false << true;
}

void TestMovieRecord::handOverNewRecord()
{
    QFETCH(bool, filled);
    QFETCH(bool, withConKey);
    QVERIFY(m_data->conTable()->locate("Key", m_withoutMovie));
    QCOMPARE(movie()->rowCount(), 0);
    bool isNew = false;
    QVERIFY(MovieRecord::beginEdit(movie(), withConKey ? QVariant(m_withoutMovie) : QVariant(), &isNew));
    QVERIFY(isNew);
    QCOMPARE(movie()->value("ConKey").toLongLong(), m_withoutMovie);
    if (filled)
        movie()->setValue("Title", "Солярис");
    QString error;
    QVERIFY2(MovieRecord::finishEdit(movie(), MovieRecord::isFormEmpty(movie()), &error), qPrintable(error));
    QCOMPARE(TestSupport::querySql(m_file, "SELECT COUNT(*) FROM Кино WHERE ConKey = ?", { m_withoutMovie }).toInt(),
             filled ? 1 : 0);
    QCOMPARE(movie()->state(), Dataset::State::Browse);
}

void TestMovieRecord::handOverExistingRecord()
{
    QVERIFY(m_data->conTable()->locate("Key", m_withMovie));
    bool isNew = true;
    QVERIFY(MovieRecord::beginEdit(movie(), m_withMovie, &isNew));
    QVERIFY(!isNew);
    movie()->setValue("Country", "СССР");
    QVERIFY(MovieRecord::finishEdit(movie(), MovieRecord::isFormEmpty(movie())));
    QCOMPARE(stored("Country", { m_withMovie }).toString(), QStringLiteral("СССР"));
    // Everything the form shows emptied: the record goes.
    QVERIFY(MovieRecord::beginEdit(movie(), m_withMovie, &isNew));
    for (const char* field : { "Title", "Country", "Quality", "Audio2Language", "Signature", "Bonus" })
        movie()->setValue(field, QVariant());
    for (const char* field : { "RatingKinoPoisk", "RatingIMDB" })
        movie()->setValue(field, 0);
    movie()->setValue("BonusExist", false);
    QVERIFY(MovieRecord::isFormEmpty(movie()));
    QVERIFY(MovieRecord::finishEdit(movie(), true));
    QCOMPARE(TestSupport::querySql(m_file, "SELECT COUNT(*) FROM Кино").toInt(), 0);
}

QTEST_GUILESS_MAIN(TestMovieRecord)
#include "TestMovieRecord.moc"
