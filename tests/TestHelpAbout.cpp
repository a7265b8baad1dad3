// Help pages, the version history and the About window.

#include "AboutForm.h"
#include "GuiTestSupport.h"
#include "HelpForm.h"

#include <QAction>
#include <QApplication>
#include <QPointer>
#include <QTextBrowser>

// Qt Test runs each private slot as a test; a slot ending in _data fills the table of rows for the
// slot of the same name, which then runs once per row.
class TestHelpAbout : public QObject
{
    Q_OBJECT
private slots:
    void helpAndHistoryPages();
    void shadowColour_data();
    void shadowColour();
    void aboutDrawsAndClosesOnRightRelease();
    void aboutClosesOnEscapeAndClick_data();
    void aboutClosesOnEscapeAndClick();
};

// The help and the version history share one HelpForm, so opening the history after the help must
// switch that window's page and title rather than open a second window.
void TestHelpAbout::helpAndHistoryPages()
{
    ProgramFixture fixture;
    auto app = fixture.start();
    MainForm* form = app->mainForm();
    triggerAction(form, "HelpButton");
    HelpForm* help = form->findChild<HelpForm*>("HelpForm");
    QVERIFY(help);
    QVERIFY(help->isVisible());
    QCOMPARE(help->currentPage(), QUrl(HelpForm::IndexPage));
    auto* browser = help->findChild<QTextBrowser*>("HelpBrowser");
    // The index page must already be loaded into the browser, not just its address set, so its
    // plain text has to contain the heading checked here.
    QVERIFY(browser->toPlainText().contains(QStringLiteral("Быстрый поиск")));
    triggerAction(form, "HistoryButton");
    QCOMPARE(form->findChildren<HelpForm*>().size(), 1); // the same window, another page
    QCOMPARE(help->currentPage(), QUrl(HelpForm::HistoryPage));
    // The history page's text begins with the same words that then become the window title.
    QVERIFY(browser->toPlainText().startsWith(QStringLiteral("История версий")));
    QCOMPARE(help->windowTitle(), QStringLiteral("История версий"));
}

void TestHelpAbout::shadowColour_data()
{
    QTest::addColumn<QColor>("colour");
    QTest::addColumn<int>("darkening");
    QTest::addColumn<QColor>("shadow");
    // Each channel loses the darkening: 125-70=55, 130-70=60, 135-70=65.
    QTest::newRow("darker by 70") << QColor(125, 130, 135) << 70 << QColor(55, 60, 65);
    // A channel below the darkening is floored at 0 rather than wrapping: 30-70 gives 0, while
    // 80-70 gives 10 and 200-70 gives 130.
    QTest::newRow("floored at 0") << QColor(30, 80, 200) << 70 << QColor(0, 10, 130);
}

void TestHelpAbout::shadowColour()
{
    QFETCH(QColor, colour);
    QFETCH(int, darkening);
    QFETCH(QColor, shadow);
    QCOMPARE(AboutForm::shadowColour(colour, darkening), shadow);
}

void TestHelpAbout::aboutDrawsAndClosesOnRightRelease()
{
    ProgramFixture fixture;
    auto app = fixture.start();
    MainForm* form = app->mainForm();
    triggerAction(form, "AboutItem");
    // QPointer turns null once the window is deleted, so the later checks can see the close
    // without following a dangling pointer.
    QPointer<AboutForm> about;
    // The About window is top-level, not a child of the main form, so it is looked up among the
    // application's top-level widgets; if there were several, the last one found would be kept.
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (auto* a = qobject_cast<AboutForm*>(w))
            about = a;
    }
    QVERIFY(about);
    // The main form stays disabled while the About window is open and is enabled again once it
    // closes.
    QVERIFY(!form->isEnabled());
    QCOMPARE(about->size(), QSize(400, 314));
    // The picture is translucent outside its card and opaque where the name is drawn.
    const QImage& picture = about->picture();
    // Pixel (1,1) lies outside the card and must be fully transparent; (120,75) lies under the
    // drawn name and must be fully opaque.
    QCOMPARE(qAlpha(picture.pixel(1, 1)), 0);
    QCOMPARE(qAlpha(picture.pixel(120, 75)), 255);
    QTest::mouseClick(about, Qt::RightButton, {}, QPoint(200, 150));
    // QTRY_VERIFY keeps the event loop running while it polls, so a deletion that is deferred to
    // the loop can still happen before the check gives up.
    QTRY_VERIFY(about.isNull());
    QVERIFY(form->isEnabled());
}

void TestHelpAbout::aboutClosesOnEscapeAndClick_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("Escape") << "escape";
    QTest::newRow("a left click") << "click";
}

void TestHelpAbout::aboutClosesOnEscapeAndClick()
{
    QFETCH(QString, how);
    ProgramFixture fixture;
    auto app = fixture.start();
    triggerAction(app->mainForm(), "AboutItem");
    QPointer<AboutForm> about;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (auto* a = qobject_cast<AboutForm*>(w))
            about = a;
    }
    QVERIFY(about);
    // A drag moves the window and keeps it.
    const QPoint before = about->pos();
    QTest::mousePress(about, Qt::LeftButton, {}, QPoint(100, 100));
    // The move is built by hand so that it reports the left button as held in its buttons mask
    // while the button that caused it is NoButton, as during a real drag.
    QMouseEvent move(QEvent::MouseMove, QPointF(140, 130), about->mapToGlobal(QPointF(140, 130)), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(about, &move);
    QTest::mouseRelease(about, Qt::LeftButton, {}, QPoint(140, 130));
    // A press, a move and a release do not count as a click, so the window must still exist, only
    // moved.
    QVERIFY(about);
    QVERIFY(about->pos() != before);
    if (how == "escape")
        QTest::keyClick(about, Qt::Key_Escape);
    else
        QTest::mouseClick(about, Qt::LeftButton, {}, QPoint(200, 150));
    QTRY_VERIFY(about.isNull());
    QVERIFY(app->mainForm()->isEnabled());
}

// QTEST_MAIN creates a full QApplication, which the windows opened by these tests need.
QTEST_MAIN(TestHelpAbout)
#include "TestHelpAbout.moc"
