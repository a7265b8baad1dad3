// Help pages, the version history and the About window.

#include "AboutForm.h"
#include "GuiTestSupport.h"
#include "HelpForm.h"

#include <QAction>
#include <QApplication>
#include <QPointer>
#include <QTextBrowser>

class TestHelpAbout : public QObject
{
    Q_OBJECT
private slots:
    void helpAndHistoryPages();
    void shadowColour_data();
    void shadowColour();
    void aboutDrawsAndClosesOnRightRelease();
};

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
    QVERIFY(browser->toPlainText().contains(QStringLiteral("Быстрый поиск")));
    triggerAction(form, "HistoryButton");
    QCOMPARE(form->findChildren<HelpForm*>().size(), 1); // the same window, another page
    QCOMPARE(help->currentPage(), QUrl(HelpForm::HistoryPage));
    QVERIFY(browser->toPlainText().startsWith(QStringLiteral("История версий")));
    QCOMPARE(help->windowTitle(), QStringLiteral("История версий"));
}

void TestHelpAbout::shadowColour_data()
{
    QTest::addColumn<QColor>("colour");
    QTest::addColumn<int>("darkening");
    QTest::addColumn<QColor>("shadow");
    QTest::newRow("darker by 70") << QColor(125, 130, 135) << 70 << QColor(55, 60, 65);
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
    QPointer<AboutForm> about;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (auto* a = qobject_cast<AboutForm*>(w))
            about = a;
    }
    QVERIFY(about);
    QVERIFY(!form->isEnabled());
    QCOMPARE(about->size(), QSize(400, 314));
    // The picture is translucent outside its card and opaque where the name is drawn.
    const QImage& picture = about->picture();
    QCOMPARE(qAlpha(picture.pixel(1, 1)), 0);
    QCOMPARE(qAlpha(picture.pixel(120, 75)), 255);
    QTest::mouseClick(about, Qt::RightButton, {}, QPoint(200, 150));
    QTRY_VERIFY(about.isNull());
    QVERIFY(form->isEnabled());
}

QTEST_MAIN(TestHelpAbout)
#include "TestHelpAbout.moc"
