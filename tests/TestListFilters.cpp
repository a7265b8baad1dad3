// Filters and the quick search of the main window, driven through its commands and its edit.

#include "BaseDataModule.h"
#include "DataGrid.h"
#include "Dataset.h"
#include "FilterCommands.h"
#include "GuiTestSupport.h"
#include "TestSupport.h"

#include <QAction>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTimer>

class TestListFilters : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void categoryFilterNarrowsBothLists();
    void stockFiltersAndMenuMarks_data();
    void stockFiltersAndMenuMarks();
    void movieFilterWithoutFilmCategoryShowsNothing();
    void movieFilterShowsFilmDisks();
    void quickSearchRunsOnceAfterTheLastKey();
    void quickSearchMatchesLiterally_data();
    void quickSearchMatchesLiterally();
    void emptyTextShowsAllAtOnce();
    void searchOnContentsPage();
    void searchRemovesFilterAndPageChangeEmptiesSearch();

private:
    QStringList titles() const;
    void type(const QString& text);

    ProgramFixture* m_fixture = nullptr;
    std::unique_ptr<Application> m_app;
    MainForm* m_form = nullptr;
    BaseDataModule* m_data = nullptr;
};

void TestListFilters::init()
{
    m_fixture = new ProgramFixture;
    m_fixture->markWasRun();
    const QString file = TestSupport::createCatalogue(m_fixture->dataFolder());
    using TestSupport::addContent;
    using TestSupport::addDisk;
    using TestSupport::addRow;
    for (const char* c : { "Музыка", "Игры", "Софт", "Фильмы" })
        addRow(file, "Категории", { { "Category", QString::fromUtf8(c) } });
    addRow(file, "Люди", { { "Name", "Ира" } });
    addContent(file, addDisk(file, 1, "Ёжик в тумане", { { "Cat3", 1 } }), "Ёжик.avi");
    addContent(file, addDisk(file, 2, "Скидка 50% всем", { { "Cat0", 1 } }), "sale_50%.txt");
    addContent(file, addDisk(file, 3, "Скидка 500 всем", { { "Home", 0 }, { "Who", 1 }, { "DateOut", "2024-01-01" } }),
               "x");
    const qint64 d4 = addDisk(file, 4, "file_name [draft]", { { "Cat3", 1 }, { "Home", 0 }, { "Who", 1 } });
    addContent(file, d4, "draft_1.doc");
    addContent(file, d4, "draft_2.doc");
    addContent(file, addDisk(file, 5, "fileXname draft", {}), "ЁЖИК-2.mkv");
    m_app = m_fixture->start();
    m_form = m_app->mainForm();
    m_data = m_app->dataModule();
    QVERIFY(m_data->isConnected());
}

void TestListFilters::cleanup()
{
    QVERIFY2(m_fixture->messages.unexpected().isEmpty(), qPrintable(m_fixture->messages.unexpected().join('\n')));
    m_app.reset();
    delete m_fixture;
    m_fixture = nullptr;
}

QStringList TestListFilters::titles() const
{
    QStringList out;
    Dataset* q = m_data->diskQuery();
    for (int r = 0; r < q->rowCount(); ++r)
        out << q->value(r, q->fieldIndex("Title")).toString();
    return out;
}

void TestListFilters::type(const QString& text)
{
    // Key events carrying the text, one character at a time (keyClicks takes Latin-1 only).
    auto* edit = m_form->findChild<QLineEdit*>("FindEdit");
    edit->setFocus();
    for (const QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QCoreApplication::sendEvent(edit, &press);
        QCoreApplication::sendEvent(edit, &release);
    }
}

void TestListFilters::categoryFilterNarrowsBothLists()
{
    m_form->findChild<QMenu*>("CatItem")->popup(QPoint(0, 0)); // opening fills the entries
    QAction* cat3 = m_form->action("CatButton3");
    QVERIFY(cat3->isVisible());
    QCOMPARE(cat3->text(), QStringLiteral("Фильмы"));
    QVERIFY(!m_form->action("CatButton4")->isVisible());
    m_form->findChild<QMenu*>("CatItem")->hide();
    cat3->trigger();
    QCOMPARE(m_data->diskQuery()->filter(), QStringLiteral("Cat3='true'"));
    QCOMPARE(titles(), QStringList({ "Ёжик в тумане", "file_name [draft]" }));
    QCOMPARE(m_data->conQuery()->sql().value(4),
             QStringLiteral("AND (LinkKey IN (SELECT Key FROM Диски WHERE Cat3 LIKE True))"));
    QCOMPARE(m_data->conQuery()->rowCount(), 3);
    QCOMPARE(m_form->findChild<QLabel*>("NumStatus")->text(), QStringLiteral("2 из 5"));
    QVERIFY(!m_form->findChild<QTabWidget*>("GridControl")->tabIcon(0).isNull());
    // The menus show the filter in force.
    openingMenu(m_form, "CatItem");
    QVERIFY(cat3->isChecked());
    openingMenu(m_form, "FiltrItem");
    QVERIFY(m_form->action("ResetButton")->isEnabled());
    QVERIFY(!m_form->action("MovieButton")->isChecked());
    // Another filter replaces it; reset shows everything.
    triggerAction(m_form, "YesButton");
    QCOMPARE(m_data->diskQuery()->filter(), QStringLiteral("Home='True'"));
    QCOMPARE(m_data->conQuery()->sql().size(), 5);
    triggerAction(m_form, "ResetButton");
    QVERIFY(!m_data->diskQuery()->isFiltered());
    QCOMPARE(m_data->conQuery()->sql().size(), 4);
    QCOMPARE(titles().size(), 5);
    QVERIFY(m_form->findChild<QTabWidget*>("GridControl")->tabIcon(0).isNull());
    QCOMPARE(m_form->findChild<QLabel*>("NumStatus")->text(), QStringLiteral("5 из 5"));
}

void TestListFilters::stockFiltersAndMenuMarks_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QStringList>("expected");
    QTest::addColumn<QStringList>("contents");
    QTest::newRow("in stock") << "YesButton" << QStringList { "Ёжик в тумане", "Скидка 50% всем", "fileXname draft" }
                              << QStringList { "sale_50%.txt", "ЁЖИК-2.mkv", "Ёжик.avi" };
    QTest::newRow("lent out") << "NoButton" << QStringList { "Скидка 500 всем", "file_name [draft]" }
                              << QStringList { "draft_1.doc", "draft_2.doc", "x" };
}

void TestListFilters::stockFiltersAndMenuMarks()
{
    QFETCH(QString, command);
    QFETCH(QStringList, expected);
    QFETCH(QStringList, contents);
    triggerAction(m_form, qPrintable(command));
    QCOMPARE(titles(), expected);
    // Both stock states hold three items: the names tell which disks' items the contents list shows.
    QStringList items;
    for (int row = 0; row < m_data->conQuery()->rowCount(); ++row)
        items << m_data->conQuery()->value(row, m_data->conQuery()->fieldIndex("Content")).toString();
    items.sort();
    QCOMPARE(items, contents);
    openingMenu(m_form, "HomeItem");
    QCOMPARE(m_form->action("YesButton")->isChecked(), command == "YesButton");
    QCOMPARE(m_form->action("NoButton")->isChecked(), command == "NoButton");
    // "Показать всё" is not enabled by a filter alone.
    QVERIFY(!m_form->action("AllButton")->isEnabled());
}

void TestListFilters::movieFilterWithoutFilmCategoryShowsNothing()
{
    QAction* movie = m_form->action("MovieButton");
    movie->trigger(); // the check entry marks itself, then filters
    QVERIFY(movie->isChecked());
    QCOMPARE(m_data->diskQuery()->rowCount(), 0);
    QCOMPARE(m_data->conQuery()->rowCount(), 0);
    QCOMPARE(m_form->findChild<QLabel*>("NumStatus")->text(), QStringLiteral("0 из 5"));
    QVERIFY(!m_form->action("EditButton")->isEnabled());
    // Clicking it again unmarks it and resets.
    movie->trigger();
    QVERIFY(!movie->isChecked());
    QCOMPARE(m_data->diskQuery()->rowCount(), 5);
}

void TestListFilters::movieFilterShowsFilmDisks()
{
    TestSupport::execSql(m_fixture->databaseFile(), "UPDATE Категории SET Movie = 1 WHERE Category = 'Фильмы'");
    m_data->catTable()->reopen();
    triggerAction(m_form, "MovieButton");
    QCOMPARE(m_data->diskQuery()->filter(), QStringLiteral("Cat3='true'"));
    QCOMPARE(titles(), QStringList({ "Ёжик в тумане", "file_name [draft]" }));
    // A film filter set elsewhere is recognised when the menu opens.
    m_form->action("MovieButton")->setChecked(false);
    openingMenu(m_form, "FiltrItem");
    QVERIFY(m_form->action("MovieButton")->isChecked());
}

void TestListFilters::quickSearchRunsOnceAfterTheLastKey()
{
    auto* timer = m_form->findChild<QTimer*>("SearchTimer");
    QSignalSpy fired(timer, &QTimer::timeout);
    type("сКи");
    // Nothing searched while typing: the list is whole and the timer waits.
    QCOMPARE(m_data->diskQuery()->rowCount(), 5);
    QVERIFY(timer->isActive());
    QTRY_COMPARE(fired.count(), 1);
    QCOMPARE(m_data->diskQuery()->textMatchPattern(), QStringLiteral("%сКи%"));
    QCOMPARE(titles(), QStringList({ "Скидка 50% всем", "Скидка 500 всем" }));
    QVERIFY(m_form->action("AllButton")->isEnabled());
    QVERIFY(m_form->filterCommands()->isSearchArmed());
    // Once stopped, the timer cannot search a second time.
    QTRY_VERIFY(!timer->isActive());
    QCOMPARE(fired.count(), 1);
    QCOMPARE(m_form->findChild<QLabel*>("NumStatus")->text(), QStringLiteral("2 из 5"));
}

void TestListFilters::quickSearchMatchesLiterally_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("parameter");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("percent") << "50%"
                             << "%50[%]%" << QStringList { "Скидка 50% всем" };
    QTest::newRow("bracket") << "[draft"
                             << "%[[]draft%" << QStringList { "file_name [draft]" };
    QTest::newRow("underscore") << "e_n"
                                << "%e[_]n%" << QStringList { "file_name [draft]" };
    QTest::newRow("cyrillic case and yo") << "ЁЖИК"
                                          << "%ЁЖИК%" << QStringList { "Ёжик в тумане" };
}

void TestListFilters::quickSearchMatchesLiterally()
{
    QFETCH(QString, typed);
    QFETCH(QString, parameter);
    QFETCH(QStringList, expected);
    type(typed);
    QTRY_COMPARE(m_data->diskQuery()->textMatchPattern(), parameter);
    QCOMPARE(titles(), expected);
}

void TestListFilters::emptyTextShowsAllAtOnce()
{
    type("draft");
    QTRY_COMPARE(titles().size(), 2);
    auto* edit = m_form->findChild<QLineEdit*>("FindEdit");
    edit->clear();
    // No timer: all rows are back within the same call.
    QCOMPARE(titles().size(), 5);
    QVERIFY(!m_form->action("AllButton")->isEnabled());
    QCOMPARE(m_data->diskQuery()->parameter("FindText").toString(), QStringLiteral("%"));
    QVERIFY(m_data->diskQuery()->textMatchPattern().isEmpty());
    QVERIFY(!m_form->findChild<QTimer*>("SearchTimer")->isActive());
}

void TestListFilters::searchOnContentsPage()
{
    triggerAction(m_form, "ContentButton");
    type("ёжик");
    QTRY_COMPARE(m_data->conQuery()->rowCount(), 2);
    // Only the list of the current page is searched.
    QCOMPARE(m_data->diskQuery()->parameter("FindText").toString(), QStringLiteral("%"));
    QVERIFY(m_data->diskQuery()->textMatchPattern().isEmpty());
    QCOMPARE(m_form->findChild<QLabel*>("NumStatus")->text(), QStringLiteral("2 из 6"));
    // "Показать всё" keeps the selected item when it can.
    QVERIFY(m_data->conQuery()->last());
    const QVariant key = m_data->conQuery()->value("Key");
    triggerAction(m_form, "AllButton");
    QCOMPARE(m_data->conQuery()->rowCount(), 6);
    QCOMPARE(m_data->conQuery()->value("Key"), key);
    QVERIFY(m_form->findChild<QLineEdit*>("FindEdit")->text().isEmpty());
}

void TestListFilters::searchRemovesFilterAndPageChangeEmptiesSearch()
{
    triggerAction(m_form, "NoButton");
    QCOMPARE(titles().size(), 2);
    type("всем");
    QTRY_VERIFY(!m_data->diskQuery()->isFiltered());
    QCOMPARE(titles(), QStringList({ "Скидка 50% всем", "Скидка 500 всем" }));
    QCOMPARE(m_data->conQuery()->sql().size(), 4);
    triggerAction(m_form, "ContentButton");
    QVERIFY(m_form->findChild<QLineEdit*>("FindEdit")->text().isEmpty());
    QCOMPARE(m_data->diskQuery()->parameter("FindText").toString(), QStringLiteral("%"));
    QVERIFY(m_data->diskQuery()->textMatchPattern().isEmpty());
    QCOMPARE(m_data->diskQuery()->rowCount(), 5);
    QVERIFY(!m_form->action("AllButton")->isEnabled());
}

QTEST_MAIN(TestListFilters)
#include "TestListFilters.moc"
