// The dataset layer: rows with a current row, client-side filter and sort, master-detail following,
// write-through editing, lazy memo columns, and the model that grids show.

#include "ColumnSearch.h"
#include "Database.h"
#include "Dataset.h"
#include "DatasetModel.h"
#include "TestSupport.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

// Exercises Dataset, DatasetModel and findInColumn against a catalogue file made afresh for every
// test. init writes four disks with TestSupport and opens a Database on the file, and each test
// opens its own Dataset on the table "Диски" under the name "DiskTable" or "DiskQuery". Because
// init and cleanup run around each test function, no test sees another's edits. The _data
// functions feed the data-driven tests. Checks on the file go through TestSupport's SQL helpers
// rather than the Dataset, so they show what has really been written and when.
class TestDataset : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void openReadsTypedValues();
    void movesStopAtTheEnds();
    void filters_data();
    void filters();
    void badFilterIsRefused();
    void sortKeepsTheCurrentRecord();
    void sortOrders_data();
    void sortOrders();
    void numbersBeyondFourBytesKeepTheirValue();
    void masterDetailFollowsBeforeMasterNotifies();
    void editPostWritesAtOnce();
    void appendReadsBackKeyAndDefaults();
    void textIsCutToColumnSize();
    void removeMovesToNeighbour();
    void moveWhileEditingPosts();
    void memoIsReadOnDemand();
    void locateByDateIsExact();
    void modelFollowsDataset();
    void untouchedNewRowIsDropped();
    void findInColumn_data();
    void findInColumn();

private:
    // Owned here and deleted in cleanup; removing it removes the catalogue file with it.
    QTemporaryDir* m_dir = nullptr;
    QString m_file;
    Database* m_db = nullptr;
};

void TestDataset::init()
{
    m_dir = new QTemporaryDir;
    m_file = TestSupport::createCatalogue(m_dir->path());
    using TestSupport::addDisk;
    // The disks go in as Number 3, 1, 2, 100000, so table order differs from numeric and title
    // order, and the tests count on row 0 being Number 3 and row 1 being Number 1. Their keys
    // follow this insertion order, which is why later tests treat Gamma as key 1, alpha as key 2
    // and a newly added row as key 5.
    addDisk(m_file, 3, "Gamma", { { "Home", 1 }, { "Cat0", 1 }, { "DateAdd", "2024-01-03" } });
    addDisk(m_file, 1, "alpha",
            { { "Home", 0 }, { "Cat3", 1 }, { "DateOut", "2024-02-01" }, { "Comment", "{\\rtf1 x}" } });
    // Home is stored as -1 here, and the filters test shows it read as true, the same as 1.
    addDisk(m_file, 2, "Beta", { { "Home", -1 }, { "Cat5", 1 } });
    addDisk(m_file, 100000, "Ёлка", { { "Home", 0 } });
    m_db = new Database;
    // ExistingOnly opens the file that createCatalogue has just made rather than starting a new
    // one.
    QVERIFY(m_db->open(m_file, Database::OpenMode::ExistingOnly));
}

void TestDataset::cleanup()
{
    // The Database is deleted before the folder, so the catalogue is closed before its directory
    // is removed.
    delete m_db;
    m_db = nullptr;
    delete m_dir;
    m_dir = nullptr;
}

void TestDataset::openReadsTypedValues()
{
    Dataset d(m_db, "DiskTable");
    d.setTable("Диски");
    QVERIFY(d.open());
    QCOMPARE(d.rowCount(), 4);
    QCOMPARE(d.currentRow(), 0);
    QCOMPARE(d.value("Number").toInt(), 3);
    // Home is held as an integer in the file but read back as a Bool. DateOut of row 0 (Gamma) is
    // null, so it reads as an invalid QVariant.
    QCOMPARE(d.value("Home").typeId(), QMetaType::Bool);
    QCOMPARE(d.value("DateAdd").toDate(), QDate(2024, 1, 3));
    QVERIFY(!d.value("DateOut").isValid());
    QCOMPARE(d.field(d.fieldIndex("Title")).size, 100);
    QVERIFY(d.field(d.fieldIndex("Key")).readOnly);
    // displayText takes the row explicitly. Row 1 is alpha with Home 0, shown as "Нет", and row 2
    // is Beta with Home -1, shown as "Да". Dates show as day.month.year.
    QCOMPARE(d.displayText(1, d.fieldIndex("Home")), QStringLiteral("Нет"));
    QCOMPARE(d.displayText(2, d.fieldIndex("Home")), QStringLiteral("Да"));
    QCOMPARE(d.displayText(1, d.fieldIndex("DateOut")), QStringLiteral("01.02.2024"));
}

void TestDataset::movesStopAtTheEnds()
{
    Dataset d(m_db, "DiskTable");
    d.setTable("Диски");
    QVERIFY(d.open());
    // The spy is made after open, so only the moves made below are counted.
    QSignalSpy scrolled(&d, &Dataset::afterScroll);
    QVERIFY(!d.prior());
    QCOMPARE(d.currentRow(), 0);
    QVERIFY(d.last());
    QCOMPARE(d.currentRow(), 3);
    QVERIFY(!d.next());
    QCOMPARE(d.currentRow(), 3);
    // Only last() changed the row: the refused prior() and next() emit no afterScroll, so the
    // count is 1.
    QCOMPARE(scrolled.count(), 1);
    // A failed locate leaves the current row where it was.
    QVERIFY(!d.locate("Number", 42));
    QCOMPARE(d.currentRow(), 3);
    QVERIFY(d.locate("Number", 2));
    QCOMPARE(d.value("Title").toString(), QStringLiteral("Beta"));
}

void TestDataset::filters_data()
{
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QList<int>>("numbers");
    // Expected numbers are in table order (3, 1, 2, 100000), since a filter keeps the order of the
    // rows it lets through.
    QTest::newRow("in stock, -1 counts as yes") << "Home='True'" << QList<int> { 3, 2 };
    QTest::newRow("lent out") << "Home='False'" << QList<int> { 1, 100000 };
    QTest::newRow("category lower-case true") << "Cat3='true'" << QList<int> { 1 };
    QTest::newRow("categories joined with OR") << "Cat0='true' OR Cat5='true'" << QList<int> { 3, 2 };
    // Keys are 1 to 4 by insertion, so Key=100000 matches nothing and the current row becomes -1.
    QTest::newRow("nothing passes") << "Key=100000" << QList<int> {};
    QTest::newRow("number") << "Number=100000" << QList<int> { 100000 };
    // Read as (Home AND Cat0) OR Number=1, this passes 3 and 1. If OR bound first, Home AND (Cat0
    // OR Number=1) would pass only 3.
    QTest::newRow("AND binds tighter") << "Home='True' AND Cat0='true' OR Number=1" << QList<int> { 3, 1 };
    QTest::newRow("text compare ignores case") << "Title='GAMMA'" << QList<int> { 3 };
    // Each comparison at its boundary value, where "<=" read as "<" (or the like) shows.
    QTest::newRow("less or equal takes the bound") << "Number<=2" << QList<int> { 1, 2 };
    QTest::newRow("less leaves the bound") << "Number<2" << QList<int> { 1 };
    QTest::newRow("greater or equal takes the bound") << "Number>=3" << QList<int> { 3, 100000 };
    QTest::newRow("greater leaves the bound") << "Number>3" << QList<int> { 100000 };
    QTest::newRow("not equal leaves the value") << "Number<>2" << QList<int> { 3, 1, 100000 };
}

void TestDataset::filters()
{
    QFETCH(QString, filter);
    QFETCH(QList<int>, numbers);
    Dataset d(m_db, "DiskTable");
    d.setTable("Диски");
    QVERIFY(d.open());
    QVERIFY(d.setFilter(filter));
    d.setFiltered(true);
    QList<int> found;
    for (int row = 0; row < d.rowCount(); ++row)
        found << d.value(row, d.fieldIndex("Number")).toInt();
    QCOMPARE(found, numbers);
    // The current row is the first passing row, or -1 when no row passes.
    QCOMPARE(d.currentRow(), numbers.isEmpty() ? -1 : 0);
    // The filter survives a re-open; switching it off shows all rows again.
    QVERIFY(d.reopen());
    QCOMPARE(d.rowCount(), numbers.size());
    d.setFiltered(false);
    QCOMPARE(d.rowCount(), 4);
}

void TestDataset::badFilterIsRefused()
{
    Dataset d(m_db, "DiskTable");
    d.setTable("Диски");
    QVERIFY(d.open());
    QVERIFY(d.setFilter("Home='True'"));
    d.setFiltered(true);
    QString error;
    // A refused filter fills the error text and leaves the previous filter and its two rows in
    // force.
    QVERIFY(!d.setFilter("Home = ", &error));
    QVERIFY(!error.isEmpty());
    QCOMPARE(d.filter(), QStringLiteral("Home='True'"));
    QCOMPARE(d.rowCount(), 2);
}

void TestDataset::sortKeepsTheCurrentRecord()
{
    Dataset d(m_db, "DiskTable");
    d.setTable("Диски");
    QVERIFY(d.open());
    QVERIFY(d.locate("Title", "Beta"));
    QSignalSpy scrolled(&d, &Dataset::afterScroll);
    // In Number DESC order (100000, 3, 2, 1) Beta is still row 2. The current record is kept and,
    // since it did not change, no afterScroll is emitted.
    QVERIFY(d.setSort("Number DESC"));
    QCOMPARE(d.value("Title").toString(), QStringLiteral("Beta"));
    QCOMPARE(d.currentRow(), 2);
    QCOMPARE(scrolled.count(), 0);
    // A re-open loses the order, as the windows expect.
    QVERIFY(d.reopen());
    QVERIFY(d.sort().isEmpty());
    QCOMPARE(d.value("Number").toInt(), 3);
}

void TestDataset::sortOrders_data()
{
    QTest::addColumn<QString>("order");
    QTest::addColumn<QList<int>>("numbers");
    QTest::newRow("number") << "Number" << QList<int> { 1, 2, 3, 100000 };
    QTest::newRow("number desc") << "Number DESC" << QList<int> { 100000, 3, 2, 1 };
    // Ignoring case gives alpha, Beta, Gamma, then the Cyrillic Ёлка.
    QTest::newRow("title ignores case, cyrillic after latin") << "Title" << QList<int> { 1, 2, 3, 100000 };
    // After the UPDATE in sortOrders, DateOut is null for 3 and 2, 2023-05-05 for 100000 and
    // 2024-02-01 for 1. The nulls keep table order ahead of the dates.
    QTest::newRow("nulls first") << "DateOut" << QList<int> { 3, 2, 100000, 1 };
    // Home ascending puts the false rows (1, 100000) before the true ones (3, 2), and each group
    // is then ordered by Number descending.
    QTest::newRow("yes/no then number") << "Home, Number DESC" << QList<int> { 100000, 1, 3, 2 };
}

void TestDataset::sortOrders()
{
    QFETCH(QString, order);
    QFETCH(QList<int>, numbers);
    // Written straight to the file before open, so the Dataset reads the changed date in.
    TestSupport::execSql(m_file, "UPDATE Диски SET DateOut = '2023-05-05' WHERE Number = 100000");
    Dataset d(m_db, "DiskTable");
    d.setTable("Диски");
    QVERIFY(d.open());
    QVERIFY(d.setSort(order));
    QList<int> found;
    for (int row = 0; row < d.rowCount(); ++row)
        found << d.value(row, d.fieldIndex("Number")).toInt();
    QCOMPARE(found, numbers);
}

void TestDataset::numbersBeyondFourBytesKeepTheirValue()
{
    // Numbers are held in four bytes until one does not fit; the rows read before it keep theirs.
    TestSupport::execSql(m_file, "DELETE FROM Диски");
    // 2147483647 and -2147483648 are the 32-bit limits and still fit. 2147483648 and
    // -5000000000000 do not, so reading them forces wider storage after 7 and the two limits are
    // already held.
    const QList<qint64> numbers { 7, 2147483647, -2147483648LL, 2147483648LL, -5000000000000LL, 12 };
    for (const qint64 number : numbers)
        TestSupport::execSql(m_file, "INSERT INTO Диски (Number, Title, Home) VALUES (?, 'x', 1)", { number });
    Dataset d(m_db, "DiskTable");
    d.setTable("Диски");
    QVERIFY(d.open());
    const auto stored = [&] {
        QList<qint64> out;
        for (int row = 0; row < d.rowCount(); ++row)
            out << d.value(row, d.fieldIndex("Number")).toLongLong();
        return out;
    };
    QCOMPARE(stored(), numbers);
    QVERIFY(d.setSort("Number"));
    // The sort must compare the widened values as 64-bit numbers, which puts -5000000000000 first.
    QCOMPARE(stored(), (QList<qint64> { -5000000000000LL, -2147483648LL, 7, 12, 2147483647, 2147483648LL }));

    // A list of small numbers that gets a big one by an edit.
    TestSupport::execSql(m_file, "DELETE FROM Диски WHERE Number < -2147483648 OR Number > 2147483647");
    QVERIFY(d.reopen());
    QVERIFY(d.locate("Number", 12));
    QVERIFY(d.edit());
    QVERIFY(d.setValue("Number", 9000000000LL));
    // The edit widens storage for rows already held. The DESC order below checks that 7,
    // 2147483647 and -2147483648 kept their values.
    QVERIFY(d.post());
    QCOMPARE(d.value("Number").toLongLong(), 9000000000LL);
    QVERIFY(d.locate("Number", 7));
    QVERIFY(d.setSort("Number DESC"));
    QCOMPARE(stored(), (QList<qint64> { 9000000000LL, 2147483647, 7, -2147483648LL }));
}

void TestDataset::masterDetailFollowsBeforeMasterNotifies()
{
    // These are the keys of Gamma and alpha, the first two disks added in init.
    const qint64 gamma = 1, alpha = 2;
    TestSupport::addContent(m_file, gamma, "g1");
    TestSupport::addContent(m_file, gamma, "g2");
    TestSupport::addContent(m_file, alpha, "a1");
    Dataset master(m_db, "DiskQuery");
    master.setTable("Диски");
    Dataset detail(m_db, "ConTable");
    detail.setTable("Содержимое", "LinkKey");
    detail.setMasterLink(&master, "Key", "LinkKey");
    QVERIFY(detail.open());
    // With the master closed, the detail has no master row to follow.
    QCOMPARE(detail.rowCount(), 0); // master closed
    QStringList order;
    // The master's handler records how many detail rows there are at the moment the master
    // notifies. "master:2" shows the detail has already re-read Gamma's two items, and notified,
    // before the master does.
    connect(&master, &Dataset::afterScroll, this, [&] { order << QStringLiteral("master:%1").arg(detail.rowCount()); });
    connect(&detail, &Dataset::afterScroll, this, [&] { order << QStringLiteral("detail"); });
    QVERIFY(master.open());
    QCOMPARE(order, QStringList({ "detail", "master:2" }));
    order.clear();
    // next moves the master to alpha, whose one item is a1.
    QVERIFY(master.next());
    QCOMPARE(order, QStringList({ "detail", "master:1" }));
    QCOMPARE(detail.value("Content").toString(), QStringLiteral("a1"));
    // A new detail row belongs to the master's current row.
    QVERIFY(detail.append());
    QVERIFY(detail.setValue("Content", "a2"));
    QVERIFY(detail.post());
    QCOMPARE(TestSupport::querySql(m_file, "SELECT LinkKey FROM Содержимое WHERE Content = 'a2'").toLongLong(), alpha);
    // A closed master leaves its detail empty.
    master.close();
    QCOMPARE(detail.rowCount(), 0);
}

void TestDataset::editPostWritesAtOnce()
{
    Dataset d(m_db, "DiskTable");
    d.setTable("Диски");
    QVERIFY(d.open());
    QVERIFY(d.locate("Number", 1));
    QSignalSpy state(&d, &Dataset::stateChanged);
    QVERIFY(d.edit());
    QCOMPARE(d.state(), Dataset::State::Edit);
    QVERIFY(d.setValue("Title", "Альфа"));
    QVERIFY(d.setValue("Home", true));
    QVERIFY(d.setValue("DateOut", QVariant()));
    QVERIFY(d.setValue("DateAdd", QDate(2025, 3, 9)));
    // The edit buffer shows the new title while the file still holds the old one: nothing is
    // written before post.
    QCOMPARE(d.value("Title").toString(), QStringLiteral("Альфа")); // the buffer shows while editing
    QCOMPARE(TestSupport::querySql(m_file, "SELECT Title FROM Диски WHERE Number = 1").toString(),
             QStringLiteral("alpha"));
    // setValue refuses the read-only Key column and returns false.
    QVERIFY(!d.setValue("Key", 77)); // read-only
    QVERIFY(d.post());
    QCOMPARE(d.state(), Dataset::State::Browse);
    // One state change into Edit and one back to Browse.
    QCOMPARE(state.count(), 2);
    QCOMPARE(TestSupport::querySql(m_file, "SELECT Title FROM Диски WHERE Number = 1").toString(),
             QStringLiteral("Альфа"));
    // true is written to the file as 1.
    QCOMPARE(TestSupport::querySql(m_file, "SELECT Home FROM Диски WHERE Number = 1").toInt(), 1);
    QVERIFY(TestSupport::querySql(m_file, "SELECT DateOut FROM Диски WHERE Number = 1").isNull());
    // Dates are written without a time of day.
    QCOMPARE(TestSupport::querySql(m_file, "SELECT DateAdd FROM Диски WHERE Number = 1").toString(),
             QStringLiteral("2025-03-09"));
    // Cancel leaves the file alone.
    QVERIFY(d.edit());
    d.setValue("Title", "discarded");
    // cancel drops the buffer, so the posted title shows again and nothing reaches the file.
    d.cancel();
    QCOMPARE(d.value("Title").toString(), QStringLiteral("Альфа"));
    QCOMPARE(TestSupport::querySql(m_file, "SELECT Title FROM Диски WHERE Number = 1").toString(),
             QStringLiteral("Альфа"));
}

void TestDataset::appendReadsBackKeyAndDefaults()
{
    Dataset d(m_db, "DiskTable");
    d.setTable("Диски");
    QVERIFY(d.open());
    QSignalSpy inserted(&d, &Dataset::rowInserted);
    QVERIFY(d.append());
    QCOMPARE(d.state(), Dataset::State::Insert);
    d.setValue("Number", 5);
    d.setValue("Title", "New");
    QVERIFY(d.post());
    QCOMPARE(inserted.count(), 1);
    // The new row is placed after the four read at open. Key 5 and Cat9 false are read back from
    // the file after the insert; neither was set here.
    QCOMPARE(d.rowCount(), 5);
    QCOMPARE(d.currentRow(), 4);
    QCOMPARE(d.value("Key").toLongLong(), 5);
    QCOMPARE(d.value("Cat9").toBool(), false);
    QCOMPARE(TestSupport::querySql(m_file, "SELECT Title FROM Диски WHERE Key = 5").toString(), QStringLiteral("New"));
}

void TestDataset::textIsCutToColumnSize()
{
    Dataset d(m_db, "PeopleTable");
    d.setTable("Люди", "Name");
    QVERIFY(d.open());
    QVERIFY(d.append());
    // The name has nineteen letters; post cuts it to the column's size, which here leaves the
    // first fifteen.
    d.setValue("Name", QStringLiteral("Константинопольский"));
    QVERIFY(d.post());
    QCOMPARE(TestSupport::querySql(m_file, "SELECT Name FROM Люди").toString(),
             QStringLiteral("Константинопол"
                            "ь"));
}

void TestDataset::removeMovesToNeighbour()
{
    Dataset d(m_db, "DiskTable");
    d.setTable("Диски");
    QVERIFY(d.open());
    // Row 1 is Number 1. After its removal the current row is its next neighbour, Number 2, now at
    // row 1.
    QVERIFY(d.moveTo(1));
    QVERIFY(d.remove());
    QCOMPARE(d.rowCount(), 3);
    QCOMPARE(d.value("Number").toInt(), 2);
    QCOMPARE(TestSupport::querySql(m_file, "SELECT COUNT(*) FROM Диски WHERE Number = 1").toInt(), 0);
    QVERIFY(d.last());
    // The last row (100000) has no next neighbour, so the current row falls back to the previous
    // one. The rows are now 3 and 2, and row 1 is Number 2.
    QVERIFY(d.remove());
    QCOMPARE(d.currentRow(), 1);
    QCOMPARE(d.value("Number").toInt(), 2);
}

void TestDataset::moveWhileEditingPosts()
{
    Dataset d(m_db, "DiskTable");
    d.setTable("Диски");
    QVERIFY(d.open());
    // Edits row 0, Number 3; next posts the pending edit before moving.
    QVERIFY(d.edit());
    d.setValue("Title", "Posted by move");
    QVERIFY(d.next());
    QCOMPARE(TestSupport::querySql(m_file, "SELECT Title FROM Диски WHERE Number = 3").toString(),
             QStringLiteral("Posted by move"));
}

void TestDataset::memoIsReadOnDemand()
{
    Dataset q(m_db, "DiskQuery");
    // The first part is the select and the second the order, so row 0 is Number 1, the only disk
    // with a comment.
    q.setSql({ "SELECT Key, Number, Comment FROM Диски", "ORDER BY Number" });
    QVERIFY(q.open());
    QCOMPARE(q.value("Comment").toString(), QStringLiteral("{\\rtf1 x}"));
    // A change made elsewhere is seen on the next read of another row and back.
    TestSupport::execSql(m_file, "UPDATE Диски SET Comment = 'changed' WHERE Number = 1");
    // Row Number 2 has no comment, so its memo reads as invalid. Returning to the first row reads
    // the memo from the file again and picks up the change.
    QVERIFY(q.next());
    QVERIFY(!q.value("Comment").isValid());
    QVERIFY(q.first());
    QCOMPARE(q.value("Comment").toString(), QStringLiteral("changed"));
}

void TestDataset::locateByDateIsExact()
{
    // Gives 100000 the same day as Number 1's DateOut but with a time of day, so a date match must
    // not ignore the time.
    TestSupport::execSql(m_file, "UPDATE Диски SET DateOut = '2024-02-01 10:30:00' WHERE Number = 100000");
    Dataset d(m_db, "DiskTable");
    d.setTable("Диски");
    QVERIFY(d.open());
    QVERIFY(d.locate(QStringList { "DateOut" }, QVariantList { QDate(2024, 2, 1) }));
    QCOMPARE(d.value("Number").toInt(), 1);
    // Uses the value of row 3 (Number 100000), time included, together with Home false; every
    // listed field must match.
    QVERIFY(d.locate(QStringList { "DateOut", "Home" }, QVariantList { d.value(3, d.fieldIndex("DateOut")), false }));
    QCOMPARE(d.value("Number").toInt(), 100000);
    QVERIFY(!d.locate(QStringList { "DateOut" }, QVariantList { QDate(2024, 2, 2) }));
}

void TestDataset::modelFollowsDataset()
{
    Dataset d(m_db, "DiskQuery");
    d.setTable("Диски");
    // Only Number and Title get display settings, so the model has two columns in that order.
    d.setFieldDisplay("Number", { "Номер", 5, true, Qt::AlignCenter });
    d.setFieldDisplay("Title", { "Название", 40, true, Qt::AlignLeft });
    DatasetModel model(&d);
    // The tester checks every signal and count the model reports as the dataset changes below.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QCOMPARE(model.rowCount(), 0);
    QVERIFY(d.open());
    QCOMPARE(model.columnCount(), 2); // fields without display settings are hidden
    QCOMPARE(model.rowCount(), 4);
    QCOMPARE(model.headerData(0, Qt::Horizontal).toString(), QStringLiteral("Номер"));
    // Column 1 is Title, and row 1 in table order is alpha.
    QCOMPARE(model.data(model.index(1, 1)).toString(), QStringLiteral("alpha"));
    d.setSort("Number");
    // After sorting by Number, alpha (Number 1) is row 0, so the model follows the sort.
    QCOMPARE(model.data(model.index(0, 1)).toString(), QStringLiteral("alpha"));
    QVERIFY(d.append());
    d.setValue("Number", 9);
    QVERIFY(d.post());
    QCOMPARE(model.rowCount(), 5);
    QVERIFY(d.remove());
    QCOMPARE(model.rowCount(), 4);
    // The header title set on the model replaces the one given by setFieldDisplay.
    model.setColumnTitle(1, "Содержимое (4)");
    QCOMPARE(model.headerData(1, Qt::Horizontal).toString(), QStringLiteral("Содержимое (4)"));
    d.close();
    QCOMPARE(model.rowCount(), 0);
}

void TestDataset::untouchedNewRowIsDropped()
{
    Dataset disks(m_db, "DiskTable");
    disks.setTable("Диски");
    QVERIFY(disks.open());
    Dataset items(m_db, "ConTable");
    items.setTable("Содержимое");
    items.setMasterLink(&disks, "Key", "LinkKey");
    QVERIFY(items.open());
    // Counts rows straight from the file.
    const auto stored = [this] { return TestSupport::querySql(m_file, "SELECT COUNT(*) FROM Содержимое").toInt(); };
    // The master link alone is not something written into the row: a move or a check drops it.
    QVERIFY(items.append());
    // A new detail row already holds the master's key in LinkKey.
    QVERIFY(items.value("LinkKey").isValid());
    // With no value written, leaving Insert drops the row and still succeeds.
    QVERIFY(items.checkBrowseMode());
    QCOMPARE(items.state(), Dataset::State::Browse);
    QCOMPARE(stored(), 0);
    // A value written into it is stored.
    QVERIFY(items.append());
    // Even an empty string counts as a written value.
    QVERIFY(items.setValue("Content", QString()));
    QVERIFY(items.checkBrowseMode());
    QCOMPARE(stored(), 1);
    // An explicit post stores even an untouched row.
    QVERIFY(items.append());
    QVERIFY(items.post());
    QCOMPARE(stored(), 2);
}

void TestDataset::findInColumn_data()
{
    // Rows in table order: 3 "Gamma", 1 "alpha" (lent 01.02.2024), 2 "Beta", 100000 "Ёлка" (lent).
    QTest::addColumn<QString>("field");
    QTest::addColumn<int>("from");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("forward");
    QTest::addColumn<bool>("whole");
    QTest::addColumn<bool>("matchCase");
    QTest::addColumn<int>("found");
    QTest::newRow("part, from the start") << "Title" << -1 << "a" << true << false << false << 0;
    // From 0 the search begins at row 1, alpha.
    QTest::newRow("starts after the current row") << "Title" << 0 << "a" << true << false << false << 1;
    // Row 3 is the last one, and a forward search does not wrap to row 0.
    QTest::newRow("no wrap at the end") << "Title" << 3 << "a" << true << false << false << -1;
    QTest::newRow("whole value, any case") << "Title" << -1 << "ALPHA" << true << true << false << 1;
    QTest::newRow("whole value, case") << "Title" << -1 << "ALPHA" << true << true << true << -1;
    QTest::newRow("part is not whole") << "Title" << -1 << "alp" << true << true << false << -1;
    QTest::newRow("case of Cyrillic") << "Title" << -1 << "ёЛ" << true << false << false << 3;
    // From 4, past the last row, going back: Ёлка has no "e", while Beta at row 2 has one.
    QTest::newRow("backward from the end") << "Title" << 4 << "e" << false << false << false << 2;
    // Backward from 1 checks only row 0, Gamma, which lacks "beta".
    QTest::newRow("backward stops at the start") << "Title" << 1 << "beta" << false << false << false << -1;
    // Home is matched as it is shown. From row 1, Beta shows yes and Ёлка at row 3 shows "Нет".
    QTest::newRow("yes/no as shown") << "Home" << 1 << "нет" << true << true << false << 3;
    // From row 1: Number 2 lacks "1", while 100000 contains it. As a whole value, 100000 is not
    // "1".
    QTest::newRow("number, part") << "Number" << 1 << "1" << true << false << false << 3;
    QTest::newRow("number, whole") << "Number" << 1 << "1" << true << true << false << -1;
    QTest::newRow("date as shown") << "DateOut" << -1 << "01.02.2024" << true << true << false << 1;
    QTest::newRow("empty text finds nothing") << "Title" << -1 << "" << true << false << false << -1;
}

void TestDataset::findInColumn()
{
    QFETCH(QString, field);
    QFETCH(int, from);
    QFETCH(QString, text);
    QFETCH(bool, forward);
    QFETCH(bool, whole);
    QFETCH(bool, matchCase);
    QFETCH(int, found);
    Dataset d(m_db, "DiskTable");
    d.setTable("Диски");
    QVERIFY(d.open());
    ColumnSearch search;
    search.text = text;
    search.forward = forward;
    search.wholeValue = whole;
    search.caseSensitive = matchCase;
    // findInColumn is the free function, qualified with :: because this test slot has the same
    // name and would hide it.
    QCOMPARE(::findInColumn(d, d.fieldIndex(field), from, search), found);
}

QTEST_GUILESS_MAIN(TestDataset)
#include "TestDataset.moc"
