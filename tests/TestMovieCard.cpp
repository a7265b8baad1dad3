// The movie card's rules: poster placement and reflection, the Oscar strip, label texts, and the card
// as text in both dialects.

#include "Database.h"
#include "Dataset.h"
#include "MovieCard.h"
#include "TestSupport.h"

#include <QTemporaryDir>
#include <QTest>

class TestMovieCard : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void posterLayout_data();
    void posterLayout();
    void reflectionFadesFromUnderThePoster();
    void oscarStrip_data();
    void oscarStrip();
    void labelTexts();
    void titleOnlyCard();
    void twoTrackCard();
    void htmlCardEscapesText();
    void badYearFailsTheExport();

private:
    /// The card text of a record made of these values.
    QString card(const QVariantMap& values, bool bbcode, bool* ok = nullptr, QString* error = nullptr);

    QTemporaryDir* m_dir = nullptr;
    QString m_file;
};

namespace {

// One dialect into the other, piece by piece as the card's table gives them.
QString asHtml(QString bbcode, const QString& title)
{
    bbcode.replace("[size=20][b]", "<span style=\"font-size: 20px; line-height: normal; font-weight: bold\">");
    bbcode.replace("[/b][/size]", "</span>");
    bbcode.replace("[b]", "<b>");
    bbcode.replace("[/b]", "</b>");
    bbcode.replace("\r\n", "<br />");
    return "<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0 Transitional//EN\" "
           "\"http://www.w3.org/TR/xhtml1/DTD/xhtml1-transitional.dtd\">\r\n"
           "<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\" />"
           "<title>Карточка фильма "
        + title + "</title></head><body>" + bbcode + "</body></html>";
}

} // namespace

void TestMovieCard::initTestCase()
{
    // The card writes numbers with the locale's decimal separator.
    QLocale::setDefault(QLocale::c());
}

void TestMovieCard::init()
{
    m_dir = new QTemporaryDir;
    m_file = TestSupport::createCatalogue(m_dir->path());
}

void TestMovieCard::cleanup()
{
    delete m_dir;
    m_dir = nullptr;
}

QString TestMovieCard::card(const QVariantMap& values, bool bbcode, bool* ok, QString* error)
{
    TestSupport::execSql(m_file, "DELETE FROM Кино");
    QVariantMap row = values;
    row.insert("ConKey", 1);
    TestSupport::addRow(m_file, "Кино", row);
    Database db;
    if (!db.open(m_file, Database::OpenMode::ExistingOnly))
        return QStringLiteral("cannot open");
    Dataset movie(&db, "MovieTable");
    movie.setTable("Кино");
    if (!movie.open() || movie.isEmpty())
        return QStringLiteral("no movie row");
    QString text;
    const bool built = MovieCard::buildCardText(movie, bbcode, &text, error);
    if (ok)
        *ok = built;
    return text;
}

void TestMovieCard::posterLayout_data()
{
    QTest::addColumn<QSize>("source");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QPoint>("position");
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("reflectionTop");
    QTest::newRow("wide 300x200 halved") << QSize(300, 200) << QSize(150, 100) << QPoint(40, 99) << 33 << 202;
    QTest::newRow("built-in noimage at full size") << QSize(150, 220) << QSize(150, 220) << QPoint(40, 39) << 73 << 262;
    QTest::newRow("small one enlarged") << QSize(75, 110) << QSize(150, 220) << QPoint(40, 39) << 73 << 262;
    QTest::newRow("tall one centred across") << QSize(100, 440) << QSize(50, 220) << QPoint(90, 39) << 73 << 262;
    QTest::newRow("rounding to the nearest") << QSize(333, 500) << QSize(147, 220) << QPoint(41, 39) << 73 << 262;
}

void TestMovieCard::posterLayout()
{
    QFETCH(QSize, source);
    QFETCH(QSize, size);
    QFETCH(QPoint, position);
    QFETCH(int, rows);
    QFETCH(int, reflectionTop);
    const MovieCard::PosterLayout layout = MovieCard::posterLayout(source);
    QCOMPARE(layout.size, size);
    QCOMPARE(layout.position, position);
    QCOMPARE(layout.reflectionRows, rows);
    QCOMPARE(layout.reflectionTop(), reflectionTop);
}

void TestMovieCard::reflectionFadesFromUnderThePoster()
{
    // A 4x9 poster, 3 reflected rows: row y of the poster (6, 7, 8) lands in row 8 - y.
    QImage poster(4, 9, QImage::Format_ARGB32);
    poster.fill(qRgba(10, 20, 30, 255));
    poster.setPixel(1, 8, qRgba(200, 100, 50, 128)); // half-transparent, bottom row
    poster.setPixel(2, 7, qRgba(0, 0, 0, 0)); // transparent
    const QImage reflection = MovieCard::makeReflection(poster, 3);
    QCOMPARE(reflection.size(), QSize(4, 3));
    // a = ((y - 6) * 200) / 3 - (255 - A): y 8 → 133, y 7 → 66, y 6 → 0 (left transparent).
    QCOMPARE(qAlpha(reflection.pixel(0, 0)), 133);
    QCOMPARE(reflection.pixel(0, 0), qRgba(10, 20, 30, 133));
    QCOMPARE(qAlpha(reflection.pixel(0, 1)), 66);
    QCOMPARE(qAlpha(reflection.pixel(0, 2)), 0);
    // 128 alpha: 133 - 127 = 6, the colour kept.
    QCOMPARE(reflection.pixel(1, 0), qRgba(200, 100, 50, 6));
    QCOMPARE(qAlpha(reflection.pixel(2, 1)), 0);
}

void TestMovieCard::oscarStrip_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("x");
    QTest::addColumn<int>("width");
    QTest::addColumn<QList<int>>("statuettes");
    QTest::newRow("none") << 0 << 0 << 1 << QList<int> {};
    QTest::newRow("one") << 1 << 835 << 47 << QList<int> { 0 };
    QTest::newRow("three") << 3 << 805 << 77 << QList<int> { 30, 15, 0 };
}

void TestMovieCard::oscarStrip()
{
    QFETCH(int, count);
    QFETCH(int, x);
    QFETCH(int, width);
    QFETCH(QList<int>, statuettes);
    const MovieCard::OscarStrip strip = MovieCard::oscarStrip(count);
    QCOMPARE(strip.x, x);
    QCOMPARE(strip.width, width);
    QCOMPARE(strip.statuettes, statuettes);
    if (count > 0)
        QCOMPARE(strip.x + strip.width, 882);
    QImage oscar(MovieCard::OscarWidth, MovieCard::OscarHeight, QImage::Format_ARGB32_Premultiplied);
    oscar.fill(Qt::yellow);
    const QImage image = MovieCard::oscarStripImage(count, oscar);
    QCOMPARE(image.width(), width);
    QCOMPARE(qAlpha(image.pixel(width - 1, 0)), count > 0 ? 255 : 0);
}

void TestMovieCard::labelTexts()
{
    QCOMPARE(MovieCard::ratingText("8"), QStringLiteral("8.0"));
    QCOMPARE(MovieCard::ratingText("7,5"), QStringLiteral("7.5"));
    QCOMPARE(MovieCard::ratingText("10"), QStringLiteral("10"));
    QCOMPARE(MovieCard::ratingText("-"), QStringLiteral("-"));
    QCOMPARE(MovieCard::labelText(QVariant()), QStringLiteral("-"));
    QCOMPARE(MovieCard::labelText(QString()), QStringLiteral("-"));
    QCOMPARE(MovieCard::labelText(QVariant(), false), QString());
    QCOMPARE(MovieCard::labelText(7.5), QStringLiteral("7.5"));
    QCOMPARE(MovieCard::labelText(QDate(1980, 2, 11)), QStringLiteral("11.02.1980"));
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    QCOMPARE(MovieCard::labelText(7.5), QStringLiteral("7,5"));
    QCOMPARE(MovieCard::ratingText(MovieCard::labelText(7.5)), QStringLiteral("7.5"));
    QCOMPARE(MovieCard::labelText(QDate(1980, 2, 11)), QStringLiteral("11.02.1980"));
    QLocale::setDefault(QLocale::c());
}

void TestMovieCard::titleOnlyCard()
{
    const QString bbcode = "[size=20][b]Солярис[/b][/size]\r\n\r\n\r\n\r\n\r\n\r\n";
    QCOMPARE(card({ { "Title", "Солярис" } }, true), bbcode);
    QCOMPARE(card({ { "Title", "Солярис" } }, false), asHtml(bbcode, "Солярис"));
}

void TestMovieCard::twoTrackCard()
{
    QVariantMap film { { "Title", "Сталкер" },
                       { "OrigTitle", "Stalker" },
                       { "Year", "1979" },
                       { "Country", "СССР" },
                       { "Genre", "драма" },
                       { "Duration", 163 },
                       { "Director", "Андрей Тарковский" },
                       { "RatingIMDB", 8.1 },
                       { "RatingKinoPoisk", 8.0 },
                       { "Quality", "DVDRip" },
                       { "Format", "AVI" },
                       { "VideoCodec", "XviD" },
                       { "Resolution", "720x304" },
                       { "VideoBitrate", 1500 },
                       { "AudioStreams", 2 },
                       { "Audio1Language", "Русский" },
                       { "Audio1Translation", "Дублированный" },
                       { "Audio1Codec", "AC3 5.1" },
                       { "Audio1Bitrate", 448 },
                       { "Audio2Language", "Английский" },
                       { "Audio2Translation", "Оригинал" },
                       { "Audio2Codec", "AC3" },
                       { "Audio2Bitrate", 192 },
                       { "Subtitles", "русские" } };
    const QString bbcode = "[size=20][b]Сталкер/Stalker[/b][/size]\r\n\r\n"
                           "[b]Год выпуска: [/b]1979\r\n"
                           "[b]Страна: [/b]СССР\r\n"
                           "[b]Жанр: [/b]драма\r\n"
                           "[b]Продолжительность: [/b]163 мин\r\n"
                           "[b]Перевод: [/b]Дублированный, Оригинал\r\n"
                           "\r\n"
                           "[b]Режиссёр: [/b]Андрей Тарковский\r\n"
                           "\r\n"
                           "[b]IMDb.com: [/b]8.1\r\n"
                           "[b]KinoPoisk.ru: [/b]8\r\n"
                           "\r\n"
                           "[b]Качество: [/b]DVDRip\r\n"
                           "[b]Формат: [/b]AVI\r\n"
                           "[b]Видео кодек: [/b]XviD\r\n"
                           "[b]Аудио кодек: [/b]AC3 5.1\r\n"
                           "[b]Видео: [/b]XviD, 720x304, 1500kbps\r\n"
                           "[b]Аудио: [/b]Русский, Дублированный, AC3 5.1, 448kbps; Английский, Оригинал, AC3, 192kbps"
                           "\r\n[b]Субтитры: [/b]русские";
    QCOMPARE(card(film, true), bbcode);
    QCOMPARE(card(film, false), asHtml(bbcode, "Сталкер"));

    // In the opposite track order both codecs are listed; the same codec twice is listed once.
    film["Audio1Codec"] = "AC3";
    film["Audio2Codec"] = "AC3 5.1";
    QVERIFY(card(film, true).contains("[b]Аудио кодек: [/b]AC3, AC3 5.1\r\n"));
    film["Audio2Codec"] = "AC3";
    QVERIFY(card(film, true).contains("[b]Аудио кодек: [/b]AC3\r\n"));
    // A video bit rate of 0 alone still gives its label and the break.
    const QString zero = card({ { "Title", "Т" }, { "VideoBitrate", 0 } }, true);
    QCOMPARE(zero, QStringLiteral("[size=20][b]Т[/b][/size]\r\n\r\n\r\n\r\n\r\n[b]Видео: [/b]\r\n"));
}

void TestMovieCard::htmlCardEscapesText()
{
    const QVariantMap film { { "Title", "<script>alert(1)</script> & Co" }, { "Genre", "a<b" } };
    const QString html = card(film, false);
    QVERIFY(!html.contains("<script>"));
    QVERIFY(html.contains("<title>Карточка фильма &lt;script&gt;alert(1)&lt;/script&gt; &amp; Co</title>"));
    QVERIFY(html.contains("<b>Жанр: </b>a&lt;b<br />"));
    // The forum card keeps the text as it is.
    const QString bbcode = card(film, true);
    QVERIFY(bbcode.startsWith("[size=20][b]<script>alert(1)</script> & Co[/b][/size]"));
    QVERIFY(bbcode.contains("[b]Жанр: [/b]a<b\r\n"));
}

void TestMovieCard::badYearFailsTheExport()
{
    bool ok = true;
    QString error;
    card({ { "Title", "Т" }, { "Year", "19x9" } }, true, &ok, &error);
    QVERIFY(!ok);
    QVERIFY(error.contains("19x9"));
}

QTEST_GUILESS_MAIN(TestMovieCard)
#include "TestMovieCard.moc"
