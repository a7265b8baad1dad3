// The movie card window of the running program: its poster, reflection and Oscar strip where the
// card's arithmetic puts them, its labels, one card at a time reopening where the last was left,
// dragging, and the wheel over the description.

#include "BaseDataModule.h"
#include "Dataset.h"
#include "GuiTestSupport.h"
#include "MovieForm.h"
#include "TestSupport.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScrollBar>
#include <QWheelEvent>

class TestMovieForm : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cardPlacesPosterReflectionAndOscars();
    void posterFallbacks_data();
    void posterFallbacks();
    void oneCardAtATimeWhereTheLastWasLeft();
    void wheelScrollsTheDescription();

private:
    MovieForm* openCard();
    QString text(MovieForm* card, const char* name) const
    {
        return card->findChild<QLabel*>(QString::fromLatin1(name))->text();
    }

    ProgramFixture* m_fixture = nullptr;
    std::unique_ptr<Application> m_app;
    QString m_file;
    qint64 m_disk = 0, m_film = 0, m_second = 0;
};

void TestMovieForm::initTestCase()
{
    QLocale::setDefault(QLocale::c());
}

void TestMovieForm::init()
{
    m_fixture = new ProgramFixture;
    m_fixture->markWasRun();
    m_file = TestSupport::createCatalogue(m_fixture->dataFolder());
    TestSupport::addRow(m_file, "Категории", { { "Category", "Кино" }, { "Movie", 1 } });
    m_disk = TestSupport::addDisk(m_file, 1, "Фильмы", { { "Cat0", 1 } });
    m_film = TestSupport::addContent(m_file, m_disk, "Сталкер");
    m_second = TestSupport::addContent(m_file, m_disk, "Солярис");
    QDir().mkpath(m_fixture->dataFolder() + "/Images/Content");
}

void TestMovieForm::cleanup()
{
    QVERIFY2(m_fixture->messages.unexpected().isEmpty(), qPrintable(m_fixture->messages.unexpected().join('\n')));
    m_app.reset();
    delete m_fixture;
    m_fixture = nullptr;
}

MovieForm* TestMovieForm::openCard()
{
    if (!m_app)
        m_app = m_fixture->start();
    MainForm* form = m_app->mainForm();
    triggerAction(form, "MovieInfoButton");
    MovieForm* card = nullptr;
    const bool shown = QTest::qWaitFor([&] {
        for (MovieForm* c : form->findChildren<MovieForm*>()) {
            if (c->isVisible())
                card = c;
        }
        return card != nullptr;
    });
    return shown ? card : nullptr;
}

void TestMovieForm::cardPlacesPosterReflectionAndOscars()
{
    TestSupport::addRow(m_file, "Кино",
                        { { "ConKey", m_film },
                          { "Title", "Сталкер" },
                          { "Year", "1979" },
                          { "RatingKinoPoisk", 8 },
                          { "RatingIMDB", 7.5 },
                          { "WorldPremiere", QDate(1979, 5, 25) },
                          { "Oscars", 3 } });
    TestSupport::writeFile(m_fixture->dataFolder() + QStringLiteral("/Images/Content/Image%1.jpg").arg(m_film),
                           TestSupport::jpegPicture(QSize(300, 200), Qt::blue));
    MovieForm* card = openCard();
    QVERIFY(card);
    QCOMPARE(card->size(), QSize(939, 587));
    QCOMPARE(card->posterRect(), QRect(40, 99, 150, 100));
    QCOMPARE(card->reflectionRect(), QRect(40, 202, 150, 33));
    QCOMPARE(card->oscarStripRect(), QRect(805, 60, 77, 122));

    // What is painted is where the rules say: the blue poster, its reflection fading below it.
    const QImage shot = card->grab().toImage();
    const QColor poster = shot.pixelColor(115, 150);
    QVERIFY2(poster.blue() > 180 && poster.red() < 60, qPrintable(poster.name()));
    const QColor nearTop = shot.pixelColor(115, 203);
    const QColor nearBottom = shot.pixelColor(115, 233);
    QVERIFY2(nearTop.blue() - nearTop.red() > nearBottom.blue() - nearBottom.red(),
             qPrintable(nearTop.name() + " " + nearBottom.name()));

    QCOMPARE(text(card, "TitleLabel"), QStringLiteral("Сталкер"));
    QCOMPARE(text(card, "YearLabel"), QStringLiteral("(1979)"));
    auto* title = card->findChild<QLabel*>("TitleLabel");
    QCOMPARE(card->findChild<QLabel*>("YearLabel")->x(), title->geometry().right() + 1 + 5);
    QCOMPARE(text(card, "RatingKinoPoiskLabel"), QStringLiteral("8.0"));
    QCOMPARE(text(card, "RatingIMDBLabel"), QStringLiteral("7.5"));
    QCOMPARE(text(card, "OrigTitleLabel").trimmed(), QString());
    QCOMPARE(text(card, "DirectorLabel"), QStringLiteral("-"));
    QCOMPARE(text(card, "DurationLabel"), QStringLiteral("-"));
    QCOMPARE(text(card, "WorldPremiereLabel"), QStringLiteral("25.05.1979"));
    QVERIFY(card->findChild<QLabel*>("ISlashLabel")->isHidden());
    QVERIFY(card->findChild<QLabel*>("RatingMetacriticLabel")->isHidden());
}

void TestMovieForm::posterFallbacks_data()
{
    QTest::addColumn<QString>("case_");
    QTest::addColumn<bool>("builtIn");
    QTest::newRow("no picture, several items") << "none" << true;
    QTest::newRow("undecodable picture") << "broken" << true;
    QTest::newRow("disk picture of a one-item disk") << "disk" << false;
}

void TestMovieForm::posterFallbacks()
{
    QFETCH(QString, case_);
    QFETCH(bool, builtIn);
    TestSupport::addRow(m_file, "Кино", { { "ConKey", m_film }, { "Title", "Сталкер" } });
    const QString itemPicture = m_fixture->dataFolder() + QStringLiteral("/Images/Content/Image%1.jpg").arg(m_film);
    const QString diskPicture = m_fixture->dataFolder() + QStringLiteral("/Images/Image%1.jpg").arg(m_disk);
    if (case_ == "broken")
        TestSupport::writeFile(itemPicture, "not a picture at all");
    if (case_ == "disk") {
        TestSupport::execSql(m_file, "DELETE FROM Содержимое WHERE Key = ?", { m_second });
        TestSupport::writeFile(diskPicture, TestSupport::jpegPicture(QSize(100, 200), Qt::red));
    }
    MovieForm* card = openCard();
    QVERIFY(card);
    QCOMPARE(card->posterFile(), builtIn ? QString() : diskPicture);
    if (builtIn) {
        QCOMPARE(card->posterRect(), QRect(40, 39, 150, 220));
        QCOMPARE(card->reflectionRect().height(), 73);
    } else {
        QCOMPARE(card->posterRect(), QRect(60, 39, 110, 220));
    }
}

void TestMovieForm::oneCardAtATimeWhereTheLastWasLeft()
{
    TestSupport::addRow(m_file, "Кино", { { "ConKey", m_film }, { "Title", "Сталкер" } });
    QPointer<MovieForm> first = openCard();
    QVERIFY(first);
    // The right button only raises the card; the left one drags it.
    QTest::mousePress(first, Qt::RightButton, {}, QPoint(300, 300));
    QTest::mouseRelease(first, Qt::RightButton, {}, QPoint(300, 300));
    const QPoint start = first->pos();
    QTest::mousePress(first, Qt::LeftButton, {}, QPoint(300, 300));
    QMouseEvent move(QEvent::MouseMove, QPointF(350, 320), first->mapToGlobal(QPointF(350, 320)), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(first, &move);
    QTest::mouseRelease(first, Qt::LeftButton, {}, QPoint(350, 320));
    QCOMPARE(first->pos(), start + QPoint(50, 20));
    const QPoint left = first->pos();

    QPointer<MovieForm> second = openCard();
    QTRY_VERIFY(!first);
    QVERIFY(second);
    QCOMPARE(second->pos(), left);
    second->close();
    QTRY_VERIFY(!second);
}

void TestMovieForm::wheelScrollsTheDescription()
{
    QStringList lines;
    for (int i = 1; i <= 40; ++i)
        lines << QStringLiteral("Строка описания %1").arg(i);
    TestSupport::addRow(m_file, "Кино", { { "ConKey", m_film }, { "Description", lines.join('\n') } });
    MovieForm* card = openCard();
    QVERIFY(card);
    auto* description = card->findChild<QPlainTextEdit*>("DescriptionRichEdit");
    QCOMPARE(description->focusPolicy(), Qt::NoFocus);
    QScrollBar* bar = description->verticalScrollBar();
    QCOMPARE(bar->value(), 0);
    const QPointF inside(400, 450);
    QWheelEvent down(inside, card->mapToGlobal(inside), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                     Qt::NoScrollPhase, false);
    QApplication::sendEvent(card, &down);
    QCOMPARE(bar->value(), 1);
    QWheelEvent up(inside, card->mapToGlobal(inside), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                   Qt::NoScrollPhase, false);
    QApplication::sendEvent(card, &up);
    QCOMPARE(bar->value(), 0);
}

QTEST_MAIN(TestMovieForm)
#include "TestMovieForm.moc"
