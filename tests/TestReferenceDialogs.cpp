// The small dialogs over the reference lists and single fields: categories, borrowers, a content item
// and the lend-to dialog. Each works on one pending change of a shared dataset and must end it
// stored or discarded, never half-way.

#include "AddRowDialog.h"
#include "BaseDataModule.h"
#include "CatalogueModel.h"
#include "Clock.h"
#include "DataGrid.h"
#include "Dataset.h"
#include "EditCatForm.h"
#include "FieldEditDialog.h"
#include "GuiTestSupport.h"
#include "PeopleForm.h"
#include "TestSupport.h"
#include "WhoForm.h"

#include <QAbstractItemModel>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableView>
#include <QTimer>

#include <functional>
#include <memory>

namespace {

// Acts on the modal dialog named name once its own exec() loop runs it. A dialog that a failed check
// leaves open is rejected, so that the test ends instead of waiting on it.
void whenModal(const QString& name, std::function<void(QDialog*)> act)
{
    // The timer is parented to the application so it outlives this call; it deletes itself once it
    // has acted or given up.
    auto* timer = new QTimer(qApp);
    // The lambda is copied by value, so the try counter lives behind a shared pointer and keeps
    // counting across timeouts.
    auto tries = std::make_shared<int>(0);
    QObject::connect(timer, &QTimer::timeout, timer, [=] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        // Matching on objectName ignores any other modal widget that may be active first, such as
        // a message box.
        if (dialog && dialog->objectName() == name && dialog->isVisible()) {
            timer->stop();
            timer->deleteLater();
            // act runs inside the dialog's own event loop; a failed check in it returns only from
            // act, not from the test.
            act(dialog);
            if (dialog->isVisible() && QTest::currentTestFailed())
                dialog->reject();
        } else if (++*tries > 1000) {
            timer->stop();
            timer->deleteLater();
        }
    });
    timer->start(5);
}

// Finds a push button by object name under parent; if there is none, it records a failure naming
// the button and returns without clicking.
void click(QWidget* parent, const QString& button)
{
    auto* found = parent->findChild<QPushButton*>(button);
    QVERIFY2(found, qPrintable(button));
    QTest::mouseClick(found, Qt::LeftButton);
}

} // namespace

class TestReferenceDialogs : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void lendToClosedOtherwiseThanOk_data();
    void lendToClosedOtherwiseThanOk();
    void lendToNeedsBorrower();
    void lendToAddsBorrower();
    void lendCommandCancelledChangesNothing();
    void lendCommandConfirmed();
    void addCategory_data();
    void addCategory();
    void eleventhCategoryRefused();
    void renameCategory_data();
    void renameCategory();
    void categoryListEditsInPlace();
    void filmFilterFollowsChangedMarks();
    void addBorrower_data();
    void addBorrower();
    void renameBorrowerRefreshesDiskList();
    void borrowerListCommands();
    void contentItemDialog_data();
    void contentItemDialog();

private:
    void startProgram();
    // Runs sql on the catalogue file and reads the single result as an int; it is also used to
    // fetch a key.
    int count(const QString& sql, const QVariantList& values = {}) const
    {
        return TestSupport::querySql(m_file, sql, values).toInt();
    }
    QString text(const QString& sql, const QVariantList& values = {}) const
    {
        return TestSupport::querySql(m_file, sql, values).toString();
    }

    ProgramFixture* m_fixture = nullptr;
    std::unique_ptr<Application> m_app;
    MainForm* m_form = nullptr;
    BaseDataModule* m_data = nullptr;
    QString m_file;
    FixedClock m_clock { QDateTime(QDate(2024, 6, 15), QTime(9, 30)) };
    // Keys of the rows that init creates. m_disk is at home in category 0 with one content item,
    // m_item. m_lentDisk is lent to m_ivan and is in category 1, the film category.
    qint64 m_disk = 0, m_lentDisk = 0, m_item = 0, m_ivan = 0, m_anna = 0;
};

void TestReferenceDialogs::init()
{
    Clock::setInstance(&m_clock);
    m_fixture = new ProgramFixture;
    m_fixture->markWasRun();
    m_file = TestSupport::createCatalogue(m_fixture->dataFolder());
    TestSupport::addRow(m_file, "Категории", { { "Category", "Музыка" } });
    // The second category is marked as a film category; filmFilterFollowsChangedMarks starts from
    // this.
    TestSupport::addRow(m_file, "Категории", { { "Category", "Фильмы" }, { "Movie", 1 } });
    m_ivan = TestSupport::addRow(m_file, "Люди", { { "Name", "Иван" } });
    m_anna = TestSupport::addRow(m_file, "Люди", { { "Name", "Анна" } });
    m_disk = TestSupport::addDisk(m_file, 1, "Дома", { { "Cat0", 1 }, { "Home", 1 } });
    m_item = TestSupport::addContent(m_file, m_disk, "Альбом");
    m_lentDisk = TestSupport::addDisk(m_file, 2, "У Ивана",
                                      { { "Cat1", 1 }, { "Home", 0 }, { "Who", m_ivan }, { "DateOut", "2024-05-01" } });
    TestSupport::addContent(m_file, m_lentDisk, "Фильм");
}

void TestReferenceDialogs::cleanup()
{
    QVERIFY2(m_fixture->messages.unexpected().isEmpty(), qPrintable(m_fixture->messages.unexpected().join('\n')));
    m_app.reset();
    delete m_fixture;
    m_fixture = nullptr;
    Clock::setInstance(nullptr);
}

void TestReferenceDialogs::startProgram()
{
    m_app = m_fixture->start();
    m_form = m_app->mainForm();
    m_data = m_app->dataModule();
    QVERIFY(m_data->isConnected());
}

// --- lend-to ------------------------------------------------------------------------------------

void TestReferenceDialogs::lendToClosedOtherwiseThanOk_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("Отмена") << "cancel";
    QTest::newRow("close box") << "close";
    QTest::newRow("Escape") << "escape";
}

void TestReferenceDialogs::lendToClosedOtherwiseThanOk()
{
    QFETCH(QString, how);
    startProgram();
    Dataset* disk = m_data->diskTable();
    QVERIFY(disk->locate("Key", m_disk));
    QVERIFY(disk->edit());
    WhoForm who(m_app->catalogue(), m_form);
    // open() shows the dialog without blocking, so the test drives it directly instead of through
    // whenModal.
    who.open();
    QTRY_VERIFY(who.isVisible());
    auto* combo = who.findChild<QComboBox*>("WhoLookupComboBox");
    // No borrower is preselected.
    QCOMPARE(combo->currentIndex(), -1);
    // Borrowers in name order.
    QCOMPARE(combo->itemText(0), QStringLiteral("Анна"));
    combo->setCurrentIndex(combo->findText("Иван"));
    // borrower() reports the key of the chosen name, not its text.
    QCOMPARE(who.borrower().toLongLong(), m_ivan);
    if (how == "cancel")
        click(&who, "CancelButton");
    else if (how == "close")
        who.close();
    else
        QTest::keyClick(&who, Qt::Key_Escape);
    QVERIFY(!who.isVisible());
    // Each way of closing other than OK ends as Rejected.
    QCOMPARE(who.result(), int(QDialog::Rejected));
    QVERIFY(!disk->value("Who").isValid()); // the dialog writes nothing
    QVERIFY(m_fixture->messages.texts().isEmpty());
}

void TestReferenceDialogs::lendToNeedsBorrower()
{
    startProgram();
    Dataset* disk = m_data->diskTable();
    QVERIFY(disk->locate("Key", m_disk));
    QVERIFY(disk->edit());
    WhoForm who(m_app->catalogue(), m_form);
    who.open();
    // OK with no borrower chosen raises a warning and keeps the dialog open.
    click(&who, "OkButton");
    QCOMPARE(m_fixture->messages.texts(), QStringList { "Выберите кому отдан диск!" });
    QCOMPARE(m_fixture->messages.shown().first().icon, MessageService::Icon::Warning);
    QVERIFY(who.isVisible());
    auto* combo = who.findChild<QComboBox*>("WhoLookupComboBox");
    combo->setCurrentIndex(combo->findText("Анна"));
    click(&who, "OkButton");
    QVERIFY(!who.isVisible());
    QCOMPARE(who.result(), int(QDialog::Accepted));
    QCOMPARE(who.borrower().toLongLong(), m_anna);
}

void TestReferenceDialogs::lendToAddsBorrower()
{
    startProgram();
    Dataset* disk = m_data->diskTable();
    QVERIFY(disk->locate("Key", m_disk));
    QVERIFY(disk->edit());
    WhoForm who(m_app->catalogue(), m_form);
    who.open();
    // Registered before the click, because clicking AddBitBtn blocks in the add dialog's modal
    // loop.
    whenModal("AddPeopleForm", [](QDialog* dialog) {
        typeText(dialog->findChild<QLineEdit*>("AddPeopleEdit"), "Борис");
        click(dialog, "OkButton");
    });
    click(&who, "AddBitBtn");
    // count returns the single result as an int, which here is the new row's key; a key above 0
    // shows that the row exists.
    const qint64 boris = count("SELECT Key FROM Люди WHERE Name = 'Борис'");
    QVERIFY(boris > 0);
    // The lend dialog selects the borrower just added.
    QCOMPARE(who.findChild<QComboBox*>("WhoLookupComboBox")->currentText(), QStringLiteral("Борис"));
    QCOMPARE(who.borrower().toLongLong(), boris);
}

void TestReferenceDialogs::lendCommandCancelledChangesNothing()
{
    startProgram();
    QVERIFY(m_data->diskQuery()->locate("Key", m_disk));
    QCOMPARE(m_form->action("InOutButton")->text(), QStringLiteral("Отдать"));
    // A borrower is chosen before the close box is used, to show that a choice alone stores
    // nothing.
    whenModal("WhoForm", [](QDialog* dialog) {
        auto* combo = dialog->findChild<QComboBox*>("WhoLookupComboBox");
        combo->setCurrentIndex(combo->findText("Анна"));
        dialog->close();
    });
    triggerAction(m_form, "InOutButton");
    // The disk must still be at home with no borrower and no date out, and no history row may
    // appear.
    QCOMPARE(
        count("SELECT COUNT(*) FROM Диски WHERE Key = ? AND Home = 1 AND Who IS NULL AND DateOut IS NULL", { m_disk }),
        1);
    QCOMPARE(count("SELECT COUNT(*) FROM История"), 0);
    QCOMPARE(m_data->diskQuery()->value("Key").toLongLong(), m_disk);
    QVERIFY(m_fixture->messages.texts().isEmpty());
}

void TestReferenceDialogs::lendCommandConfirmed()
{
    startProgram();
    QVERIFY(m_data->diskQuery()->locate("Key", m_disk));
    whenModal("WhoForm", [](QDialog* dialog) {
        auto* combo = dialog->findChild<QComboBox*>("WhoLookupComboBox");
        combo->setCurrentIndex(combo->findText("Анна"));
        click(dialog, "OkButton");
    });
    triggerAction(m_form, "InOutButton");
    // DateOut is the fixed clock's day; the history row stays open, with DateBack NULL, until the
    // disk is returned.
    QCOMPARE(count("SELECT COUNT(*) FROM Диски WHERE Key = ? AND Home = 0 AND Who = ? AND DateOut = '2024-06-15'",
                   { m_disk, m_anna }),
             1);
    QCOMPARE(count("SELECT COUNT(*) FROM История WHERE DiskKey = ? AND PeopleKey = ? AND DateBack IS NULL",
                   { m_disk, m_anna }),
             1);
}

// --- categories ---------------------------------------------------------------------------------

void TestReferenceDialogs::addCategory_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("movie");
    QTest::addColumn<QString>("how");
    QTest::addColumn<QString>("stored"); // empty: nothing added
    QTest::newRow("film category") << "Сериалы" << true << "ok"
                                   << "Сериалы";
    // Names made of blanks, or of nothing, close the dialog without a message and add nothing.
    QTest::newRow("blanks: silently nothing") << "   " << false << "ok"
                                              << "";
    QTest::newRow("empty: silently nothing") << "" << false << "ok"
                                             << "";
    QTest::newRow("Отмена") << "Игры" << false << "cancel"
                            << "";
    QTest::newRow("close box") << "Игры" << false << "close"
                               << "";
    // The first 20 characters are kept: 'Очень' is 5, a blank makes 6, 'длинное' reaches 13, a
    // blank makes 14, and then six letters reach 20.
    QTest::newRow("longer than the column") << "Очень длинное название категории" << false << "ok"
                                            << "Очень длинное назван";
}

void TestReferenceDialogs::addCategory()
{
    QFETCH(QString, name);
    QFETCH(bool, movie);
    QFETCH(QString, how);
    QFETCH(QString, stored);
    startProgram();
    AddRowDialog dialog(m_app->catalogue(), AddRowDialog::Kind::Category, m_form);
    // rowAdded must fire once for a stored row and never otherwise.
    QSignalSpy added(&dialog, &AddRowDialog::rowAdded);
    dialog.open();
    QTRY_VERIFY(dialog.isVisible());
    typeText(dialog.findChild<QLineEdit*>("CatEdit"), name);
    if (movie) {
        auto* box = dialog.findChild<QCheckBox*>("CatCheckBox");
        // Clicks 4 pixels from the left edge, on the indicator; the next check confirms that the
        // box toggled.
        QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(4, box->height() / 2));
        QVERIFY(box->isChecked());
    }
    if (how == "ok")
        click(&dialog, "OkButton");
    else if (how == "cancel")
        click(&dialog, "CancelButton");
    else
        dialog.close();
    QVERIFY(!dialog.isVisible());
    QVERIFY(m_fixture->messages.texts().isEmpty());
    // Whatever the outcome, the category table must not be left in an insert or edit state.
    QCOMPARE(m_data->catTable()->state(), Dataset::State::Browse);
    if (stored.isEmpty()) {
        // init seeded two categories.
        QCOMPARE(count("SELECT COUNT(*) FROM Категории"), 2);
        QCOMPARE(m_data->catTable()->rowCount(), 2);
        QCOMPARE(added.count(), 0);
        return;
    }
    QCOMPARE(count("SELECT COUNT(*) FROM Категории"), 3);
    QCOMPARE(text("SELECT Category FROM Категории ORDER BY Key DESC LIMIT 1"), stored);
    QCOMPARE(count("SELECT Movie FROM Категории ORDER BY Key DESC LIMIT 1"), movie ? 1 : 0);
    QCOMPARE(added.count(), 1);
    // The main window shows the new category as its third check box.
    auto* box = m_form->findChild<QCheckBox*>("CatBox2");
    QCOMPARE(box->text(), stored);
}

void TestReferenceDialogs::eleventhCategoryRefused()
{
    // Adds eight categories, for i from 2 to 9, which brings the count to the limit of ten.
    for (int i = 2; i < 10; ++i)
        TestSupport::addRow(m_file, "Категории", { { "Category", QStringLiteral("К%1").arg(i) } });
    startProgram();
    EditCatForm list(m_app->catalogue(), m_form);
    list.open();
    QTRY_VERIFY(list.isVisible());
    click(&list, "AddCatBitBtn");
    const QString refusal = QStringLiteral("Добавить больше десяти категогрий невозможно!");
    QCOMPARE(m_fixture->messages.texts(), QStringList { refusal });
    QCOMPARE(m_fixture->messages.shown().first().icon, MessageService::Icon::Information);
    QCOMPARE(m_fixture->messages.shown().first().caption, QStringLiteral("Внимание!"));
    // Renaming still works with ten.
    QVERIFY(list.findChild<QPushButton*>("EditCatBitBtn")->isEnabled());
    list.close();
    // The add dialog itself refuses too, whoever opens it.
    m_fixture->messages.clear();
    AddRowDialog add(m_app->catalogue(), AddRowDialog::Kind::Category, m_form);
    add.open();
    // The add dialog refuses as it opens and hides itself, so the test waits for it to become
    // hidden.
    QTRY_VERIFY(!add.isVisible());
    QCOMPARE(m_fixture->messages.texts(), QStringList { refusal });
    QCOMPARE(count("SELECT COUNT(*) FROM Категории"), 10);
    QCOMPARE(m_data->catTable()->state(), Dataset::State::Browse);
}

void TestReferenceDialogs::renameCategory_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("how");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("stored");
    const QString empty = QStringLiteral("Имя категории не может быть пустым!");
    QTest::newRow("renamed") << "Концерты"
                             << "ok"
                             << ""
                             << "Концерты";
    // Empty or blank names are refused with a message and keep the dialog open; the test then
    // cancels, so the old name stays.
    QTest::newRow("empty refused") << ""
                                   << "ok" << empty << "Музыка";
    QTest::newRow("blanks refused") << "  "
                                    << "ok" << empty << "Музыка";
    QTest::newRow("Отмена") << "Концерты"
                            << "cancel"
                            << ""
                            << "Музыка";
    QTest::newRow("close box") << "Концерты"
                               << "close"
                               << ""
                               << "Музыка";
}

void TestReferenceDialogs::renameCategory()
{
    QFETCH(QString, typed);
    QFETCH(QString, how);
    QFETCH(QString, message);
    QFETCH(QString, stored);
    startProgram();
    Dataset* cat = m_data->catTable();
    // Puts the first category, 'Музыка', into editing; the dialog shows that current row's name.
    QVERIFY(cat->first());
    QVERIFY(cat->edit());
    FieldEditDialog dialog(m_app->catalogue(), FieldEditDialog::Kind::Category, m_form);
    QSignalSpy renamed(&dialog, &FieldEditDialog::stored);
    dialog.open();
    QTRY_VERIFY(dialog.isVisible());
    auto* edit = dialog.findChild<QLineEdit*>("CatDBEdit");
    QCOMPARE(edit->text(), QStringLiteral("Музыка"));
    edit->selectAll();
    // Selecting all and deleting clears the old name before the new one is typed.
    QTest::keyClick(edit, Qt::Key_Delete);
    typeText(edit, typed);
    if (how == "ok")
        click(&dialog, "OkCatButton");
    else if (how == "cancel")
        click(&dialog, "CancelCatButton");
    else
        dialog.close();
    if (!message.isEmpty()) {
        QCOMPARE(m_fixture->messages.texts(), QStringList { message });
        QCOMPARE(m_fixture->messages.shown().first().icon, MessageService::Icon::Information);
        QVERIFY(dialog.isVisible());
        click(&dialog, "CancelCatButton");
    }
    QVERIFY(!dialog.isVisible());
    // The result is Accepted only for OK with a valid name; a refused OK followed by a cancel ends
    // Rejected.
    QCOMPARE(dialog.result(), how == "ok" && message.isEmpty() ? int(QDialog::Accepted) : int(QDialog::Rejected));
    QCOMPARE(cat->state(), Dataset::State::Browse);
    QCOMPARE(text("SELECT Category FROM Категории ORDER BY Key LIMIT 1"), stored);
    QCOMPARE(cat->value("Category").toString(), stored);
    // stored fires only when the name actually changed.
    QCOMPARE(renamed.count(), stored == "Музыка" ? 0 : 1);
}

void TestReferenceDialogs::categoryListEditsInPlace()
{
    startProgram();
    EditCatForm list(m_app->catalogue(), m_form);
    QSignalSpy changed(&list, &EditCatForm::categoriesChanged);
    list.open();
    QTRY_VERIFY(list.isVisible());
    auto* grid = list.findChild<QTableView*>("CatGrid");
    QAbstractItemModel* model = grid->model();
    QCOMPARE(model->rowCount(), 2);
    QCOMPARE(model->headerData(0, Qt::Horizontal).toString(), QStringLiteral("Категории"));
    QCOMPARE(model->headerData(1, Qt::Horizontal).toString(), QStringLiteral("Кино"));
    // The grid edits the table in place: each setData writes straight to the file and emits
    // categoriesChanged, hence the count of two.
    QVERIFY(model->flags(model->index(0, 0)) & Qt::ItemIsEditable);
    QVERIFY(model->setData(model->index(0, 0), QStringLiteral("Джаз")));
    QVERIFY(model->setData(model->index(0, 1), Qt::Checked, Qt::CheckStateRole));
    QCOMPARE(text("SELECT Category FROM Категории ORDER BY Key LIMIT 1"), QStringLiteral("Джаз"));
    QCOMPARE(count("SELECT Movie FROM Категории ORDER BY Key LIMIT 1"), 1);
    QCOMPARE(changed.count(), 2);
    // A name of blanks is refused and says so.
    QVERIFY(!model->setData(model->index(1, 0), QStringLiteral("   ")));
    QCOMPARE(m_fixture->messages.texts(), QStringList { "Имя категории не может быть пустым!" });
    QCOMPARE(text("SELECT Category FROM Категории ORDER BY Key DESC LIMIT 1"), QStringLiteral("Фильмы"));
    // The grid's row is CatTable's row.
    grid->setCurrentIndex(model->index(1, 0));
    // Selecting a row in the grid moves the category table's current row.
    QCOMPARE(m_data->catTable()->currentRow(), 1);
    // The rename dialog opens on that row.
    whenModal("CatForm", [](QDialog* dialog) {
        QCOMPARE(dialog->findChild<QLineEdit*>("CatDBEdit")->text(), QStringLiteral("Фильмы"));
        click(dialog, "CancelCatButton");
    });
    // The click blocks in the rename dialog until the registered handler cancels it; afterwards
    // the table must be back in Browse.
    click(&list, "EditCatBitBtn");
    QCOMPARE(m_data->catTable()->state(), Dataset::State::Browse);
}

void TestReferenceDialogs::filmFilterFollowsChangedMarks()
{
    startProgram();
    // The film filter starts by showing only m_lentDisk, whose category 1 is the film category.
    triggerAction(m_form, "MovieButton");
    Dataset* disks = m_data->diskQuery();
    QCOMPARE(disks->rowCount(), 1);
    QCOMPARE(disks->value("Key").toLongLong(), m_lentDisk);
    EditCatForm list(m_app->catalogue(), m_form);
    list.open();
    QTRY_VERIFY(list.isVisible());
    QAbstractItemModel* model = list.findChild<QTableView*>("CatGrid")->model();
    // Marks category 0 as a film category as well, which brings m_disk under the filter too.
    QVERIFY(model->setData(model->index(0, 1), Qt::Checked, Qt::CheckStateRole));
    click(&list, "CloseBitBtn");
    // "Музыка" is a film category now: the film filter lets its disk through as well.
    QVERIFY(m_form->action("MovieButton")->isChecked());
    // After the list closes, the filter is applied again with the new marks: both disks show, and
    // the content list holds the one item of each.
    QCOMPARE(disks->rowCount(), 2);
    QCOMPARE(m_data->conQuery()->rowCount(), 2);
}

// --- borrowers ----------------------------------------------------------------------------------

void TestReferenceDialogs::addBorrower_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("stored"); // empty: nothing added
    QTest::newRow("added") << "Борис" << true << "Борис";
    // Blank names add nothing and raise no message; the dialog then ends Rejected with no added
    // key.
    QTest::newRow("blanks: silently nothing") << "    " << true << "";
    QTest::newRow("Отмена") << "Борис" << false << "";
    // Fifteen characters are kept: 'Константин' is 10, a blank makes 11, and four letters reach
    // 15.
    QTest::newRow("cut to 15 characters") << "Константин Константинопольский" << true << "Константин Конс";
}

void TestReferenceDialogs::addBorrower()
{
    QFETCH(QString, typed);
    QFETCH(bool, ok);
    QFETCH(QString, stored);
    startProgram();
    AddRowDialog dialog(m_app->catalogue(), AddRowDialog::Kind::Borrower, m_form);
    dialog.open();
    QTRY_VERIFY(dialog.isVisible());
    typeText(dialog.findChild<QLineEdit*>("AddPeopleEdit"), typed);
    click(&dialog, ok ? "OkButton" : "CancelButton");
    QVERIFY(!dialog.isVisible());
    QVERIFY(m_fixture->messages.texts().isEmpty());
    QCOMPARE(m_data->peopleTable()->state(), Dataset::State::Browse);
    if (stored.isEmpty()) {
        QCOMPARE(count("SELECT COUNT(*) FROM Люди"), 2);
        QCOMPARE(m_data->peopleTable()->rowCount(), 2);
        QVERIFY(!dialog.addedKey().isValid());
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
        return;
    }
    QCOMPARE(count("SELECT COUNT(*) FROM Люди"), 3);
    QCOMPARE(text("SELECT Name FROM Люди WHERE Key = ?", { dialog.addedKey() }), stored);
    // The list keeps its name order and stands on the new borrower.
    Dataset* people = m_data->peopleTable();
    // The dataset's current row is the new borrower.
    QCOMPARE(people->value("Key"), dialog.addedKey());
    // Collects the names in the dataset's row order and compares them with a sorted copy, so the
    // new row must have been placed by name and not appended at the end.
    QStringList names;
    for (int row = 0; row < people->rowCount(); ++row)
        names << people->value(row, people->fieldIndex("Name")).toString();
    QStringList sorted = names;
    std::sort(sorted.begin(), sorted.end());
    QCOMPARE(names, sorted);
}

void TestReferenceDialogs::renameBorrowerRefreshesDiskList()
{
    startProgram();
    QVERIFY(m_data->diskQuery()->locate("Key", m_lentDisk));
    // The disk list shows the borrower's name for a lent disk.
    QCOMPARE(m_data->diskQuery()->value("Name").toString(), QStringLiteral("Иван"));
    Dataset* people = m_data->peopleTable();
    QVERIFY(people->locate("Key", m_ivan));
    QVERIFY(people->edit());
    FieldEditDialog dialog(m_app->catalogue(), FieldEditDialog::Kind::Borrower, m_form);
    dialog.open();
    QTRY_VERIFY(dialog.isVisible());
    auto* edit = dialog.findChild<QLineEdit*>("PeopleDBEdit");
    QCOMPARE(edit->text(), QStringLiteral("Иван"));
    // An empty name is refused with a message, and the dialog stays open.
    edit->clear();
    click(&dialog, "OkPeopleButton");
    QCOMPARE(m_fixture->messages.texts(), QStringList { "Имя пользователя не может быть пустым!" });
    QVERIFY(dialog.isVisible());
    typeText(edit, "Иван Петров");
    click(&dialog, "OkPeopleButton");
    QVERIFY(!dialog.isVisible());
    QCOMPARE(text("SELECT Name FROM Люди WHERE Key = ?", { m_ivan }), QStringLiteral("Иван Петров"));
    // The disk list shows the new name at once, with the same disk selected.
    QCOMPARE(m_data->diskQuery()->value("Key").toLongLong(), m_lentDisk);
    QCOMPARE(m_data->diskQuery()->value("Name").toString(), QStringLiteral("Иван Петров"));
}

void TestReferenceDialogs::borrowerListCommands()
{
    // Borrowers are cleared from all disks before the people rows are deleted, so no disk refers
    // to a removed borrower and the list starts empty.
    TestSupport::execSql(m_file, "UPDATE Диски SET Who = NULL, Home = 1, DateOut = NULL");
    TestSupport::execSql(m_file, "DELETE FROM Люди");
    startProgram();
    PeopleForm list(m_app->catalogue(), m_form);
    list.open();
    QTRY_VERIFY(list.isVisible());
    // With no rows there is nothing to edit, so the edit button is disabled.
    QVERIFY(!list.findChild<QPushButton*>("EditPeopleBitBtn")->isEnabled());
    QCOMPARE(list.findChild<DataGrid*>("PeopleGrid")->model()->headerData(0, Qt::Horizontal).toString(),
             QStringLiteral("Имя"));
    whenModal("AddPeopleForm", [](QDialog* dialog) {
        typeText(dialog->findChild<QLineEdit*>("AddPeopleEdit"), "Вера");
        click(dialog, "OkButton");
    });
    click(&list, "AddPeopleBitBtn");
    // Adding through the list enables editing and shows the one row.
    QVERIFY(list.findChild<QPushButton*>("EditPeopleBitBtn")->isEnabled());
    QCOMPARE(list.findChild<DataGrid*>("PeopleGrid")->model()->rowCount(), 1);
    // Cancelling the edit dialog after changing the text must leave both the stored name and the
    // people table's state untouched.
    whenModal("EditPeopleForm", [](QDialog* dialog) {
        auto* edit = dialog->findChild<QLineEdit*>("PeopleDBEdit");
        QCOMPARE(edit->text(), QStringLiteral("Вера"));
        typeText(edit, " Н.");
        click(dialog, "CancelPeopleButton");
    });
    click(&list, "EditPeopleBitBtn");
    QCOMPARE(text("SELECT Name FROM Люди"), QStringLiteral("Вера"));
    QCOMPARE(m_data->peopleTable()->state(), Dataset::State::Browse);
}

// --- content item -------------------------------------------------------------------------------

void TestReferenceDialogs::contentItemDialog_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("how");
    QTest::addColumn<QString>("stored");
    QTest::newRow("OK") << "Альбом (ремастер)"
                        << "ok"
                        << "Альбом (ремастер)";
    QTest::newRow("Отмена") << "Другое"
                            << "cancel"
                            << "Альбом";
    QTest::newRow("close box") << "Другое"
                               << "close"
                               << "Альбом";
    // 101 characters are typed and 100 are kept.
    QTest::newRow("101 characters") << QString(101, QChar(u'ж')) << "ok" << QString(100, QChar(u'ж'));
}

void TestReferenceDialogs::contentItemDialog()
{
    QFETCH(QString, typed);
    QFETCH(QString, how);
    QFETCH(QString, stored);
    startProgram();
    // The disk is located first because the content table follows the disk list; m_item is then
    // among its rows.
    QVERIFY(m_data->diskQuery()->locate("Key", m_disk));
    Dataset* con = m_data->conTable();
    QVERIFY(con->locate("Key", m_item));
    // The item is put into editing before the dialog opens; every outcome must end with the table
    // in Browse.
    QVERIFY(con->edit());
    FieldEditDialog dialog(m_app->catalogue(), FieldEditDialog::Kind::Content, m_form);
    dialog.open();
    QTRY_VERIFY(dialog.isVisible());
    auto* edit = dialog.findChild<QLineEdit*>("ConDBEdit");
    edit->clear();
    typeText(edit, typed);
    if (how == "ok")
        click(&dialog, "OkConButton");
    else if (how == "cancel")
        click(&dialog, "CancelConButton");
    else
        dialog.close();
    QVERIFY(!dialog.isVisible());
    QCOMPARE(con->state(), Dataset::State::Browse);
    QCOMPARE(text("SELECT Content FROM Содержимое WHERE Key = ?", { m_item }), stored);
    QCOMPARE(con->value("Content").toString(), stored);
}

QTEST_MAIN(TestReferenceDialogs)
#include "TestReferenceDialogs.moc"
