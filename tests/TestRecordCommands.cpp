// The main window's record commands: delete with its neighbour rule, lend and return with the
// lending history, and go to a disk by number.

#include "BaseDataModule.h"
#include "Clock.h"
#include "Dataset.h"
#include "RecordCommands.h"
#include "GuiTestSupport.h"
#include "TestSupport.h"

#include "EditForm.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>
#include <QToolButton>

class TestRecordCommands : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void deleteSelectsNeighbourByKey_data();
    void deleteSelectsNeighbourByKey();
    void deleteCancelledChangesNothing();
    void lendUnderStockFilterSelectsNeighbour_data();
    void lendUnderStockFilterSelectsNeighbour();
    void cancelledLendChangesNothing();
    void returnClosesHistory();
    void newDiskThroughTheEditor_data();
    void newDiskThroughTheEditor();
    void goToNumber_data();
    void goToNumber();

private:
    void startProgram();
    // Key of the disk list's current row; it is valid only after startProgram has set m_data.
    qint64 currentKey() const { return m_data->diskQuery()->value("Key").toLongLong(); }

    ProgramFixture* m_fixture = nullptr;
    std::unique_ptr<Application> m_app;
    MainForm* m_form = nullptr;
    BaseDataModule* m_data = nullptr;
    QString m_file;
    // Keys of the disks added in init, in the order of their numbers: m_keys[i] holds the disk
    // numbered (i + 1) × 10. goToNumber appends one more.
    QList<qint64> m_keys;
    // Every date the program stamps in these tests comes from this fixed clock, so the expected
    // DateOut and DateBack values are constant.
    FixedClock m_clock { QDateTime(QDate(2025, 6, 15), QTime(10, 0)) };
};

void TestRecordCommands::init()
{
    // The clock is installed before anything starts, and cleanup removes it last, after the
    // application is gone.
    Clock::setInstance(&m_clock);
    m_fixture = new ProgramFixture;
    m_fixture->markWasRun();
    m_file = TestSupport::createCatalogue(m_fixture->dataFolder());
    // This is the one borrower; the lend dialog stub in startProgram answers with key 1, and the
    // expected PeopleKey and Who values assume that key is this row.
    TestSupport::addRow(m_file, "Люди", { { "Name", "Оля" } });
    TestSupport::addRow(m_file, "Категории", { { "Category", "Фильмы" } });
    m_keys.clear();
    for (int n = 1; n <= 5; ++n) {
        // Numbers 10, 20, 30, 40 and 50; each disk gets one content row, so deletion can be
        // checked to remove the content too.
        const qint64 key = TestSupport::addDisk(m_file, n * 10, QStringLiteral("Диск %1").arg(n));
        TestSupport::addContent(m_file, key, QStringLiteral("Файл %1").arg(n));
        m_keys << key;
    }
}

void TestRecordCommands::cleanup()
{
    // Fails if the program raised any message that a test did not account for, and checks this
    // before the application and fixture are torn down.
    QVERIFY2(m_fixture->messages.unexpected().isEmpty(), qPrintable(m_fixture->messages.unexpected().join('\n')));
    // The application is released before the fixture that started it is deleted.
    m_app.reset();
    delete m_fixture;
    m_fixture = nullptr;
    Clock::setInstance(nullptr);
}

void TestRecordCommands::startProgram()
{
    // Each test edits the catalogue file first and only then starts the program, so the program
    // loads the prepared rows.
    m_app = m_fixture->start();
    m_form = m_app->mainForm();
    m_data = m_app->dataModule();
    QVERIFY(m_data->isConnected());
    // The lend-to dialog stands in for the user choosing the first borrower.
    m_form->recordCommands()->setLendDialog([] { return QVariant(1); });
}

void TestRecordCommands::deleteSelectsNeighbourByKey_data()
{
    QTest::addColumn<int>("deleted"); // index into the keys
    QTest::addColumn<QList<int>>("alsoGone");
    QTest::addColumn<int>("selected"); // index, -1 = first row
    // Index 2 is the disk numbered 30. The expected selection is the next key if it exists, else
    // the previous one, else the first row. Removing key index 3 forces the second case; removing
    // 1 and 3 forces the third, where index 0 is the first row.
    QTest::newRow("next key exists") << 2 << QList<int> {} << 3;
    QTest::newRow("only the previous key") << 2 << QList<int> { 3 } << 1;
    QTest::newRow("neither: the first row") << 2 << QList<int> { 1, 3 } << 0;
}

void TestRecordCommands::deleteSelectsNeighbourByKey()
{
    QFETCH(int, deleted);
    QFETCH(QList<int>, alsoGone);
    QFETCH(int, selected);
    // Neighbours are removed straight from the file before the program starts, so the program
    // never sees them.
    for (int i : alsoGone)
        TestSupport::execSql(m_file, "DELETE FROM Диски WHERE Key = ?", { m_keys[i] });
    // A lending-history row for the disk to be deleted; the check below expects deleting the disk
    // to remove this row as well.
    TestSupport::addRow(m_file, "История",
                        { { "DiskKey", m_keys[deleted] }, { "PeopleKey", 1 }, { "DateOut", "2025-01-01" } });
    startProgram();
    QVERIFY(m_data->diskQuery()->locate("Key", m_keys[deleted]));
    // The answer is queued before the action is triggered, because the confirmation is asked while
    // the action runs.
    m_fixture->messages.setNextAnswer(QMessageBox::Ok);
    triggerAction(m_form, "DelButton");
    // 30 is the number of the disk at index 2, since (2 + 1) × 10 = 30.
    QCOMPARE(m_fixture->messages.texts().last(), QStringLiteral("Вы уверены, что хотите удалить запись о диске №30"));
    QCOMPARE(TestSupport::querySql(m_file, "SELECT COUNT(*) FROM Диски WHERE Key = ?", { m_keys[deleted] }).toInt(), 0);
    QCOMPARE(
        TestSupport::querySql(m_file, "SELECT COUNT(*) FROM Содержимое WHERE LinkKey = ?", { m_keys[deleted] }).toInt(),
        0);
    QCOMPARE(TestSupport::querySql(m_file, "SELECT COUNT(*) FROM История").toInt(), 0);
    QCOMPARE(currentKey(), m_keys[selected]);
    // Five disks, less the deleted one, less those removed beforehand: with alsoGone {1, 3} that
    // is 4 − 2 = 2 rows.
    QCOMPARE(m_data->diskQuery()->rowCount(), 4 - alsoGone.size());
}

void TestRecordCommands::deleteCancelledChangesNothing()
{
    startProgram();
    // A digest of every file under the data folder, so any write at all after the cancel would
    // change it.
    const QStringList before = TestSupport::treeDigest(m_fixture->dataFolder());
    m_fixture->messages.setNextAnswer(QMessageBox::Cancel);
    triggerAction(m_form, "DelButton");
    QCOMPARE(m_data->diskQuery()->rowCount(), 5);
    QCOMPARE(TestSupport::treeDigest(m_fixture->dataFolder()), before);
}

void TestRecordCommands::lendUnderStockFilterSelectsNeighbour_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("selected");
    // With all five disks at home, YesButton's filter shows five rows. Lending row 2 hides that
    // row, and the selection moves to the row that followed, key index 3. Lending the last row,
    // index 4, leaves index 3 as the row before it.
    QTest::newRow("third of five: the former fourth") << 2 << 3;
    QTest::newRow("last: the one before") << 4 << 3;
}

void TestRecordCommands::lendUnderStockFilterSelectsNeighbour()
{
    QFETCH(int, row);
    QFETCH(int, selected);
    startProgram();
    triggerAction(m_form, "YesButton");
    QCOMPARE(m_data->diskQuery()->rowCount(), 5);
    QVERIFY(m_data->diskQuery()->moveTo(row));
    // The command's label tells lending from returning; for a disk at home it must show the
    // lending label.
    QCOMPARE(m_form->action("InOutButton")->text(), QStringLiteral("Отдать"));
    triggerAction(m_form, "InOutButton");
    QCOMPARE(m_data->diskQuery()->rowCount(), 4);
    QCOMPARE(currentKey(), m_keys[selected]);
    QVERIFY(m_data->diskQuery()->isFiltered());
    const QString lent = QStringLiteral("SELECT Home || ' ' || Who || ' ' || DateOut FROM Диски WHERE Key = ?");
    // Home 0, Who the borrower key 1 from the stub, and DateOut the fixed clock's day.
    QCOMPARE(TestSupport::querySql(m_file, lent, { m_keys[row] }).toString(), QStringLiteral("0 1 2025-06-15"));
    QCOMPARE(
        TestSupport::querySql(m_file, "SELECT DiskKey || ' ' || PeopleKey || ' ' || DateOut FROM История").toString(),
        QStringLiteral("%1 1 2025-06-15").arg(m_keys[row]));
}

void TestRecordCommands::cancelledLendChangesNothing()
{
    startProgram();
    // An invalid QVariant from the dialog stands for the user cancelling.
    m_form->recordCommands()->setLendDialog([] { return QVariant(); });
    QVERIFY(m_data->diskQuery()->moveTo(1));
    const QStringList before = TestSupport::treeDigest(m_fixture->dataFolder());
    triggerAction(m_form, "InOutButton");
    QCOMPARE(TestSupport::treeDigest(m_fixture->dataFolder()), before);
    QCOMPARE(currentKey(), m_keys[1]);
    // The cancelled command must leave the disk table out of editing and the query notifications
    // attached again.
    QCOMPARE(m_data->diskTable()->state(), Dataset::State::Browse);
    QVERIFY(m_data->queryNotificationsAttached());
}

void TestRecordCommands::returnClosesHistory()
{
    // Marks the first disk as lent, with an open history row, so the command on the first row,
    // which is current, becomes a return.
    TestSupport::execSql(m_file, "UPDATE Диски SET Home = 0, Who = 1, DateOut = '2025-05-01' WHERE Key = ?",
                         { m_keys[0] });
    TestSupport::addRow(m_file, "История",
                        { { "DiskKey", m_keys[0] }, { "PeopleKey", 1 }, { "DateOut", "2025-05-01" } });
    startProgram();
    QCOMPARE(m_form->action("InOutButton")->text(), QStringLiteral("Вернуть"));
    triggerAction(m_form, "InOutButton");
    QCOMPARE(TestSupport::querySql(m_file, "SELECT Home FROM Диски WHERE Key = ?", { m_keys[0] }).toInt(), 1);
    QVERIFY(TestSupport::querySql(m_file, "SELECT Who FROM Диски WHERE Key = ?", { m_keys[0] }).isNull());
    // Returning closes the existing history row with DateBack instead of adding a second row.
    QCOMPARE(TestSupport::querySql(m_file, "SELECT COUNT(*) FROM История").toInt(), 1);
    QCOMPARE(TestSupport::querySql(m_file, "SELECT DateBack FROM История").toString(), QStringLiteral("2025-06-15"));
    QCOMPARE(currentKey(), m_keys[0]);
    QCOMPARE(m_form->action("InOutButton")->text(), QStringLiteral("Отдать"));
}

void TestRecordCommands::newDiskThroughTheEditor_data()
{
    QTest::addColumn<bool>("confirm");
    QTest::newRow("cancelled: nothing left behind") << false;
    QTest::newRow("confirmed: the new disk is selected") << true;
}

void TestRecordCommands::newDiskThroughTheEditor()
{
    QFETCH(bool, confirm);
    startProgram();
    triggerAction(m_form, "NoButton"); // "Новый" drops any filter first
    const QStringList before = TestSupport::treeDigest(m_fixture->dataFolder());
    int shownNumber = 0;
    bool seen = false;
    // The editor runs modally: act on it once its own event loop shows it.
    QTimer poll;
    poll.setInterval(10);
    connect(&poll, &QTimer::timeout, this, [&] {
        auto* editor = qobject_cast<EditForm*>(QApplication::activeModalWidget());
        if (!editor)
            return;
        poll.stop();
        seen = true;
        // The number is read before confirming, so the check made after the editor closes sees
        // what the editor proposed.
        shownNumber = editor->findChild<QSpinBox*>("NumSpinEdit")->value();
        if (confirm) {
            editor->findChild<QCheckBox*>("CatCheckItem0")->setChecked(true);
            auto* content = editor->findChild<QLineEdit*>("ConEdit");
            content->setText(QStringLiteral("Новый фильм"));
            QTest::mouseClick(editor->findChild<QToolButton*>("AddConButton"), Qt::LeftButton);
            QTest::mouseClick(editor->findChild<QPushButton*>("OkButton"), Qt::LeftButton);
        } else {
            QTest::mouseClick(editor->findChild<QPushButton*>("CancelButton"), Qt::LeftButton);
        }
        if (editor->isVisible())
            editor->reject(); // a refused OK must not leave the test waiting
    });
    // The poll starts before NewButton is triggered, because that call blocks in the editor's
    // modal loop until the editor closes.
    poll.start();
    triggerAction(m_form, "NewButton");
    QVERIFY(seen);
    QVERIFY2(m_fixture->messages.shown().isEmpty(), qPrintable(m_fixture->messages.texts().join('\n')));
    QCOMPARE(shownNumber, 51); // numbers 10 … 50 are taken
    QVERIFY(!m_data->diskQuery()->isFiltered());
    // After editing, the content table must again follow the disk list as its master.
    QCOMPARE(m_data->conTable()->master(), m_data->diskQuery());
    if (!confirm) {
        QCOMPARE(TestSupport::querySql(m_file, "SELECT COUNT(*) FROM Диски").toInt(), 5);
        QCOMPARE(m_data->diskQuery()->rowCount(), 5);
        // Compares only how many files the folder holds, so no new file may be left behind; file
        // contents are not compared.
        QCOMPARE(TestSupport::treeDigest(m_fixture->dataFolder()).size(), before.size());
        return;
    }
    // The new disk takes the typed content item as its title, is at home, and is dated by the
    // fixed clock.
    QCOMPARE(TestSupport::querySql(m_file,
                                   "SELECT Title || ' ' || Home || ' ' || DiskType || ' ' || DateAdd FROM Диски "
                                   "WHERE Number = 51")
                 .toString(),
             QStringLiteral("Новый фильм 1 2 2025-06-15"));
    QCOMPARE(m_data->diskQuery()->rowCount(), 6);
    QCOMPARE(m_data->diskQuery()->value("Number").toInt(), 51);
    QCOMPARE(m_data->conTable()->value("Content").toString(), QStringLiteral("Новый фильм"));
}

void TestRecordCommands::goToNumber_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("filterLentOut");
    QTest::addColumn<int>("selected"); // -1: not found
    QTest::newRow("existing number") << "40" << false << 3;
    QTest::newRow("missing number") << "41" << false << -1;
    QTest::newRow("hidden by a filter") << "40" << true << -1;
    // The sixth disk, numbered 999999, is added at the start of the test and sits at key index 5.
    QTest::newRow("largest number") << "999999" << false << 5;
    QTest::newRow("one beyond the largest") << "1000000" << false << -1;
    // Twenty digits exceed the largest qint64 (about 9.2 × 10^18, nineteen digits), so the lookup
    // must report not found instead of misreading the number.
    QTest::newRow("too large for an integer") << "99999999999999999999" << false << -1;
}

void TestRecordCommands::goToNumber()
{
    QFETCH(QString, typed);
    QFETCH(bool, filterLentOut);
    QFETCH(int, selected);
    TestSupport::execSql(m_file, "UPDATE Диски SET Home = 0 WHERE Key = ?", { m_keys[0] });
    m_keys << TestSupport::addDisk(m_file, 999999, QStringLiteral("Последний"));
    TestSupport::addContent(m_file, m_keys.last(), QStringLiteral("Файл последний"));
    startProgram();
    // In the filtered row, disk 40 is at home and must not be found while NoButton's filter is on,
    // even though its number exists.
    if (filterLentOut)
        triggerAction(m_form, "NoButton");
    // A failed lookup must leave this selection in place.
    const qint64 before = currentKey();
    auto* edit = m_form->findChild<QLineEdit*>("NumEdit");
    edit->setFocus();
    QTest::keyClicks(edit, typed);
    triggerAction(m_form, "GoNumButton");
    if (selected < 0) {
        // A failed lookup shows exactly one message.
        QCOMPARE(m_fixture->messages.texts(), QStringList { QStringLiteral("В базе нет диска с таким номером!") });
        QCOMPARE(currentKey(), before);
    } else {
        QVERIFY(m_fixture->messages.shown().isEmpty());
        QCOMPARE(currentKey(), m_keys[selected]);
        // The content list follows the disk that was found: its LinkKey equals that disk's key.
        QCOMPARE(m_data->conQuery()->value("LinkKey").toLongLong(), m_keys[selected]);
    }
    // The number field is cleared after every lookup, whether the number was found or not.
    QVERIFY(edit->text().isEmpty());
    // Letters never get in.
    QTest::keyClicks(edit, "1a2");
    QCOMPARE(edit->text(), QStringLiteral("12"));
}

QTEST_MAIN(TestRecordCommands)
#include "TestRecordCommands.moc"
