// The advanced search window over the running program: its controls and their states, the search it
// runs on the main window's lists, and its presets saved through the name dialog and chosen from the
// preset menu.

#include "Cp1251.h"
#include "DataGrid.h"
#include "FindForm.h"
#include "GuiTestSupport.h"
#include "PreSetForm.h"
#include "TestSupport.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>

class TestFindForm : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void findCommandOpensTheWindow();
    void controlsAndTheirStates();
    void searchFromTheWindow();
    void titleSearchRemovesFilterAndMarksDisks();
    void blankPatternSearchesNothing();
    void searchWithoutResult();
    void criteriaIgnoredWhileCollapsed();
    void listsFilledAtShowing();
    void presetMenuWithoutPresets();
    void presetSavedThroughTheDialog();
    void presetReplacedKeepsOtherKeys_data();
    void presetReplacedKeepsOtherKeys();
    void unsafePresetNamesRefused_data();
    void unsafePresetNamesRefused();
    void presetChosenFromTheMenu();
    void presetNameWithAmpersand();
    void presetFromFewerCategories();
    void presetWithoutButtonKeepsCriteriaOut();
    void brokenPresetLoadsWhatItCan();
    void unreadablePresetIsReported();

private:
    FindForm* openForm();
    void expand();
    void setHome(int index);
    void checkCategories(const QList<int>& rows);
    void choosePreset(const QString& caption);
    QString presetFile(const QString& name) const { return m_fixture->dataFolder() + "/Presets/" + name + ".ini"; }
    QStringList menuCaptions() const;
    QStringList contents() const;
    QStringList titles() const;
    template <typename T> T* child(const char* name) const
    {
        T* found = m_form->findChild<T*>(QString::fromLatin1(name));
        if (!found)
            qWarning("no %s", name);
        return found;
    }

    QTemporaryDir m_source;
    QString m_sourceFile;
    ProgramFixture* m_fixture = nullptr;
    std::unique_ptr<Application> m_app;
    MainForm* m_main = nullptr;
    BaseDataModule* m_data = nullptr;
    std::unique_ptr<FindForm> m_form;
};

void TestFindForm::initTestCase()
{
    m_sourceFile = TestSupport::createCatalogue(m_source.path());
    using TestSupport::addContent;
    using TestSupport::addDisk;
    using TestSupport::addRow;
    const QString& file = m_sourceFile;
    // Names out of order: the borrower list is by name (Анна, Борис, Иван), keys 1 Иван, 2 Анна, 3 Борис.
    for (const char* name : { "Иван", "Анна", "Борис" })
        addRow(file, "Люди", { { "Name", QString::fromUtf8(name) } });
    for (const char* c : { "Музыка", "Игры", "Фильмы" })
        addRow(file, "Категории", { { "Category", QString::fromUtf8(c) } });
    const auto lentTo = [](qint64 who, const char* category) {
        return QVariantMap { { "Home", 0 }, { "Who", who }, { "DateOut", "2025-01-10" }, { category, 1 } };
    };
    addContent(file, addDisk(file, 1, "Сборник abc", lentTo(2, "Cat0")), "abc 1.mp3");
    addContent(file, addDisk(file, 5, "Игра abc", lentTo(1, "Cat1")), "abc setup.exe");
    addContent(file, addDisk(file, 15, "50%abc", { { "Cat2", 1 } }), "ABCD.avi");
    const qint64 film = addDisk(file, 50, "Кино 50 лет", lentTo(2, "Cat2"));
    addContent(file, film, "abc фильм.avi");
    addContent(file, film, "Другое.avi");
    addContent(file, addDisk(file, 7, "It's -- done", {}), "x_y.txt");
}

void TestFindForm::init()
{
    m_fixture = new ProgramFixture;
    m_fixture->markWasRun();
    QVERIFY(QFile::copy(m_sourceFile, m_fixture->databaseFile()));
    QVERIFY(QFile::setPermissions(m_fixture->databaseFile(), QFile::ReadOwner | QFile::WriteOwner));
    m_app = m_fixture->start();
    m_main = m_app->mainForm();
    m_data = m_app->dataModule();
    QVERIFY(m_data->isConnected());
    // The main window is up and active, as when its command opens the search window.
    QVERIFY(QTest::qWaitForWindowActive(m_main));
    m_form = std::make_unique<FindForm>(m_app->catalogue(), m_main);
}

void TestFindForm::cleanup()
{
    QVERIFY2(m_fixture->messages.unexpected().isEmpty(), qPrintable(m_fixture->messages.unexpected().join('\n')));
    m_form.reset();
    m_app.reset();
    delete m_fixture;
    m_fixture = nullptr;
}

FindForm* TestFindForm::openForm()
{
    // Modal as the main window opens it, without waiting for it to close.
    m_form->open();
    if (!QTest::qWaitFor([&] { return m_form->isActiveWindow(); }))
        qWarning("search window not active");
    return m_form.get();
}

void TestFindForm::expand()
{
    if (m_form->moreCaption() != QStringLiteral("Скрыть <<"))
        QTest::mouseClick(child<QPushButton>("MoreButton"), Qt::LeftButton);
}

void TestFindForm::setHome(int index)
{
    QTest::mouseClick(child<QAbstractButton>(QStringLiteral("HomeRadioButton%1").arg(index).toLatin1().constData()),
                      Qt::LeftButton);
}

void TestFindForm::checkCategories(const QList<int>& rows)
{
    auto* list = child<QListWidget>("CatCheckList");
    for (int i = 0; i < list->count(); ++i)
        list->item(i)->setCheckState(rows.contains(i) ? Qt::Checked : Qt::Unchecked);
}

QStringList TestFindForm::menuCaptions() const
{
    QStringList out;
    for (QAction* a : child<QMenu>("PreSetPopupMenu")->actions())
        out << a->objectName() + QLatin1Char(' ') + a->text();
    return out;
}

void TestFindForm::choosePreset(const QString& caption)
{
    auto* menu = child<QMenu>("PreSetPopupMenu");
    for (QAction* a : menu->actions()) {
        if (a->text() == caption) {
            a->trigger();
            return;
        }
    }
    QFAIL(qPrintable("no menu item " + caption));
}

static QStringList sortedColumn(Dataset* list, const char* field)
{
    QStringList out;
    for (int r = 0; r < list->rowCount(); ++r)
        out << list->value(r, list->fieldIndex(field)).toString();
    out.sort();
    return out;
}

QStringList TestFindForm::contents() const
{
    return sortedColumn(m_data->conQuery(), "Content");
}

QStringList TestFindForm::titles() const
{
    return sortedColumn(m_data->diskQuery(), "Title");
}

void TestFindForm::findCommandOpensTheWindow()
{
    QAction* find = m_main->action("FindButton");
    QCOMPARE(find->text(), QStringLiteral("Найти..."));
    QCOMPARE(find->shortcut(), QKeySequence(QStringLiteral("Ctrl+F")));
    FindForm* seen = nullptr;
    bool focused = false;
    QTimer::singleShot(0, this, [&] {
        seen = qobject_cast<FindForm*>(QApplication::activeModalWidget());
        if (!seen)
            return;
        auto* edit = seen->findChild<QLineEdit*>("FindEdit");
        focused = QTest::qWaitFor([&] { return edit->hasFocus(); });
        typeText(edit, QStringLiteral("фильм"));
        // Enter in the pattern runs the search.
        QTest::keyClick(edit, Qt::Key_Return);
        if (seen->isVisible())
            seen->reject();
    });
    triggerAction(m_main, "FindButton");
    QVERIFY(seen);
    QCOMPARE(seen->windowTitle(), QStringLiteral("Поиск"));
    QVERIFY(focused);
    QVERIFY(!seen->isVisible());
    QCOMPARE(contents(), QStringList({ "abc фильм.avi" }));
    // The same window comes up again, with the pattern it had.
    FindForm* again = nullptr;
    QString pattern;
    QTimer::singleShot(0, this, [&] {
        again = qobject_cast<FindForm*>(QApplication::activeModalWidget());
        if (!again)
            return;
        pattern = again->findChild<QLineEdit*>("FindEdit")->text();
        QTest::mouseClick(again->findChild<QPushButton*>("CancelFindButton"), Qt::LeftButton);
    });
    triggerAction(m_main, "FindButton");
    QCOMPARE(again, seen);
    QCOMPARE(pattern, QStringLiteral("фильм"));
    QVERIFY(!again->isVisible());
    // "Отмена" leaves the lists as they were.
    QCOMPARE(contents(), QStringList({ "abc фильм.avi" }));
}

void TestFindForm::controlsAndTheirStates()
{
    openForm();
    QCOMPARE(child<QComboBox>("WhereComboBox")->currentText(), QStringLiteral("Содержимое"));
    QCOMPARE(child<QComboBox>("FindOptComboBox")->currentText(), QStringLiteral("С любой частью поля"));
    QCOMPARE(child<QComboBox>("FindOptComboBox")->count(), 3);
    auto* more = child<QPushButton>("MoreButton");
    auto* addon = child<QGroupBox>("AddonGroupBox");
    QCOMPARE(more->text(), QStringLiteral("Дополнительно >>"));
    QVERIFY(!addon->isVisible());
    const int collapsedHeight = m_form->height();
    const int width = m_form->width();
    QTest::mouseClick(more, Qt::LeftButton);
    QCOMPARE(more->text(), QStringLiteral("Скрыть <<"));
    QCOMPARE(m_form->moreCaption(), QStringLiteral("Скрыть <<"));
    QTRY_VERIFY(addon->isVisible());
    QTRY_VERIFY(m_form->height() > collapsedHeight);
    QCOMPARE(m_form->width(), width);
    QCOMPARE(addon->title(), QStringLiteral("Дополнительные настройки"));
    QCOMPARE(child<QGroupBox>("HomeRadioGroup")->title(), QStringLiteral("В наличии"));
    QVERIFY(child<QAbstractButton>("HomeRadioButton0")->isChecked());
    // The borrower shows only with "Нет".
    auto* who = child<QComboBox>("WhoComboBox");
    QVERIFY(!who->isVisible());
    setHome(2);
    QVERIFY(who->isVisible());
    setHome(1);
    QVERIFY(!who->isVisible());
    QTest::mouseClick(more, Qt::LeftButton);
    QCOMPARE(more->text(), QStringLiteral("Дополнительно >>"));
    QTRY_COMPARE(m_form->height(), collapsedHeight);
    QCOMPARE(child<QToolButton>("SavePreSetBitBtn")->toolTip(), QStringLiteral("Сохранить предустановки"));
    QCOMPARE(child<QToolButton>("LoadPreSetButton")->toolTip(), QStringLiteral("Загрузить предустановки"));
    QCOMPARE(child<QPushButton>("FindButton")->text(), QStringLiteral("Найти"));
    QVERIFY(child<QPushButton>("FindButton")->isDefault());
    QCOMPARE(child<QPushButton>("CancelFindButton")->text(), QStringLiteral("Отмена"));
}

void TestFindForm::searchFromTheWindow()
{
    openForm();
    typeText(child<QLineEdit>("FindEdit"), QStringLiteral("abc"));
    expand();
    checkCategories({ 0, 2 });
    setHome(2);
    auto* who = child<QComboBox>("WhoComboBox");
    who->setCurrentIndex(who->findText(QStringLiteral("Анна")));
    QTest::mouseClick(child<QPushButton>("FindButton"), Qt::LeftButton);
    QVERIFY(!m_form->isVisible());
    QVERIFY(m_fixture->messages.texts().isEmpty());

    Dataset* conQuery = m_data->conQuery();
    const QStringList lines = BaseDataModule::conQueryBaseLines()
        + QStringList { "AND (Cat0 LIKE True OR Cat2 LIKE True)", "AND Диски.Home LIKE False",
                        "AND Диски.Who = :WhoKey" };
    QCOMPARE(conQuery->sql(), lines);
    QCOMPARE(conQuery->parameter("FindText").toString(), QStringLiteral("%abc%"));
    QCOMPARE(conQuery->parameter("WhoKey").toInt(), 2);
    QCOMPARE(contents(), QStringList({ "abc 1.mp3", "abc фильм.avi" }));
    // The main window shows the result on its page, marked, with "Показать всё" at hand.
    auto* pages = m_main->findChild<QTabWidget*>("GridControl");
    QCOMPARE(pages->currentIndex(), 1);
    QVERIFY(!pages->tabIcon(1).isNull());
    QVERIFY(pages->tabIcon(0).isNull());
    QVERIFY(m_main->action("AllButton")->isEnabled());
    QVERIFY(m_main->action("EditButton")->isEnabled());
    QCOMPARE(m_main->findChild<QLabel*>("NumStatus")->text(), QStringLiteral("2 из 6"));
    QCOMPARE(m_data->conQuery()->currentRow(), 0);

    triggerAction(m_main, "AllButton");
    QCOMPARE(conQuery->sql(), BaseDataModule::conQueryBaseLines());
    QCOMPARE(conQuery->rowCount(), 6);
    QVERIFY(pages->tabIcon(1).isNull());
    QVERIFY(!m_main->action("AllButton")->isEnabled());
}

void TestFindForm::titleSearchRemovesFilterAndMarksDisks()
{
    triggerAction(m_main, "YesButton");
    auto* pages = m_main->findChild<QTabWidget*>("GridControl");
    pages->setCurrentIndex(1);
    openForm();
    typeText(child<QLineEdit>("FindEdit"), QStringLiteral("50"));
    child<QComboBox>("WhereComboBox")->setCurrentIndex(1);
    child<QComboBox>("FindOptComboBox")->setCurrentIndex(1);
    QTest::mouseClick(child<QPushButton>("FindButton"), Qt::LeftButton);
    QVERIFY(!m_form->isVisible());
    QCOMPARE(pages->currentIndex(), 0);
    QVERIFY(!m_data->diskQuery()->isFiltered());
    QCOMPARE(m_data->diskQuery()->parameter("FindText").toString(), QStringLiteral("50%"));
    QCOMPARE(titles(), QStringList({ "50%abc" }));
    // The filter's icon is gone, the search's marker is on the disks page.
    QVERIFY(!pages->tabIcon(0).isNull());
    QVERIFY(pages->tabIcon(0).pixmap(16).toImage() != QIcon(QStringLiteral(":/icons/filter.svg")).pixmap(16).toImage());
    QCOMPARE(m_main->findChild<QLabel*>("NumStatus")->text(), QStringLiteral("1 из 5"));

    // A number search: every disk whose number holds a 5.
    openForm();
    child<QLineEdit>("FindEdit")->setText(QStringLiteral("5"));
    child<QComboBox>("WhereComboBox")->setCurrentIndex(2);
    child<QComboBox>("FindOptComboBox")->setCurrentIndex(0);
    QTest::mouseClick(child<QPushButton>("FindButton"), Qt::LeftButton);
    QCOMPARE(titles(), QStringList({ "50%abc", "Игра abc", "Кино 50 лет" }));
    QCOMPARE(m_data->diskQuery()->parameter("FindNum").toString(), QStringLiteral("%5%"));
    QCOMPARE(m_data->diskQuery()->parameter("FindText").toString(), QStringLiteral("%"));

    // A title with a quote and two dashes is found as typed.
    openForm();
    child<QLineEdit>("FindEdit")->setText(QStringLiteral("It's --"));
    child<QComboBox>("WhereComboBox")->setCurrentIndex(1);
    QTest::mouseClick(child<QPushButton>("FindButton"), Qt::LeftButton);
    QCOMPARE(titles(), QStringList({ "It's -- done" }));
    QCOMPARE(TestSupport::querySql(m_fixture->databaseFile(), "SELECT COUNT(*) FROM Диски").toInt(), 5);
    QVERIFY(m_fixture->messages.texts().isEmpty());
}

void TestFindForm::blankPatternSearchesNothing()
{
    openForm();
    const QStringList before = BaseDataModule::conQueryBaseLines();
    for (const QString& text : { QString(), QStringLiteral("   ") }) {
        m_fixture->messages.clear();
        child<QLineEdit>("FindEdit")->setText(text);
        QTest::mouseClick(child<QPushButton>("FindButton"), Qt::LeftButton);
        QCOMPARE(m_fixture->messages.texts(), QStringList({ "Задайте строку поиска!" }));
        QCOMPARE(m_fixture->messages.shown().first().icon, MessageService::Icon::Information);
        QCOMPARE(m_fixture->messages.shown().first().caption, QStringLiteral("Внимание!"));
        QVERIFY(m_form->isVisible());
        QVERIFY(child<QLineEdit>("FindEdit")->hasFocus());
    }
    QVERIFY(!m_main->action("AllButton")->isEnabled());
    QCOMPARE(m_data->conQuery()->sql(), before);
    QCOMPARE(m_data->conQuery()->rowCount(), 6);
}

void TestFindForm::searchWithoutResult()
{
    openForm();
    typeText(child<QLineEdit>("FindEdit"), QStringLiteral("нет такого"));
    QTest::mouseClick(child<QPushButton>("FindButton"), Qt::LeftButton);
    QCOMPARE(m_fixture->messages.texts(), QStringList({ "Поиск не дал результатов!" }));
    QCOMPARE(m_fixture->messages.shown().first().icon, MessageService::Icon::Information);
    QVERIFY(m_form->isVisible());
    QVERIFY(child<QLineEdit>("FindEdit")->hasFocus());
    auto* pages = m_main->findChild<QTabWidget*>("GridControl");
    QCOMPARE(pages->currentIndex(), 1);
    QVERIFY(pages->tabIcon(1).isNull());
    QCOMPARE(m_data->conQuery()->sql(), BaseDataModule::conQueryBaseLines());
    QCOMPARE(m_data->conQuery()->parameter("FindText").toString(), QStringLiteral("%"));
    QCOMPARE(m_data->conQuery()->rowCount(), 6);
    QVERIFY(!m_main->action("AllButton")->isEnabled());
    QCOMPARE(m_main->findChild<QLabel*>("NumStatus")->text(), QStringLiteral("6 из 6"));
}

void TestFindForm::criteriaIgnoredWhileCollapsed()
{
    openForm();
    child<QLineEdit>("FindEdit")->setText(QStringLiteral("abc"));
    expand();
    checkCategories({ 1 });
    setHome(1);
    child<QComboBox>("DiskTypeComboBox")->setCurrentIndex(1);
    QTest::mouseClick(child<QPushButton>("MoreButton"), Qt::LeftButton);
    QCOMPARE(m_form->criteria().moreCaption, QStringLiteral("Дополнительно >>"));
    QTest::mouseClick(child<QPushButton>("FindButton"), Qt::LeftButton);
    QCOMPARE(m_data->conQuery()->sql().size(), 4);
    QCOMPARE(contents(), QStringList({ "ABCD.avi", "abc 1.mp3", "abc setup.exe", "abc фильм.avi" }));
}

void TestFindForm::listsFilledAtShowing()
{
    openForm();
    auto* who = child<QComboBox>("WhoComboBox");
    QStringList borrowers;
    for (int i = 0; i < who->count(); ++i)
        borrowers << who->itemText(i);
    QCOMPARE(borrowers, QStringList({ "Не учитывать", "Анна", "Борис", "Иван" }));
    auto* types = child<QComboBox>("DiskTypeComboBox");
    QCOMPARE(types->itemText(0), QStringLiteral("Не учитывать"));
    QCOMPARE(types->count(), 1 + m_data->diskTypeTable()->rowCount());
    QCOMPARE(types->itemText(1), m_data->diskTypeTable()->value(0, m_data->diskTypeTable()->fieldIndex("DiskType")));
    auto* cats = child<QListWidget>("CatCheckList");
    QCOMPARE(cats->count(), 3);
    QCOMPARE(cats->item(2)->text(), QStringLiteral("Фильмы"));

    // Marks and choices stay between showings; the borrower and media lists start again.
    expand();
    checkCategories({ 1 });
    setHome(2);
    who->setCurrentIndex(2);
    types->setCurrentIndex(2);
    child<QLineEdit>("FindEdit")->setText(QStringLiteral("abc"));
    m_form->reject();
    openForm();
    QCOMPARE(cats->item(1)->checkState(), Qt::Checked);
    QVERIFY(child<QAbstractButton>("HomeRadioButton2")->isChecked());
    QCOMPARE(who->currentIndex(), 0);
    QCOMPARE(types->currentIndex(), 0);
    QCOMPARE(child<QLineEdit>("FindEdit")->text(), QStringLiteral("abc"));
    QCOMPARE(m_form->moreCaption(), QStringLiteral("Скрыть <<"));

    // A category added elsewhere: the list is filled again at the next showing, unchecked.
    m_form->reject();
    Dataset* catTable = m_data->catTable();
    QVERIFY(catTable->append());
    catTable->setValue("Category", QStringLiteral("Книги"));
    QVERIFY(catTable->post());
    m_app->catalogue()->notifyCategoriesChanged();
    openForm();
    QCOMPARE(cats->count(), 4);
    QCOMPARE(cats->item(3)->text(), QStringLiteral("Книги"));
    QCOMPARE(cats->item(1)->checkState(), Qt::Unchecked);
}

void TestFindForm::presetMenuWithoutPresets()
{
    openForm();
    QCOMPARE(menuCaptions(), QStringList({ "N1 (нет предустановок)" }));
    const AdvancedSearch::Criteria before = m_form->criteria();
    choosePreset(QStringLiteral("(нет предустановок)"));
    QVERIFY(m_fixture->messages.texts().isEmpty());
    QCOMPARE(m_form->criteria().moreCaption, before.moreCaption);
    // An empty folder lists nothing either, and neither do a folder or a file of another ending.
    QVERIFY(QDir().mkpath(m_fixture->dataFolder() + "/Presets/Папка.ini"));
    TestSupport::writeFile(presetFile("Old").replace(".ini", ".INI"), "[Where]\r\nItemIndex=1\r\n");
    TestSupport::writeFile(presetFile("x"), "[Where]\r\nItemIndex=1\r\n");
    m_form->fillPresetMenu();
    QCOMPARE(menuCaptions(), QStringList({ "N1 x" }));
}

void TestFindForm::presetSavedThroughTheDialog()
{
    openForm();
    // Panel open, content search, mode 0, "Нет" with the third borrower, three categories with the
    // second checked.
    expand();
    checkCategories({ 1 });
    setHome(2);
    child<QComboBox>("WhoComboBox")->setCurrentIndex(3);
    // The dialog lives only while it is shown: what it showed is taken down while it is up.
    bool seen = false;
    bool focused = false;
    QString title;
    QString startText = QStringLiteral("-");
    QTimer::singleShot(0, this, [&] {
        auto* dialog = qobject_cast<PreSetForm*>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        seen = true;
        title = dialog->windowTitle();
        auto* combo = dialog->findChild<QComboBox*>("PreSetComboBox");
        focused = QTest::qWaitFor([&] { return combo->hasFocus(); });
        startText = combo->currentText();
        typeText(combo->lineEdit(), QStringLiteral("Фильмы у Бориса"));
        QTest::mouseClick(dialog->findChild<QPushButton*>("OkButton"), Qt::LeftButton);
        if (dialog->isVisible())
            dialog->reject();
    });
    QTest::mouseClick(child<QToolButton>("SavePreSetBitBtn"), Qt::LeftButton);
    QVERIFY(seen);
    QCOMPARE(title, QStringLiteral("Задайте имя предустановки"));
    QVERIFY(focused);
    QCOMPARE(startText, QString());
    QVERIFY(m_fixture->messages.texts().isEmpty());
    const QByteArray expected = "[Form]\r\nHeight=350\r\n\r\n[Where]\r\nItemIndex=0\r\n\r\n[Opt]\r\nItemIndex=0\r\n\r\n"
                                "[Button]\r\nCaption=\xd1\xea\xf0\xfb\xf2\xfc <<\r\n\r\n"
                                "[Home]\r\nHeight=85\r\nItemIndex=2\r\n\r\n[Who]\r\nItemIndex=3\r\n\r\n"
                                "[Categories]\r\nCat0=0\r\nCat1=1\r\nCat2=0\r\n\r\n";
    QCOMPARE(TestSupport::readFile(presetFile("Фильмы у Бориса")), expected);
    // The menu knows it at once.
    QCOMPARE(menuCaptions(), QStringList({ "N1 Фильмы у Бориса" }));
}

void TestFindForm::presetReplacedKeepsOtherKeys_data()
{
    QTest::addColumn<bool>("replace");
    QTest::newRow("Да replaces") << true;
    QTest::newRow("Нет keeps the file and the dialog") << false;
}

void TestFindForm::presetReplacedKeepsOtherKeys()
{
    QFETCH(bool, replace);
    // From a time with ten categories.
    const QByteArray old = "[Where]\r\nItemIndex=2\r\n\r\n[Categories]\r\nCat0=1\r\nCat1=1\r\nCat9=1\r\n\r\n";
    TestSupport::writeFile(presetFile("Старый"), old);
    openForm();
    child<QComboBox>("WhereComboBox")->setCurrentIndex(1);
    checkCategories({ 2 });
    PreSetForm dialog(
        m_fixture->dataFolder() + "/",
        [this](const QString& name, QString* error) { return m_form->savePreset(name, error); }, m_form.get());
    QSignalSpy changed(&dialog, &PreSetForm::presetsChanged);
    dialog.open();
    QTRY_VERIFY(dialog.isVisible());
    auto* combo = dialog.findChild<QComboBox*>("PreSetComboBox");
    QCOMPARE(combo->count(), 1);
    QCOMPARE(combo->itemText(0), QStringLiteral("Старый"));
    combo->setCurrentIndex(0);
    m_fixture->messages.setNextAnswer(replace ? QMessageBox::Yes : QMessageBox::No);
    QTest::mouseClick(dialog.findChild<QPushButton*>("OkButton"), Qt::LeftButton);
    QCOMPARE(m_fixture->messages.texts(), QStringList({ "Предустановка с таким именем уже существует.\nЗаменить?" }));
    QCOMPARE(m_fixture->messages.shown().first().icon, MessageService::Icon::Question);
    QCOMPARE(changed.count(), 1);
    QCOMPARE(dialog.isVisible(), !replace);
    const QByteArray now = TestSupport::readFile(presetFile("Старый"));
    if (!replace) {
        QCOMPARE(now, old);
        dialog.reject();
        return;
    }
    QVERIFY(now.contains("[Where]\r\nItemIndex=1\r\n"));
    QVERIFY(now.contains("[Categories]\r\nCat0=0\r\nCat1=0\r\nCat9=1\r\nCat2=1\r\n"));
}

void TestFindForm::unsafePresetNamesRefused_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("message");
    const QString separators = QStringLiteral("Имя предустановки не может содержать символы \"/\" и \"\\\".");
    QTest::newRow("empty") << ""
                           << "Введите имя для предустановки!";
    QTest::newRow("parent folder") << "../Evil" << separators;
    QTest::newRow("absolute") << "/tmp/evil" << separators;
    QTest::newRow("backslash") << "..\\Evil" << separators;
    QTest::newRow("dot dot") << ".."
                             << "Имя предустановки не может быть \".\" или \"..\".";
    QTest::newRow("tab") << "a\tb"
                         << "Имя предустановки не может содержать управляющие символы.";
    QTest::newRow("not in Windows-1251")
        << "Кино 🎬"
        << "Имя предустановки не может содержать символ «🎬»: такое имя нельзя сохранить в резервной копии базы.";
    QTest::newRow("ampersand")
        << "Том & Джерри"
        << "Имя предустановки не может содержать символ «&»: такую предустановку нельзя будет выбрать в меню.";
}

void TestFindForm::unsafePresetNamesRefused()
{
    QFETCH(QString, name);
    QFETCH(QString, message);
    openForm();
    const QString root = QFileInfo(m_fixture->dataFolder()).path();
    const QStringList before = TestSupport::treeDigest(root);
    PreSetForm dialog(
        m_fixture->dataFolder(), [this](const QString& n, QString* error) { return m_form->savePreset(n, error); },
        m_form.get());
    dialog.open();
    QTRY_VERIFY(dialog.isVisible());
    dialog.findChild<QComboBox*>("PreSetComboBox")->setEditText(name);
    QTest::mouseClick(dialog.findChild<QPushButton*>("OkButton"), Qt::LeftButton);
    QCOMPARE(m_fixture->messages.texts(), QStringList { message });
    QCOMPARE(m_fixture->messages.shown().first().icon, MessageService::Icon::Warning);
    QVERIFY(dialog.isVisible());
    QCOMPARE(TestSupport::treeDigest(root), before);
    dialog.reject();
}

void TestFindForm::presetChosenFromTheMenu()
{
    // Written by the Windows version: Windows-1251, the title search by its start, in stock.
    TestSupport::writeFile(
        presetFile("Игры в наличии"),
        Cp1251::fromUnicode(QStringLiteral("[Form]\r\nHeight=350\r\n\r\n[Where]\r\nItemIndex=1\r\n\r\n"
                                           "[Opt]\r\nItemIndex=1\r\n\r\n[Button]\r\nCaption=Скрыть "
                                           "<<\r\n\r\n[Home]\r\nHeight=40\r\nItemIndex=1\r\n\r\n[Who]"
                                           "\r\nItemIndex=0\r\n\r\n[Categories]\r\nCat0=0\r\nCat1=1\r\n"
                                           "Cat2=0\r\n\r\n")));
    TestSupport::writeFile(presetFile("Анна"),
                           "[Where]\r\nItemIndex=0\r\n[Home]\r\nItemIndex=2\r\n[Who]\r\nItemIndex=1\r\n");
    openForm();
    QCOMPARE(menuCaptions(), QStringList({ "N1 Анна", "N2 Игры в наличии" }));
    choosePreset(QStringLiteral("Игры в наличии"));
    QVERIFY(m_fixture->messages.texts().isEmpty());
    QCOMPARE(child<QComboBox>("WhereComboBox")->currentIndex(), 1);
    QCOMPARE(child<QComboBox>("FindOptComboBox")->currentIndex(), 1);
    QCOMPARE(child<QPushButton>("MoreButton")->text(), QStringLiteral("Скрыть <<"));
    QTRY_VERIFY(child<QGroupBox>("AddonGroupBox")->isVisible());
    QVERIFY(child<QAbstractButton>("HomeRadioButton1")->isChecked());
    QCOMPARE(child<QListWidget>("CatCheckList")->item(1)->checkState(), Qt::Checked);
    child<QLineEdit>("FindEdit")->setText(QStringLiteral("игра"));
    QTest::mouseClick(child<QPushButton>("FindButton"), Qt::LeftButton);
    QCOMPARE(m_fixture->messages.texts(), QStringList({ "Поиск не дал результатов!" }));

    // The borrower by position: Анна is the first after "Не учитывать".
    m_fixture->messages.clear();
    choosePreset(QStringLiteral("Анна"));
    QVERIFY(m_fixture->messages.texts().isEmpty());
    QCOMPARE(child<QComboBox>("WhoComboBox")->currentText(), QStringLiteral("Анна"));
    QVERIFY(child<QAbstractButton>("HomeRadioButton2")->isChecked());
    // Saved without a caption, the criteria stay out: the whole list is searched.
    QCOMPARE(m_form->moreCaption(), QStringLiteral("Дополнительо >>"));
    child<QLineEdit>("FindEdit")->setText(QStringLiteral("abc"));
    QTest::mouseClick(child<QPushButton>("FindButton"), Qt::LeftButton);
    QCOMPARE(contents(), QStringList({ "ABCD.avi", "abc 1.mp3", "abc setup.exe", "abc фильм.avi" }));
}

void TestFindForm::presetNameWithAmpersand()
{
    // Made outside the program: listed, but the menu takes its "&" for a keyboard marker.
    TestSupport::writeFile(presetFile("A&B"), "[Where]\r\nItemIndex=2\r\n[Button]\r\nCaption=Hidden\r\n");
    openForm();
    child<QComboBox>("WhereComboBox")->setCurrentIndex(1);
    QCOMPARE(menuCaptions(), QStringList({ "N1 A&B" }));
    choosePreset(QStringLiteral("A&B"));
    // "AB" does not exist: every value takes its default, without a message.
    QVERIFY(m_fixture->messages.texts().isEmpty());
    QCOMPARE(child<QComboBox>("WhereComboBox")->currentIndex(), 0);
    QCOMPARE(m_form->moreCaption(), QStringLiteral("Дополнительо >>"));
    QVERIFY(!QFileInfo::exists(presetFile("AB")));
}

void TestFindForm::presetFromFewerCategories()
{
    // Saved with five categories, applied after a sixth was added.
    Dataset* catTable = m_data->catTable();
    for (const char* name : { "Книги", "Фото", "Софт" }) {
        QVERIFY(catTable->append());
        catTable->setValue("Category", QString::fromUtf8(name));
        QVERIFY(catTable->post());
        m_app->catalogue()->notifyCategoriesChanged();
        if (catTable->rowCount() == 5) {
            openForm();
            expand();
            checkCategories({ 0, 2, 4 });
            QVERIFY(m_form->savePreset(QStringLiteral("Пять")));
            m_form->reject();
        }
    }
    QCOMPARE(catTable->rowCount(), 6);
    openForm();
    auto* cats = child<QListWidget>("CatCheckList");
    QCOMPARE(cats->count(), 6);
    checkCategories({ 1, 3, 5 });
    choosePreset(QStringLiteral("Пять"));
    QList<int> checked;
    for (int i = 0; i < cats->count(); ++i) {
        if (cats->item(i)->checkState() == Qt::Checked)
            checked << i;
    }
    QCOMPARE(checked, QList<int>({ 0, 2, 4 }));
    QVERIFY(m_fixture->messages.texts().isEmpty());
}

void TestFindForm::presetWithoutButtonKeepsCriteriaOut()
{
    TestSupport::writeFile(presetFile("Без кнопки"),
                           "[Form]\r\nHeight=350\r\n[Home]\r\nHeight=85\r\nItemIndex=2\r\n[Categories]\r\nCat1=1\r\n");
    openForm();
    expand();
    choosePreset(QStringLiteral("Без кнопки"));
    QCOMPARE(child<QPushButton>("MoreButton")->text(), QStringLiteral("Дополнительо >>"));
    QTRY_VERIFY(!child<QGroupBox>("AddonGroupBox")->isVisible());
    child<QLineEdit>("FindEdit")->setText(QStringLiteral("abc"));
    QTest::mouseClick(child<QPushButton>("FindButton"), Qt::LeftButton);
    QCOMPARE(m_data->conQuery()->sql().size(), 4);
    QCOMPARE(contents().size(), 4);
    // One click shows the criteria.
    openForm();
    QTest::mouseClick(child<QPushButton>("MoreButton"), Qt::LeftButton);
    QCOMPARE(m_form->moreCaption(), QStringLiteral("Скрыть <<"));
}

void TestFindForm::brokenPresetLoadsWhatItCan()
{
    TestSupport::writeFile(presetFile("Сломанный"),
                           QByteArray("[Where]\r\nItemIndex=1\r\n") + QByteArray("\x00\x01garbage\r\n", 11)
                               + QByteArray("[Opt]\r\nItemIndex=9\r\n[Categories]\r\nCat0=yes\r\nCat2=1\r\n"));
    openForm();
    child<QComboBox>("FindOptComboBox")->setCurrentIndex(2);
    choosePreset(QStringLiteral("Сломанный"));
    QCOMPARE(m_fixture->messages.shown().size(), 1);
    const auto shown = m_fixture->messages.shown().first();
    QCOMPARE(shown.icon, MessageService::Icon::Warning);
    QVERIFY2(shown.text.startsWith(QStringLiteral("Предустановка «Сломанный» загружена не полностью")),
             qPrintable(shown.text));
    QVERIFY(shown.text.contains(QStringLiteral("строка 3: «\uFFFD\uFFFDgarbage»")));
    QVERIFY(shown.text.contains(QStringLiteral("[Opt] ItemIndex=9: такой позиции в списке нет")));
    QVERIFY(shown.text.contains(QStringLiteral("[Categories] Cat0=yes: не число")));
    // What could be read is applied; what was skipped takes its default.
    QCOMPARE(child<QComboBox>("WhereComboBox")->currentIndex(), 1);
    QCOMPARE(child<QComboBox>("FindOptComboBox")->currentIndex(), 0);
    auto* cats = child<QListWidget>("CatCheckList");
    QCOMPARE(cats->item(0)->checkState(), Qt::Unchecked);
    QCOMPARE(cats->item(2)->checkState(), Qt::Checked);
}

void TestFindForm::unreadablePresetIsReported()
{
    TestSupport::writeFile(presetFile("Огромный"), QByteArray(SearchPresets::MaxFileBytes + 10, '='));
    openForm();
    child<QComboBox>("WhereComboBox")->setCurrentIndex(2);
    choosePreset(QStringLiteral("Огромный"));
    QCOMPARE(m_fixture->messages.texts(),
             QStringList({ "Не удалось загрузить файл " + m_app->catalogue()->dataFolder() + "Presets/Огромный.ini" }));
    QCOMPARE(m_fixture->messages.shown().first().icon, MessageService::Icon::Error);
    QCOMPARE(m_fixture->messages.shown().first().caption, QStringLiteral("Ошибка!"));
    QVERIFY(!m_fixture->messages.shown().first().details.isEmpty());
    QCOMPARE(child<QComboBox>("WhereComboBox")->currentIndex(), 2);
}

QTEST_MAIN(TestFindForm)
#include "TestFindForm.moc"
