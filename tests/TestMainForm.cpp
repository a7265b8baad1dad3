// The program as a user starts it: first run, a missing or damaged catalogue, the working and the
// disabled window, counters, page switching, sorting by a column title, and persisted layout.

#include "AppSettings.h"
#include "Application.h"
#include "BaseDataModule.h"
#include "CatalogueModel.h"
#include "DataGrid.h"
#include "Dataset.h"
#include "DatasetModel.h"
#include "GuiTestSupport.h"
#include "ListPages.h"
#include "MainForm.h"
#include "MessageService.h"
#include "TestSupport.h"
#include "ViewOptions.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QPushButton>
#include <QRadioButton>
#include <QFile>
#include <QGroupBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QTabBar>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QSettings>
#include <QSplitter>
#include <QToolButton>
#include <QTabWidget>
#include <QToolBar>
#include <QTemporaryDir>
#include <QTest>

namespace {
const QString ConnectionError
    = QStringLiteral("Не удалось соединиться с базой данных!\nПопробуйте загрузить резервную копию.");
const QString FirstRun = QStringLiteral(
    "Это первый запуск программыDiskarium. База данных пуста.\nЧтобы добавить первый диск, выполните команду "
    "\"Новый\".\nЧтобы загрузить базу из ранее сохранённой копии, выполните \"Файл\" -> \"Загрузить...\"");
} // namespace

class TestMainForm : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void firstRunCreatesCatalogueAndTellsOnce();
    void existingCatalogueWritesMarkerSilently();
    void unusableCatalogueDisablesWindow_data();
    void unusableCatalogueDisablesWindow();
    void emptyCatalogueCommandsAndCounters();
    void barsAndTabsLook();
    void everyMenuStyleKeepsTheBarsReadable_data();
    void everyMenuStyleKeepsTheBarsReadable();
    void pageSwitchShowsDiskCard();
    void titleClicksToggleAndSurviveRequery();
    void layoutIsRemembered();
    void resizeLimitsSplitterShares();
    void longTextsGetTheRoomOfTheLists();
    void splittersKeepTheirLimitsAndFold();
    void gridsFindAValueInAColumn();
    void windowIsLiveWhileListsAreRead();
    void closingWhileListsAreReadLosesNothing();

private:
    /// A catalogue big enough that reading its lists outlasts several turns of the event loop.
    void makeBigCatalogue();
    /// Starts the program and returns once the window is reading the lists.
    std::unique_ptr<Application> startReading();
    std::unique_ptr<Application> start(bool waitUntilStarted = true);
    QString setting(const QString& key) const;

    QTemporaryDir* m_dir = nullptr;
    QString m_dataFolder;
    QString m_ini;
    ScriptedMessageService m_messages;
};

void TestMainForm::init()
{
    m_dir = new QTemporaryDir;
    m_dataFolder = m_dir->path() + "/data";
    m_ini = m_dir->path() + "/settings.ini";
    m_messages.clear();
    MessageService::setInstance(&m_messages);
}

void TestMainForm::cleanup()
{
    MessageService::setInstance(nullptr);
    QVERIFY2(m_messages.unexpected().isEmpty(), qPrintable(m_messages.unexpected().join('\n')));
    delete m_dir;
    m_dir = nullptr;
}

std::unique_ptr<Application> TestMainForm::start(bool waitUntilStarted)
{
    auto app = std::make_unique<Application>(QStringList { "-basepath=" + m_dataFolder },
                                             std::make_unique<AppSettings>(m_ini));
    app->mainForm()->show();
    if (waitUntilStarted && !QTest::qWaitFor([&] { return app->mainForm()->isStarted(); }, 5000))
        qWarning("main window did not start");
    return app;
}

QString TestMainForm::setting(const QString& key) const
{
    QSettings raw(m_ini, QSettings::IniFormat);
    return raw.value("SoftWare/Orbelt/Diskarium/" + key).toString();
}

void TestMainForm::firstRunCreatesCatalogueAndTellsOnce()
{
    {
        auto app = start();
        QVERIFY(app->mainForm()->isStarted());
        QVERIFY(QFile::exists(m_dataFolder + "/KVRBase.kvd"));
        QVERIFY(app->dataModule()->isConnected());
        QCOMPARE(m_messages.shown().size(), 1);
        QCOMPARE(m_messages.shown().first().text, FirstRun);
        QCOMPARE(m_messages.shown().first().caption, QStringLiteral("Внимание!"));
        QCOMPARE(m_messages.shown().first().icon, MessageService::Icon::Information);
        QCOMPARE(setting("WasRun"), QStringLiteral("1"));
        QVERIFY(app->mainForm()->findChild<QTabWidget*>("GridControl")->isEnabled());
        QCOMPARE(app->mainForm()->windowTitle(), QStringLiteral("Diskarium 3.0.1"));
        app->mainForm()->close();
    }
    m_messages.clear();
    {
        // Second start, catalogue still empty: nothing to say.
        auto app = start();
        QVERIFY(app->dataModule()->isConnected());
        QVERIFY(m_messages.shown().isEmpty());
        app->mainForm()->close();
    }
}

void TestMainForm::existingCatalogueWritesMarkerSilently()
{
    QDir().mkpath(m_dataFolder);
    const QString file = TestSupport::createCatalogue(m_dataFolder);
    const qint64 disk = TestSupport::addDisk(file, 1, "Диск");
    TestSupport::addContent(file, disk, "Файл");
    auto app = start();
    QVERIFY(app->dataModule()->isConnected());
    QVERIFY(m_messages.shown().isEmpty());
    QCOMPARE(setting("WasRun"), QStringLiteral("1"));
    QCOMPARE(app->mainForm()->findChild<QLabel*>("NumStatus")->text(), QStringLiteral("1 из 1"));
    QVERIFY(app->mainForm()->action("EditButton")->isEnabled());
    QVERIFY(app->mainForm()->action("DelButton")->isEnabled());
    QVERIFY(app->mainForm()->action("StatButton")->isEnabled());
    QCOMPARE(app->mainForm()->findChild<DataGrid*>("ConGrid")->model()->headerData(0, Qt::Horizontal).toString(),
             QStringLiteral("Содержимое (1)"));
}

void TestMainForm::unusableCatalogueDisablesWindow_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("wasRun");
    QTest::newRow("missing file after the first run") << "missing" << true;
    QTest::newRow("not a database, first start") << "garbage" << false;
    QTest::newRow("table missing") << "no-table" << true;
}

void TestMainForm::unusableCatalogueDisablesWindow()
{
    QFETCH(QString, kind);
    QFETCH(bool, wasRun);
    QDir().mkpath(m_dataFolder);
    if (wasRun) {
        QSettings raw(m_ini, QSettings::IniFormat);
        raw.setValue("SoftWare/Orbelt/Diskarium/WasRun", 1);
    }
    if (kind == "garbage") {
        QFile f(m_dataFolder + "/KVRBase.kvd");
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("This is not a catalogue at all, just some text that a user saved here.");
    } else if (kind == "no-table") {
        TestSupport::execSql(TestSupport::createCatalogue(m_dataFolder), "DROP TABLE Кино");
    }
    const QStringList before = TestSupport::treeDigest(m_dataFolder);

    auto app = start();
    MainForm* form = app->mainForm();
    QCOMPARE(m_messages.texts(), QStringList { ConnectionError });
    QCOMPARE(m_messages.shown().first().caption, QStringLiteral("Ошибка!"));
    QCOMPARE(m_messages.shown().first().icon, MessageService::Icon::Error);
    QVERIFY(!form->findChild<QTabWidget*>("GridControl")->isEnabled());
    for (const char* menu : { "ItemEdit", "NavItem", "FiltrItem" })
        QVERIFY2(!form->findChild<QMenu*>(menu)->menuAction()->isEnabled(), menu);
    for (const char* name : { "NewButton", "EditButton", "DelButton", "SaveButton", "SaveBkButton", "FindButton",
                              "StatButton", "InOutButton", "FirstButton" })
        QVERIFY2(!form->action(name)->isEnabled(), name);
    // What mends the situation stays available.
    for (const char* name : { "LoadButton", "LoadBkButton", "ExitItem", "HelpButton" })
        QVERIFY2(form->action(name)->isEnabled(), name);
    QVERIFY(!form->findChild<QTabWidget*>("InfoControl")->isTabVisible(1));
    // Nothing of the user's was created or changed, and the first-run marker is left as it was.
    QCOMPARE(TestSupport::treeDigest(m_dataFolder), before);
    QCOMPARE(setting("WasRun").isEmpty(), !wasRun);
    form->close();
    QCOMPARE(TestSupport::treeDigest(m_dataFolder), before);
}

void TestMainForm::emptyCatalogueCommandsAndCounters()
{
    QDir().mkpath(m_dataFolder);
    TestSupport::createCatalogue(m_dataFolder);
    {
        QSettings raw(m_ini, QSettings::IniFormat);
        raw.setValue("SoftWare/Orbelt/Diskarium/WasRun", 1);
    }
    auto app = start();
    MainForm* form = app->mainForm();
    QCOMPARE(form->findChild<QLabel*>("NumStatus")->text(), QStringLiteral("0 из 0"));
    QCOMPARE(form->findChild<DataGrid*>("ConGrid")->model()->headerData(0, Qt::Horizontal).toString(),
             QStringLiteral("Содержимое"));
    for (const char* name : { "EditButton", "DelButton", "InOutButton", "StatButton" })
        QVERIFY2(!form->action(name)->isEnabled(), name);
    QVERIFY(!form->findChild<QMenu*>("ExportItem")->menuAction()->isEnabled());
    QVERIFY(form->action("NewButton")->isEnabled());
    QVERIFY(form->findChild<QGroupBox*>("ImageGroupBox")->isHidden());
}

// What the bars and the page tabs show: hints in two parts, the bold page caption, a go-to field that
// holds six digits, a lend/return button that keeps its width, and the program's description for task bars.
void TestMainForm::barsAndTabsLook()
{
    QDir().mkpath(m_dataFolder);
    TestSupport::createCatalogue(m_dataFolder);
    auto app = start();
    MainForm* form = app->mainForm();
    QCOMPARE(form->action("AllButton")->toolTip(), QStringLiteral("Показать всё"));
    QCOMPARE(form->action("AllButton")->statusTip(), QStringLiteral("Сбросить результаты поиска"));

    auto* tabs = form->findChild<QTabWidget*>("GridControl")->tabBar();
    const int selectedWidth = tabs->tabRect(0).width();
    tabs->setCurrentIndex(1);
    QTRY_VERIFY(tabs->tabRect(0).width() < selectedWidth);
    tabs->setCurrentIndex(0);
    QTRY_COMPARE(tabs->tabRect(0).width(), selectedWidth);

    auto* numEdit = form->findChild<QLineEdit*>("NumEdit");
    QVERIFY(numEdit->width() >= 31);
    QVERIFY(numEdit->width() >= numEdit->fontMetrics().horizontalAdvance("99999"));
    auto* numCaption = form->findChild<QLabel*>("NumEditLabel");
    QVERIFY(numCaption);
    QCOMPARE(numCaption->text(), QStringLiteral("Перейти к диску №"));
    QCOMPARE(numCaption->buddy(), numEdit);
    // At the designed width all three bars stand in one row, the quick search included.
    form->resize(970, 752);
    QTest::qWait(0);
    for (const char* name : { "NumEditLabel", "NumEdit", "FindEdit" }) {
        auto* widget = form->findChild<QWidget*>(name);
        QVERIFY2(widget->isVisible(), name);
        const QRect inWindow(widget->mapTo(form, QPoint(0, 0)), widget->size());
        QVERIFY2(form->rect().contains(inWindow), name);
    }

    QAction* inOut = form->action("InOutButton");
    QWidget* inOutButton = form->findChild<QToolBar*>("StandardBar")->widgetForAction(inOut);
    inOut->setText(QStringLiteral("Отдать"));
    QApplication::processEvents();
    const int lendWidth = inOutButton->width();
    inOut->setText(QStringLiteral("Вернуть"));
    QApplication::processEvents();
    QCOMPARE(inOutButton->width(), lendWidth);

    QCOMPARE(QGuiApplication::applicationDisplayName(), Application::description());
}

void TestMainForm::everyMenuStyleKeepsTheBarsReadable_data()
{
    QTest::addColumn<QString>("style");
    QTest::addColumn<int>("stored");
    QTest::newRow("Стандартный") << "FlatButton" << 0;
    QTest::newRow("Windows XP") << "XPButton" << 0;
    QTest::newRow("Office 2003") << "OfficeButton" << 0;
    QTest::newRow("Office 2003 from the last run") << "" << 3;
    QTest::newRow("Стандартный from the last run") << "" << 1;
}

// The bars as drawn: a light background under dark text, whatever the style.
void TestMainForm::everyMenuStyleKeepsTheBarsReadable()
{
    QFETCH(QString, style);
    QFETCH(int, stored);
    QDir().mkpath(m_dataFolder);
    const QString file = TestSupport::createCatalogue(m_dataFolder);
    // A disk to lend, so that "Отдать" is enabled and drawn in the bar's text colour.
    TestSupport::addContent(file, TestSupport::addDisk(file, 1, "Диск"), "Файл");
    if (stored > 0) {
        QSettings raw(m_ini, QSettings::IniFormat);
        raw.setValue("SoftWare/Orbelt/Diskarium/Style", stored);
    }
    auto app = start();
    MainForm* form = app->mainForm();
    if (!style.isEmpty())
        triggerAction(form, qPrintable(style));
    QApplication::processEvents();
    auto* standardBar = form->findChild<QToolBar*>("StandardBar");
    const QList<QWidget*> widgets { form->findChild<QWidget*>("FilterSubItem"),
                                    standardBar->widgetForAction(form->action("InOutButton")) };
    for (QWidget* widget : widgets) {
        QVERIFY(widget);
        const QString name = widget == widgets.first() ? QStringLiteral("Фильтр") : QStringLiteral("Отдать");
        const QImage shot = form->grab(QRect(widget->mapTo(form, QPoint(0, 0)), widget->size())).toImage();
        qint64 light = 0;
        int dark = 0;
        for (int y = 0; y < shot.height(); ++y) {
            for (int x = 0; x < shot.width(); ++x) {
                const int grey = qGray(shot.pixel(x, y));
                light += grey;
                dark += grey < 100;
            }
        }
        const int pixels = shot.width() * shot.height();
        QVERIFY2(light / pixels > 150, qPrintable(QStringLiteral("%1: mean %2").arg(name).arg(light / pixels)));
        QVERIFY2(dark > 0 && dark < pixels / 3, qPrintable(QStringLiteral("%1: %2 dark pixels").arg(name).arg(dark)));
    }
}

void TestMainForm::pageSwitchShowsDiskCard()
{
    QDir().mkpath(m_dataFolder);
    const QString file = TestSupport::createCatalogue(m_dataFolder);
    TestSupport::addRow(file, "Категории", { { "Category", "Фильмы" } });
    TestSupport::addRow(file, "Категории", { { "Category", "Музыка" } });
    TestSupport::addRow(file, "Люди", { { "Name", "Пётр" } });
    const qint64 a = TestSupport::addDisk(file, 1, "Первый", { { "Cat1", 1 } });
    const qint64 b
        = TestSupport::addDisk(file, 2, "Второй", { { "Home", 0 }, { "Who", 1 }, { "DateOut", "2024-03-02" } });
    TestSupport::addContent(file, a, "A1");
    TestSupport::addContent(file, b, "B1");
    const qint64 b2 = TestSupport::addContent(file, b, "B2");
    auto app = start();
    MainForm* form = app->mainForm();
    BaseDataModule* data = app->dataModule();
    // Only the defined categories are shown, with their captions and the disk's membership.
    QVERIFY(form->findChild<QCheckBox*>("CatBox1")->isVisibleTo(form));
    QVERIFY(!form->findChild<QCheckBox*>("CatBox2")->isVisibleTo(form));
    QCOMPARE(form->findChild<QCheckBox*>("CatBox1")->text(), QStringLiteral("Музыка"));
    QVERIFY(form->findChild<QCheckBox*>("CatBox1")->isChecked());

    QVERIFY(data->diskQuery()->locate("Key", b));
    QVERIFY(data->conTable()->locate("Key", b2));
    QCOMPARE(form->action("InOutButton")->text(), QStringLiteral("Вернуть"));
    triggerAction(form, "ContentButton");
    QVERIFY(!form->isDiskPage());
    QCOMPARE(form->relocateKey(), int(b));
    QCOMPARE(data->conQuery()->value("Key").toLongLong(), b2);
    QVERIFY(form->findChild<QGroupBox*>("DiskGroupBox")->isVisibleTo(form));
    QVERIFY(!form->findChild<DataGrid*>("ConGrid")->isVisibleTo(form));
    QVERIFY(form->findChild<QWidget*>("WhoWhenPanel")->isVisibleTo(form));
    QCOMPARE(form->findChild<QGroupBox*>("DiskGroupBox")->height(), 155);
    QCOMPARE(form->findChild<QLabel*>("NumStatus")->text(), QStringLiteral("3 из 3"));
    QVERIFY(!form->action("NewButton")->isEnabled());
    QVERIFY(!form->action("DelButton")->isEnabled());
    QVERIFY(form->action("EditButton")->isEnabled());
    // Navigation on the contents page moves the disk list to the owning disk.
    triggerAction(form, "FirstButton");
    QCOMPARE(data->diskQuery()->value("Key").toLongLong(), a);
    QVERIFY(!form->findChild<QWidget*>("WhoWhenPanel")->isVisibleTo(form));
    QCOMPARE(form->findChild<QGroupBox*>("DiskGroupBox")->height(), 80);
    triggerAction(form, "DisksButton");
    QVERIFY(form->isDiskPage());
    QVERIFY(form->action("NewButton")->isEnabled());
    QVERIFY(form->action("DelButton")->isEnabled());
    QCOMPARE(form->findChild<QLabel*>("NumStatus")->text(), QStringLiteral("2 из 2"));
}

void TestMainForm::titleClicksToggleAndSurviveRequery()
{
    QDir().mkpath(m_dataFolder);
    const QString file = TestSupport::createCatalogue(m_dataFolder);
    for (const auto& [n, t] : std::vector<std::pair<int, QString>> { { 2, "Бета" }, { 3, "альфа" }, { 1, "Гамма" } })
        TestSupport::addContent(file, TestSupport::addDisk(file, n, t), t);
    auto app = start();
    MainForm* form = app->mainForm();
    Dataset* q = app->dataModule()->diskQuery();
    auto* grid = form->findChild<DataGrid*>("DiskGrid");
    auto numbers = [&] {
        QList<int> out;
        for (int r = 0; r < q->rowCount(); ++r)
            out << q->value(r, q->fieldIndex("Number")).toInt();
        return out;
    };
    auto clickTitle = [&](int column) {
        QHeaderView* header = grid->horizontalHeader();
        const QPoint p(header->sectionViewportPosition(column) + header->sectionSize(column) / 2, header->height() / 2);
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, p);
    };
    QCOMPARE(numbers(), QList<int>({ 1, 2, 3 })); // by number at start
    clickTitle(1);
    QCOMPARE(numbers(), QList<int>({ 3, 2, 1 })); // альфа, Бета, Гамма
    clickTitle(1);
    QCOMPARE(numbers(), QList<int>({ 1, 2, 3 }));
    clickTitle(1);
    QCOMPARE(numbers(), QList<int>({ 3, 2, 1 }));
    QCOMPARE(grid->horizontalHeader()->sortIndicatorSection(), 1);
    QCOMPARE(grid->horizontalHeader()->sortIndicatorOrder(), Qt::AscendingOrder);
    // A re-query loses the dataset's order; re-applying the remembered one brings it back.
    QVERIFY(q->reopen());
    QCOMPARE(numbers(), QList<int>({ 2, 3, 1 }));
    form->listPages()->applyGridSorting();
    QCOMPARE(numbers(), QList<int>({ 3, 2, 1 }));
    clickTitle(1);
    form->listPages()->applyGridSorting();
    QCOMPARE(numbers(), QList<int>({ 1, 2, 3 }));
    QCOMPARE(grid->horizontalHeader()->sortIndicatorOrder(), Qt::DescendingOrder);
}

void TestMainForm::layoutIsRemembered()
{
    {
        auto app = start();
        MainForm* form = app->mainForm();
        form->resize(1100, 800);
        QTest::qWait(0);
        form->setMainSplitterPercent(45);
        form->setSecondSplitterPercent(40);
        triggerAction(form, "OfficeButton");
        triggerAction(form, "LargeButton");
        triggerAction(form, "SlideButton");
        form->findChild<QMenu*>("PanelsItem")->popup(QPoint(0, 0));
        QVERIFY(form->action("NavButton")->isChecked());
        form->findChild<QMenu*>("PanelsItem")->hide();
        triggerAction(form, "NavButton"); // hides the navigation bar
        QVERIFY(form->findChild<QToolBar*>("NavBar")->isHidden());
        form->close();
    }
    QCOMPARE(setting("Panels/MainSplitter").toInt(), 45);
    QCOMPARE(setting("Panels/SecondSplitter").toInt(), 40);
    QCOMPARE(setting("Form/Saved"), QStringLiteral("true"));
    QCOMPARE(setting("Style").toInt(), 3);
    m_messages.clear();
    auto app = start();
    MainForm* form = app->mainForm();
    QCOMPARE(form->size(), QSize(1100, 800));
    QCOMPARE(form->viewOptions()->menuStyle(), 3);
    QVERIFY(form->action("LargeButton")->isChecked());
    QCOMPARE(form->findChild<QToolBar*>("StandardBar")->iconSize(), QSize(24, 24));
    QVERIFY(form->action("SlideButton")->isChecked());
    QVERIFY(form->findChild<QToolBar*>("NavBar")->isHidden());
    QVERIFY(!form->findChild<QToolBar*>("FindBar")->isHidden());
    QVERIFY(qAbs(form->mainSplitterPercent() - 45) <= 1);
    QVERIFY(qAbs(form->secondSplitterPercent() - 40) <= 1);
}

void TestMainForm::resizeLimitsSplitterShares()
{
    auto app = start();
    MainForm* form = app->mainForm();
    form->resize(970, 752);
    QTest::qWait(0);
    form->setMainSplitterPercent(60);
    form->setSecondSplitterPercent(80);
    form->resize(971, 752);
    form->resize(970, 752);
    QTest::qWait(0);
    // 100 - 47500 div 970 = 52; 100 - 20000 div 752 = 74.
    QVERIFY2(qAbs(form->mainSplitterPercent() - 52) <= 1, qPrintable(QString::number(form->mainSplitterPercent())));
    QVERIFY2(qAbs(form->secondSplitterPercent() - 74) <= 1, qPrintable(QString::number(form->secondSplitterPercent())));
}

void TestMainForm::longTextsGetTheRoomOfTheLists()
{
    QDir().mkpath(m_dataFolder);
    const QString db = TestSupport::createCatalogue(m_dataFolder);
    for (int i = 1; i <= 40; ++i) {
        const qint64 key = TestSupport::addDisk(db, i, QStringLiteral("Длинное название диска номер %1").arg(i));
        TestSupport::addContent(db, key, QStringLiteral("Содержимое диска %1").arg(i));
    }
    auto app = start();
    MainForm* form = app->mainForm();
    form->resize(970, 752);
    QTest::qWait(0);

    // Every word of every title stays readable, wrapped onto a second line if need be.
    const auto titlesFit = [](DataGrid* grid) {
        QHeaderView* header = grid->horizontalHeader();
        const QFontMetrics metrics(header->font());
        for (int c = 0; c < header->count(); ++c) {
            const QString title = grid->model()->headerData(c, Qt::Horizontal).toString();
            for (const QString& word : title.split(' ', Qt::SkipEmptyParts)) {
                const int marker = header->isSortIndicatorShown() && header->sortIndicatorSection() == c ? 16 : 0;
                if (metrics.horizontalAdvance(word) + marker > header->sectionSize(c))
                    return grid->objectName() + ": " + title;
                const bool wrapped = metrics.horizontalAdvance(title) + marker > header->sectionSize(c);
                if (header->height() < metrics.height() * (wrapped ? 2 : 1))
                    return grid->objectName() + ": header too low for " + title;
            }
        }
        return QString();
    };
    // Short values (number, mark, date, borrower, media type) take only what they and their titles
    // need; whatever the width, the rest goes to the long text.
    const auto shortColumnsStayShort = [](DataGrid* grid, int longColumn) {
        QHeaderView* header = grid->horizontalHeader();
        const QFontMetrics metrics(header->font());
        const int average = grid->fontMetrics().averageCharWidth();
        for (int c = 0; c < header->count(); ++c) {
            if (c == longColumn)
                continue;
            const QString title = grid->model()->headerData(c, Qt::Horizontal).toString();
            const int need
                = qMax(metrics.horizontalAdvance(title), grid->fontMetrics().horizontalAdvance("00.00.0000"));
            if (header->sectionSize(c) > qMax(need, average * 10) + 30)
                return QStringLiteral("%1 column %2 is %3 px")
                    .arg(grid->objectName(), title)
                    .arg(header->sectionSize(c));
        }
        int total = 0;
        for (int c = 0; c < header->count(); ++c)
            total += header->sectionSize(c);
        if (qAbs(total - grid->viewport()->width()) > 1)
            return QStringLiteral("%1 columns fill %2 of %3 px")
                .arg(grid->objectName())
                .arg(total)
                .arg(grid->viewport()->width());
        return QString();
    };

    auto* diskGrid = form->findChild<DataGrid*>("DiskGrid");
    const int titleColumn = diskGrid->datasetModel()->columnOfField("Title");
    for (const QSize size : { QSize(970, 752), QSize(1400, 900), QSize(1900, 1000) }) {
        form->resize(size);
        QTest::qWait(0);
        QVERIFY2(titlesFit(diskGrid).isEmpty(), qPrintable(titlesFit(diskGrid)));
        QVERIFY2(shortColumnsStayShort(diskGrid, titleColumn).isEmpty(),
                 qPrintable(shortColumnsStayShort(diskGrid, titleColumn)));
        int widest = 0;
        for (int c = 0; c < diskGrid->model()->columnCount(); ++c)
            widest = c == titleColumn ? widest : qMax(widest, diskGrid->columnWidth(c));
        QVERIFY2(diskGrid->columnWidth(titleColumn) > widest * 3 / 2,
                 qPrintable(QStringLiteral("%1 against %2").arg(diskGrid->columnWidth(titleColumn)).arg(widest)));
    }

    form->resize(970, 752);
    form->action("ContentButton")->trigger();
    auto* allConGrid = form->findChild<DataGrid*>("AllConGrid");
    QTRY_VERIFY(allConGrid->isVisible());
    QVERIFY2(titlesFit(allConGrid).isEmpty(), qPrintable(titlesFit(allConGrid)));
    QVERIFY2(shortColumnsStayShort(allConGrid, allConGrid->datasetModel()->columnOfField("Content")).isEmpty(),
             qPrintable(shortColumnsStayShort(allConGrid, allConGrid->datasetModel()->columnOfField("Content"))));
}

void TestMainForm::splittersKeepTheirLimitsAndFold()
{
    auto app = start();
    MainForm* form = app->mainForm();
    form->resize(970, 752);
    QTest::qWait(0);
    auto* main = form->findChild<QSplitter*>("MainSplitter");
    auto* second = form->findChild<QSplitter*>("SecondSplitter");
    QWidget* right = form->findChild<QWidget*>("RightPanel");
    const auto drag = [](QSplitter* splitter, int first) {
        const int total = splitter->sizes().value(0) + splitter->sizes().value(1);
        splitter->setSizes({ first, total - first });
        emit splitter->splitterMoved(first, 1);
        QApplication::processEvents();
    };
    const auto total = [](QSplitter* splitter) { return splitter->sizes().value(0) + splitter->sizes().value(1); };

    // The lists never get less than 40 percent of the width.
    drag(main, total(main) * 30 / 100);
    QVERIFY2(qAbs(form->mainSplitterPercent() - 40) <= 1, qPrintable(QString::number(form->mainSplitterPercent())));
    drag(main, total(main) * 47 / 100);
    QVERIFY(qAbs(form->mainSplitterPercent() - 47) <= 1);

    // The hot spot folds the right panel away and brings it back at its share.
    auto* hotSpot = main->handle(1)->findChild<QToolButton*>("HotSpot");
    QVERIFY(hotSpot);
    QVERIFY(hotSpot->isVisible());
    QCOMPARE(hotSpot->arrowType(), Qt::RightArrow);
    QTest::mouseClick(hotSpot, Qt::LeftButton);
    QTRY_COMPARE(main->sizes().value(1), 0);
    QCOMPARE(second->width(), main->width() - main->handleWidth());
    QVERIFY(!main->rect().intersects(right->geometry()));
    QCOMPARE(hotSpot->arrowType(), Qt::LeftArrow);
    // A narrower window keeps it folded.
    form->resize(900, 752);
    QTest::qWait(0);
    QCOMPARE(main->sizes().value(1), 0);
    QTest::mouseClick(hotSpot, Qt::LeftButton);
    QTRY_VERIFY(main->rect().intersects(right->geometry()));
    QVERIFY2(qAbs(form->mainSplitterPercent() - 47) <= 1, qPrintable(QString::number(form->mainSplitterPercent())));
    form->resize(970, 752);
    QTest::qWait(0);

    // The lists and the information panel keep their margins of 202 and 203 pixels.
    drag(second, 100);
    QCOMPARE(second->sizes().value(0), 202);
    drag(second, total(second) - 60);
    QVERIFY2(second->sizes().value(1) >= 203, qPrintable(QString::number(second->sizes().value(1))));
}

void TestMainForm::gridsFindAValueInAColumn()
{
    QDir().mkpath(m_dataFolder);
    const QString db = TestSupport::createCatalogue(m_dataFolder);
    const char* const titles[] = { "Солярис", "Сталкер", "Зеркало", "Солярис 2002", "Иваново детство" };
    for (int i = 0; i < 5; ++i)
        TestSupport::addContent(db, TestSupport::addDisk(db, i + 1, QString::fromUtf8(titles[i])), "x");
    auto app = start();
    MainForm* form = app->mainForm();
    Dataset* disks = app->dataModule()->diskQuery();
    auto* grid = form->findChild<DataGrid*>("DiskGrid");
    const int titleColumn = grid->datasetModel()->columnOfField("Title");
    grid->setFocus();
    grid->setCurrentIndex(grid->model()->index(0, titleColumn));

    // Ctrl+Shift+F in a grid opens its find dialog on the grid's current column.
    QTest::keyClick(grid, Qt::Key_F, Qt::ControlModifier | Qt::ShiftModifier);
    auto* dialog = form->findChild<QDialog*>("ColumnFindDialog");
    QVERIFY(dialog);
    QTRY_VERIFY(dialog->isVisible());
    QCOMPARE(dialog->findChild<QComboBox*>("FindColumn")->currentText(), QStringLiteral("Название"));
    auto* findNext = dialog->findChild<QPushButton*>("FindNextButton");
    QVERIFY(!findNext->isEnabled());
    typeText(dialog->findChild<QLineEdit*>("FindText"), QStringLiteral("солярис"));

    // Forward from the current row, any part, any case; the dialog stays for the next press.
    QTest::mouseClick(findNext, Qt::LeftButton);
    QCOMPARE(disks->value("Number").toInt(), 4);
    QVERIFY(dialog->isVisible());
    QTest::mouseClick(findNext, Qt::LeftButton);
    QCOMPARE(disks->value("Number").toInt(), 4);
    QCOMPARE(m_messages.texts(), QStringList { QStringLiteral("Значение «солярис» не найдено.") });

    // Backward, whole value: the exact title only.
    dialog->findChild<QRadioButton*>("Backward")->setChecked(true);
    dialog->findChild<QCheckBox*>("WholeValue")->setChecked(true);
    QTest::mouseClick(findNext, Qt::LeftButton);
    QCOMPARE(disks->value("Number").toInt(), 1);

    // Ctrl+Shift+F again brings the dialog back with its text; Enter finds; case now matters.
    dialog->findChild<QRadioButton*>("Forward")->setChecked(true);
    dialog->findChild<QCheckBox*>("WholeValue")->setChecked(false);
    dialog->findChild<QCheckBox*>("CaseSensitive")->setChecked(true);
    m_messages.clear();
    form->activateWindow();
    grid->setFocus();
    QTRY_VERIFY(grid->hasFocus());
    QTest::keyClick(grid, Qt::Key_F, Qt::ControlModifier | Qt::ShiftModifier);
    auto* text = dialog->findChild<QLineEdit*>("FindText");
    QCOMPARE(text->text(), QStringLiteral("солярис"));
    QTest::keyClick(text, Qt::Key_Return);
    QCOMPARE(disks->value("Number").toInt(), 1);
    QCOMPARE(m_messages.texts().size(), 1);
    text->clear();
    typeText(text, QStringLiteral("Солярис"));
    QTest::keyClick(text, Qt::Key_Return);
    QCOMPARE(disks->value("Number").toInt(), 4);
    QVERIFY(dialog->isVisible());
}

void TestMainForm::makeBigCatalogue()
{
    QDir().mkpath(m_dataFolder);
    const QString file = TestSupport::createCatalogue(m_dataFolder);
    TestSupport::execSql(file,
                         "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 2000) "
                         "INSERT INTO Диски (Number, Title, Home) SELECT i, 'Диск ' || i, 1 FROM n");
    TestSupport::execSql(file,
                         "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 399999) "
                         "INSERT INTO Содержимое (LinkKey, Content) SELECT 1 + i % 2000, 'Файл ' || i FROM n");
    QSettings raw(m_ini, QSettings::IniFormat);
    raw.setValue("SoftWare/Orbelt/Diskarium/WasRun", 1);
}

std::unique_ptr<Application> TestMainForm::startReading()
{
    auto app = start(false);
    // The lists are taken over only by the event loop, so the window is caught while it reads.
    if (!QTest::qWaitFor([&] { return app->catalogue()->isOpening() || app->mainForm()->isStarted(); }, 5000)
        || !app->catalogue()->isOpening())
        qWarning("the window was not caught reading its lists");
    return app;
}

void TestMainForm::windowIsLiveWhileListsAreRead()
{
    makeBigCatalogue();
    auto app = startReading();
    MainForm* form = app->mainForm();
    QVERIFY(app->catalogue()->isOpening());
    QVERIFY(!form->isStarted());
    // The window is up, says what it does and takes no command meanwhile.
    QVERIFY(form->isVisible());
    auto* progress = form->findChild<QProgressBar*>("OpenProgress");
    QVERIFY(progress->isVisible());
    QVERIFY2(progress->text().startsWith(QStringLiteral("Чтение каталога...")), qPrintable(progress->text()));
    QVERIFY(!form->menuBar()->isEnabled());
    for (QToolBar* bar : form->findChildren<QToolBar*>())
        QVERIFY2(!bar->isEnabled(), qPrintable(bar->objectName()));
    QTest::keyClick(form, Qt::Key_Q, Qt::ControlModifier);
    QVERIFY(form->isVisible());
    QVERIFY(m_messages.texts().isEmpty());

    QTRY_VERIFY_WITH_TIMEOUT(form->isStarted(), 10000);
    QVERIFY(!progress->isVisible());
    QVERIFY(form->menuBar()->isEnabled());
    QCOMPARE(form->findChild<QLabel*>("NumStatus")->text(), QStringLiteral("2000 из 2000"));
    QCOMPARE(app->dataModule()->conQuery()->rowCount(), 400000);
    QVERIFY(form->action("NewButton")->isEnabled());
    QVERIFY(form->findChild<QMenu*>("ExportItem")->menuAction()->isEnabled());
    QVERIFY(m_messages.texts().isEmpty());
    // The commands work again: the same key now closes the window.
    QTest::keyClick(form, Qt::Key_Q, Qt::ControlModifier);
    QVERIFY(!form->isVisible());
}

void TestMainForm::closingWhileListsAreReadLosesNothing()
{
    makeBigCatalogue();
    const QString file = m_dataFolder + "/KVRBase.kvd";
    const QStringList before = TestSupport::catalogueRows(file);
    auto app = startReading();
    QVERIFY(app->catalogue()->isOpening());
    app->mainForm()->close();
    QVERIFY(!app->catalogue()->isOpen());
    QVERIFY(!app->catalogue()->isOpening());
    QTest::qWait(100);
    QVERIFY(m_messages.texts().isEmpty());
    app.reset();
    QCOMPARE(TestSupport::catalogueRows(file), before);
}

QTEST_MAIN(TestMainForm)
#include "TestMainForm.moc"
