// The statistics window: the tab's title lines, paging of the long charts, and saving the chart as
// a picture by the exact extension.

#include "Clock.h"
#include "GuiTestSupport.h"
#include "StatForm.h"
#include "TestSupport.h"

#include <QCheckBox>
#include <QFileInfo>
#include <QImage>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <QXmlStreamReader>

class TestStatForm : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void statButtonOpensTheWindow();
    void titleLines();
    void longChartsPage();
    void savedPictures_data();
    void savedPictures();
    void failedSaveIsReported();

private:
    void startProgram();

    ProgramFixture* m_fixture = nullptr;
    std::unique_ptr<Application> m_app;
    std::unique_ptr<StatForm> m_stats;
    FixedClock m_clock { QDateTime(QDate(2024, 3, 15), QTime(12, 0)) };
};

void TestStatForm::init()
{
    Clock::setInstance(&m_clock);
    m_fixture = new ProgramFixture;
    m_fixture->markWasRun();
    const QString file = TestSupport::createCatalogue(m_fixture->dataFolder());
    const qint64 ivan = TestSupport::addRow(file, "Люди", { { "Name", "Иван" } });
    TestSupport::addRow(file, "Категории", { { "Category", "Фильмы" }, { "Movie", 1 } });
    for (int n = 1; n <= 16; ++n) {
        const qint64 disk = TestSupport::addDisk(file, n, QStringLiteral("Диск %1").arg(n), { { "Cat0", 1 } });
        TestSupport::addContent(file, disk, QStringLiteral("Фильм %1").arg(n));
        TestSupport::addRow(
            file, "История",
            { { "DiskKey", disk }, { "PeopleKey", ivan }, { "DateOut", "2024-03-01" }, { "DateBack", "2024-03-05" } });
    }
}

void TestStatForm::cleanup()
{
    QVERIFY2(m_fixture->messages.unexpected().isEmpty(), qPrintable(m_fixture->messages.unexpected().join('\n')));
    m_stats.reset();
    m_app.reset();
    delete m_fixture;
    m_fixture = nullptr;
    Clock::setInstance(nullptr);
}

void TestStatForm::startProgram()
{
    m_app = m_fixture->start();
    QVERIFY(m_app->dataModule()->isConnected());
    m_stats = std::make_unique<StatForm>(m_app->catalogue(), m_app->mainForm());
    m_stats->show();
    QTRY_VERIFY(m_stats->isVisible());
}

void TestStatForm::statButtonOpensTheWindow()
{
    m_app = m_fixture->start();
    bool shown = false;
    QTimer::singleShot(0, [&] {
        auto* form = qobject_cast<StatForm*>(QApplication::activeModalWidget());
        shown = form && form->windowTitle() == QStringLiteral("Статистика");
        if (form)
            form->close();
    });
    triggerAction(m_app->mainForm(), "StatButton");
    QVERIFY(shown);
}

void TestStatForm::titleLines()
{
    startProgram();
    auto* tabs = m_stats->findChild<QTabBar*>("StatTabControl");
    QCOMPARE(tabs->count(), 9);
    QCOMPARE(m_stats->titleLines(),
             QStringList(
                 { QStringLiteral("Наличие дисков на 15.03.2024"), QStringLiteral("Всего дисков в коллекции: 16") }));
    tabs->setCurrentIndex(4);
    QCOMPARE(m_stats->titleLines().value(1), QStringLiteral("Всего фильмов, для которых есть подробная информация: 0"));
    tabs->setCurrentIndex(7);
    QCOMPARE(m_stats->titleLines().value(1), QStringLiteral("В том числе и диски, которые ещё не возвращены"));
    // "Страницы" belongs to the two charts that page only on request.
    auto* pages = m_stats->findChild<QCheckBox*>("PagesCheckBox");
    QVERIFY(pages->isHidden());
    tabs->setCurrentIndex(5);
    QVERIFY(!pages->isHidden());
}

void TestStatForm::longChartsPage()
{
    startProgram();
    m_stats->findChild<QTabBar*>("StatTabControl")->setCurrentIndex(8);
    QCOMPARE(m_stats->series(8).size(), 16);
    auto* left = m_stats->findChild<QToolButton*>("PagesLeftButton");
    auto* right = m_stats->findChild<QToolButton*>("PagesRightButton");
    QCOMPARE(m_stats->titleLines().value(0), QStringLiteral("Сроки возврата дисков (страница 1 из 2)"));
    QVERIFY(!left->isEnabled());
    QVERIFY(right->isEnabled());
    QTest::mouseClick(right, Qt::LeftButton);
    QCOMPARE(m_stats->titleLines().value(0), QStringLiteral("Сроки возврата дисков (страница 2 из 2)"));
    QVERIFY(left->isEnabled());
    QVERIFY(!right->isEnabled());
    QTest::mouseClick(left, Qt::LeftButton);
    QCOMPARE(m_stats->currentPage(), 1);
    // Four days out each.
    QCOMPARE(m_stats->series(8).first().value, 4.0);
}

void TestStatForm::savedPictures_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("kind");
    QTest::newRow("svg") << "chart.svg"
                         << "svg";
    QTest::newRow("png") << "chart.png"
                         << "png";
    QTest::newRow("bmp") << "chart.bmp"
                         << "bmp";
    QTest::newRow("upper-case SVG writes nothing") << "chart.SVG"
                                                   << "";
    QTest::newRow("EMF writes nothing") << "chart.EMF"
                                        << "";
    QTest::newRow("no extension writes nothing") << "chart"
                                                 << "";
}

void TestStatForm::savedPictures()
{
    QFETCH(QString, name);
    QFETCH(QString, kind);
    startProgram();
    QTemporaryDir dir;
    const QString path = dir.filePath(name);
    m_fixture->messages.setNextFileName(path);
    QAction* save = m_stats->findChild<QAction*>("N1");
    QVERIFY(save);
    save->trigger();
    QVERIFY(m_fixture->messages.shown().isEmpty());
    QCOMPARE(QFileInfo::exists(path), !kind.isEmpty());
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), kind.isEmpty() ? 0 : 1);
    const QSize chartSize = m_stats->findChild<QWidget*>("StatChart")->size();
    if (kind == "svg") {
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QXmlStreamReader svg(&file);
        QString root;
        while (!svg.atEnd()) {
            if (svg.readNext() == QXmlStreamReader::StartElement && root.isEmpty())
                root = svg.name().toString();
        }
        QVERIFY2(!svg.hasError(), qPrintable(svg.errorString()));
        QCOMPARE(root, QStringLiteral("svg"));
    } else if (!kind.isEmpty()) {
        const QImage image(path, kind.toLatin1().constData());
        QVERIFY(!image.isNull());
        QCOMPARE(image.size(), chartSize * m_stats->devicePixelRatio());
    }
}

void TestStatForm::failedSaveIsReported()
{
    startProgram();
    QTemporaryDir dir;
    m_stats->saveChart(dir.filePath("no such folder/chart.png"));
    QCOMPARE(m_fixture->messages.texts(), QStringList { QStringLiteral("Не удалось сохранить файл!") });
    QCOMPARE(m_fixture->messages.shown().first().icon, MessageService::Icon::Error);
    QVERIFY(QDir(dir.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::Hidden).isEmpty());
}

QTEST_MAIN(TestStatForm)
#include "TestStatForm.moc"
