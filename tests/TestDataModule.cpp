// The data module: opening order and positions, the list queries, the contents list moving the disk
// list, and the lending history.

#include "BaseDataModule.h"
#include "Database.h"
#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace {

QString pragmaText(Database& db, const QString& pragma)
{
    Statement st(db, QStringLiteral("PRAGMA ") + pragma);
    if (!st.step())
        return QStringLiteral("<error: %1>").arg(st.error());
    return st.text(0);
}

// The file format bytes of the header: 1 for a rollback journal, 2 for a write-ahead log. A file that
// says 2 is opened in that mode by every later reader, and needs its -wal beside it while in use.
QByteArray headerJournalBytes(const QString& file)
{
    return TestSupport::readFile(file).mid(18, 2).toHex();
}

} // namespace

class TestDataModule : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void openPositionsEveryDataset();
    void diskQueryNamesJoinDuplicates();
    void listQueriesHideNullTitles();
    void findParameters();
    void contentsListMovesDiskList();
    void queryNotificationsCanBeDetached();
    void lendReusesOpenRow();
    void returnMatchesExactLending_data();
    void returnMatchesExactLending();
    void serviceScalar();
    void nextFreeDiskNumber_data();
    void nextFreeDiskNumber();
    void deleteDiskCascades();
    void failedDeleteKeepsEverything();
    void lookups();
    void commitsAreDurable();
    void closedCatalogueIsOneFile_data();
    void closedCatalogueIsOneFile();

private:
    QTemporaryDir* m_dir = nullptr;
    QString m_file;
    qint64 m_disk1 = 0, m_disk2 = 0;
    qint64 m_item1a = 0, m_item1b = 0, m_item2a = 0;
};

void TestDataModule::init()
{
    m_dir = new QTemporaryDir;
    m_file = TestSupport::createCatalogue(m_dir->path());
    TestSupport::addRow(m_file, "Люди", { { "Name", "Иван" } });
    TestSupport::addRow(m_file, "Люди", { { "Name", "Анна" } });
    TestSupport::addRow(m_file, "Категории", { { "Category", "Фильмы" }, { "Movie", 1 } });
    m_disk1 = TestSupport::addDisk(m_file, 1, "Первый", { { "DiskType", 3 } });
    m_disk2 = TestSupport::addDisk(m_file, 2, "Второй", { { "Home", 0 }, { "Who", 1 }, { "DateOut", "2024-05-01" } });
    m_item1a = TestSupport::addContent(m_file, m_disk1, "Фильм А");
    m_item1b = TestSupport::addContent(m_file, m_disk1, "Фильм Б");
    m_item2a = TestSupport::addContent(m_file, m_disk2, "Музыка");
    TestSupport::addRow(m_file, "Кино", { { "ConKey", m_item1a }, { "Title", "Film A" }, { "Year", "1999" } });
}

void TestDataModule::cleanup()
{
    delete m_dir;
    m_dir = nullptr;
}

void TestDataModule::openPositionsEveryDataset()
{
    BaseDataModule data;
    QSignalSpy conScrolled(&data, &BaseDataModule::conTableScrolled);
    QSignalSpy diskScrolled(&data, &BaseDataModule::diskQueryScrolled);
    QString error;
    QVERIFY2(data.openDatabase(m_file, &error), qPrintable(error));
    for (Dataset* d : { data.historyTable(), data.diskTable(), data.conTable(), data.catTable(), data.peopleTable(),
                        data.conQuery(), data.diskQuery(), data.movieTable(), data.diskTypeTable() })
        QVERIFY2(d->isOpen(), qPrintable(d->name()));
    QCOMPARE(data.diskQuery()->rowCount(), 2);
    QCOMPARE(data.conQuery()->rowCount(), 3);
    // The disk list is on its first row, the contents are that disk's, the movie row its first item's.
    QCOMPARE(data.diskQuery()->value("Key").toLongLong(), m_disk1);
    QCOMPARE(data.conTable()->rowCount(), 2);
    QCOMPARE(data.conTable()->value("Key").toLongLong(), m_item1a);
    QCOMPARE(data.movieTable()->rowCount(), 1);
    QCOMPARE(data.movieTable()->value("Title").toString(), QStringLiteral("Film A"));
    QCOMPARE(diskScrolled.count(), 1);
    QVERIFY(conScrolled.count() >= 1);
    // Borrowers by name.
    QCOMPARE(data.peopleTable()->value("Name").toString(), QStringLiteral("Анна"));
    // Moving to the item without a movie row empties the movie table.
    QVERIFY(data.conTable()->next());
    QCOMPARE(data.movieTable()->rowCount(), 0);
    QVERIFY(data.closeDatabase());
    QVERIFY(!data.diskQuery()->isOpen());
}

void TestDataModule::diskQueryNamesJoinDuplicates()
{
    BaseDataModule data;
    QVERIFY(data.openDatabase(m_file));
    Dataset* q = data.diskQuery();
    QVERIFY(q->hasField("Диски.DiskType"));
    QVERIFY(q->hasField("Носитель.DiskType"));
    QCOMPARE(q->value("Диски.DiskType").toInt(), 3);
    QCOMPARE(q->value("Носитель.DiskType").toString(), QStringLiteral("DVD9"));
    QVERIFY(q->next());
    QCOMPARE(q->value("Name").toString(), QStringLiteral("Иван"));
    // What the grid shows, in order.
    QStringList labels;
    for (int i = 0; i < q->fieldCount(); ++i) {
        if (q->field(i).display.visible)
            labels << q->field(i).display.label;
    }
    QCOMPARE(labels, QStringList({ "Номер", "Название", "Наличие", "Когда отдан", "Кому отдан", "Носитель" }));
}

void TestDataModule::listQueriesHideNullTitles()
{
    TestSupport::execSql(m_file, "INSERT INTO Диски (Number, Title) VALUES (3, NULL)");
    TestSupport::execSql(m_file, "INSERT INTO Содержимое (LinkKey, Content) VALUES (?, NULL)", { m_disk1 });
    BaseDataModule data;
    QVERIFY(data.openDatabase(m_file));
    QCOMPARE(data.diskQuery()->rowCount(), 2);
    QCOMPARE(data.conQuery()->rowCount(), 3);
    QCOMPARE(data.diskTable()->rowCount(), 3);
}

void TestDataModule::findParameters()
{
    BaseDataModule data;
    QVERIFY(data.openDatabase(m_file));
    Dataset* q = data.diskQuery();
    q->close();
    q->setParameter("FindText", "%ВТОР%");
    QVERIFY(q->open());
    QCOMPARE(q->rowCount(), 1);
    QCOMPARE(q->value("Number").toInt(), 2);
    q->close();
    q->setParameter("FindText", "%");
    q->setParameter("FindNum", "1%");
    QVERIFY(q->open());
    QCOMPARE(q->rowCount(), 1);
    QCOMPARE(q->value("Number").toInt(), 1);
    // A further line appended by a search narrows the list; the four base lines stay.
    q->close();
    q->setParameter("FindNum", "%");
    q->setSql(BaseDataModule::diskQueryBaseLines() << "AND Home LIKE False");
    QVERIFY(q->open());
    QCOMPARE(q->rowCount(), 1);
    QCOMPARE(q->value("Number").toInt(), 2);
}

void TestDataModule::contentsListMovesDiskList()
{
    BaseDataModule data;
    QVERIFY(data.openDatabase(m_file));
    QSignalSpy diskScrolled(&data, &BaseDataModule::diskQueryScrolled);
    QVERIFY(data.conQuery()->locate("Key", m_item2a));
    QCOMPARE(data.diskQuery()->value("Key").toLongLong(), m_disk2);
    QCOMPARE(data.conTable()->value("Key").toLongLong(), m_item2a);
    QCOMPARE(diskScrolled.count(), 1);
    QVERIFY(data.conQuery()->locate("Key", m_item1b));
    QCOMPARE(data.diskQuery()->value("Key").toLongLong(), m_disk1);
    QCOMPARE(data.conTable()->value("Key").toLongLong(), m_item1b);
}

void TestDataModule::queryNotificationsCanBeDetached()
{
    BaseDataModule data;
    QVERIFY(data.openDatabase(m_file));
    QSignalSpy diskScrolled(&data, &BaseDataModule::diskQueryScrolled);
    data.setQueryNotificationsAttached(false);
    QVERIFY(data.conQuery()->locate("Key", m_item2a));
    // Detached: the contents list moves alone; no disk list move, no notification.
    QCOMPARE(data.diskQuery()->value("Key").toLongLong(), m_disk1);
    QVERIFY(data.diskQuery()->next());
    QCOMPARE(diskScrolled.count(), 0);
    // The disk's contents still follow their master.
    QCOMPARE(data.conTable()->value("Key").toLongLong(), m_item2a);
    data.setQueryNotificationsAttached(true);
    QVERIFY(data.diskQuery()->first());
    QCOMPARE(diskScrolled.count(), 1);
}

void TestDataModule::lendReusesOpenRow()
{
    BaseDataModule data;
    QVERIFY(data.openDatabase(m_file));
    QVERIFY(data.recordLend(m_disk1, 1, QDate(2024, 6, 1)));
    QCOMPARE(TestSupport::querySql(m_file, "SELECT COUNT(*) FROM История").toInt(), 1);
    // Lent again while the first lending is open: the same row is overwritten.
    QVERIFY(data.recordLend(m_disk1, 2, QDate(2024, 6, 3)));
    QCOMPARE(TestSupport::querySql(m_file, "SELECT COUNT(*) FROM История").toInt(), 1);
    QCOMPARE(TestSupport::querySql(m_file, "SELECT PeopleKey || ' ' || DateOut FROM История").toString(),
             QStringLiteral("2 2024-06-03"));
    QVERIFY(TestSupport::querySql(m_file, "SELECT DateBack FROM История").isNull());
    // After a return, the next lending is a new row.
    QVERIFY(data.recordReturn(m_disk1, 2, QDate(2024, 6, 3), QDate(2024, 6, 10)));
    QVERIFY(data.recordLend(m_disk1, 1, QDate(2024, 7, 1)));
    QCOMPARE(TestSupport::querySql(m_file, "SELECT COUNT(*) FROM История").toInt(), 2);
    QCOMPARE(TestSupport::querySql(m_file, "SELECT DateBack FROM История WHERE DateOut = '2024-06-03'").toString(),
             QStringLiteral("2024-06-10"));
    // Another disk's open lending is not touched.
    QVERIFY(data.recordLend(m_disk2, 1, QDate(2024, 7, 2)));
    QCOMPARE(TestSupport::querySql(m_file, "SELECT COUNT(*) FROM История WHERE DateBack IS NULL").toInt(), 2);
}

void TestDataModule::returnMatchesExactLending_data()
{
    QTest::addColumn<QString>("historyDateOut");
    QTest::addColumn<qint64>("historyPeople");
    QTest::addColumn<QVariant>("returnDateOut");
    QTest::addColumn<int>("rowsAfter");
    QTest::newRow("matching lending closed") << "2024-05-01" << qint64(1) << QVariant(QDate(2024, 5, 1)) << 1;
    QTest::newRow("no history: complete row added") << "" << qint64(0) << QVariant(QDate(2024, 5, 1)) << 1;
    QTest::newRow("other borrower: new row") << "2024-05-01" << qint64(2) << QVariant(QDate(2024, 5, 1)) << 2;
    QTest::newRow("time part differs: new row")
        << "2024-05-01" << qint64(1) << QVariant(QDateTime(QDate(2024, 5, 1), QTime(12, 0))) << 2;
    QTest::newRow("same time part matches")
        << "2024-05-01 12:00:00" << qint64(1) << QVariant(QDateTime(QDate(2024, 5, 1), QTime(12, 0))) << 1;
}

void TestDataModule::returnMatchesExactLending()
{
    QFETCH(QString, historyDateOut);
    QFETCH(qint64, historyPeople);
    QFETCH(QVariant, returnDateOut);
    QFETCH(int, rowsAfter);
    if (!historyDateOut.isEmpty())
        TestSupport::addRow(m_file, "История",
                            { { "DiskKey", m_disk2 }, { "PeopleKey", historyPeople }, { "DateOut", historyDateOut } });
    BaseDataModule data;
    QVERIFY(data.openDatabase(m_file));
    QVERIFY(data.recordReturn(m_disk2, 1, returnDateOut, QDate(2024, 5, 20)));
    QCOMPARE(TestSupport::querySql(m_file, "SELECT COUNT(*) FROM История").toInt(), rowsAfter);
    // Exactly one row is closed by the return, and it carries the returned lending in full.
    QCOMPARE(TestSupport::querySql(m_file,
                                   "SELECT COUNT(*) FROM История WHERE DateBack = '2024-05-20' AND PeopleKey = 1 "
                                   "AND DiskKey = ?",
                                   { m_disk2 })
                 .toInt(),
             1);
    QCOMPARE(TestSupport::querySql(m_file, "SELECT COUNT(*) FROM История WHERE DateBack IS NOT NULL").toInt(), 1);
}

void TestDataModule::serviceScalar()
{
    BaseDataModule data;
    QVERIFY(data.openDatabase(m_file));
    QCOMPARE(data.serviceScalar("SELECT COUNT(*) as Res FROM Содержимое").toInt(), 3);
    QCOMPARE(data.serviceScalar("SELECT max(number) as Res FROM Диски").toInt(), 2);
    QCOMPARE(data.serviceScalar("SELECT Key FROM Содержимое WHERE LinkKey = ? ORDER BY Key", { m_disk2 }).toLongLong(),
             m_item2a);
    QVERIFY(!data.serviceQuery()->isOpen());
    QString error;
    QVERIFY(!data.serviceScalar("SELECT nonsense FROM nowhere", {}, &error).isValid());
    QVERIFY(!error.isEmpty());
}

void TestDataModule::lookups()
{
    BaseDataModule data;
    QVERIFY(data.openDatabase(m_file));
    QCOMPARE(data.peopleName(1), QStringLiteral("Иван"));
    QCOMPARE(data.diskTypeName(2), QStringLiteral("DVD5"));
    QVERIFY(data.peopleName(QVariant()).isEmpty());
    QVERIFY(data.diskTypeName(99).isEmpty());
}

void TestDataModule::nextFreeDiskNumber_data()
{
    QTest::addColumn<QList<int>>("numbers");
    QTest::addColumn<int>("next");
    QTest::newRow("one disk") << QList<int> { 1 } << 2;
    QTest::newRow("gaps below the largest are not reused") << QList<int> { 1, 2, 5 } << 6;
    QTest::newRow("largest taken: lowest gap") << QList<int> { 1, 2, 3, 7, 999999 } << 4;
    QTest::newRow("largest taken: number 1 free") << QList<int> { 2, 3, 999999 } << 1;
    QTest::newRow("largest taken, no gap before it") << QList<int> { 1, 2, 999999 } << 3;
}

void TestDataModule::nextFreeDiskNumber()
{
    QFETCH(QList<int>, numbers);
    QFETCH(int, next);
    TestSupport::execSql(m_file, "DELETE FROM Диски");
    for (int n : numbers)
        TestSupport::addDisk(m_file, n, QStringLiteral("D%1").arg(n));
    BaseDataModule data;
    QVERIFY(data.openDatabase(m_file));
    QCOMPARE(data.nextFreeDiskNumber(), next);
}

void TestDataModule::deleteDiskCascades()
{
    QDir().mkpath(m_dir->path() + "/Images/Content");
    const QString folder = m_dir->path() + "/";
    for (const QString& name : { QStringLiteral("Images/Image%1.jpg").arg(m_disk1),
                                 QStringLiteral("Images/Content/Image%1.jpg").arg(m_item1a),
                                 QStringLiteral("Images/Content/Image%1.jpg").arg(m_item1b),
                                 QStringLiteral("Images/Content/Image%1.jpg").arg(m_item2a) }) {
        QFile f(folder + name);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("jpeg");
    }
    TestSupport::addRow(m_file, "История", { { "DiskKey", m_disk1 }, { "PeopleKey", 1 }, { "DateOut", "2024-01-01" } });
    TestSupport::addRow(m_file, "История", { { "DiskKey", m_disk1 }, { "PeopleKey", 2 }, { "DateOut", "2024-02-01" } });
    TestSupport::addRow(m_file, "История", { { "DiskKey", m_disk2 }, { "PeopleKey", 2 }, { "DateOut", "2024-03-01" } });
    BaseDataModule data;
    QVERIFY(data.openDatabase(m_file));
    QVERIFY(data.diskTable()->locate("Key", m_disk1));
    QString error;
    QVERIFY2(data.deleteCurrentDisk(folder, &error), qPrintable(error));
    const QString f = m_file;
    QCOMPARE(TestSupport::querySql(f, "SELECT COUNT(*) FROM Диски WHERE Key = ?", { m_disk1 }).toInt(), 0);
    QCOMPARE(TestSupport::querySql(f, "SELECT COUNT(*) FROM Содержимое WHERE LinkKey = ?", { m_disk1 }).toInt(), 0);
    QCOMPARE(TestSupport::querySql(f, "SELECT COUNT(*) FROM Кино").toInt(), 0);
    QCOMPARE(TestSupport::querySql(f, "SELECT COUNT(*) FROM История").toInt(), 1);
    QStringList remaining;
    for (const QString& line : TestSupport::treeDigest(folder + "Images"))
        remaining << line.section(' ', 0, 0);
    QCOMPARE(remaining, QStringList { QStringLiteral("Content/Image%1.jpg").arg(m_item2a) });
    // The other disk and its item are untouched.
    QCOMPARE(TestSupport::querySql(f, "SELECT COUNT(*) FROM Содержимое").toInt(), 1);
    QCOMPARE(data.conTable()->master(), data.diskQuery());
}

void TestDataModule::failedDeleteKeepsEverything()
{
    TestSupport::execSql(m_file,
                         "CREATE TRIGGER NoDiskDelete BEFORE DELETE ON Диски BEGIN SELECT RAISE(ABORT, 'locked'); END");
    QDir().mkpath(m_dir->path() + "/Images");
    const QString folder = m_dir->path() + "/";
    QFile picture(folder + QStringLiteral("Images/Image%1.jpg").arg(m_disk1));
    QVERIFY(picture.open(QIODevice::WriteOnly));
    picture.write("jpeg");
    picture.close();
    BaseDataModule data;
    QVERIFY(data.openDatabase(m_file));
    QVERIFY(data.diskTable()->locate("Key", m_disk1));
    QString error;
    QVERIFY(!data.deleteCurrentDisk(folder, &error));
    QVERIFY(error.contains("locked"));
    QCOMPARE(TestSupport::querySql(m_file, "SELECT COUNT(*) FROM Содержимое").toInt(), 3);
    QCOMPARE(TestSupport::querySql(m_file, "SELECT COUNT(*) FROM Кино").toInt(), 1);
    QVERIFY(QFile::exists(picture.fileName()));
    QCOMPARE(data.diskTable()->rowCount(), 2);
    QCOMPARE(data.diskTable()->value("Key").toLongLong(), m_disk1);
    // The program's own connection sees the rows too: a transaction left open would show them gone
    // here while a second connection still finds them.
    QCOMPARE(data.serviceScalar("SELECT COUNT(*) FROM Содержимое").toInt(), 3);
    QCOMPARE(data.serviceScalar("SELECT COUNT(*) FROM Кино").toInt(), 1);
    QVERIFY(data.diskQuery()->locate("Key", m_disk1));
    QCOMPARE(data.conTable()->rowCount(), 2);
    QCOMPARE(data.movieTable()->rowCount(), 1);
    // A later change is committed on its own, and survives closing.
    QVERIFY(data.diskTable()->edit());
    data.diskTable()->setValue("Title", "После отказа");
    QVERIFY(data.diskTable()->post());
    QVERIFY(data.closeDatabase());
    QCOMPARE(TestSupport::querySql(m_file, "SELECT Title FROM Диски WHERE Key = ?", { m_disk1 }).toString(),
             QStringLiteral("После отказа"));
}

void TestDataModule::commitsAreDurable()
{
    BaseDataModule data;
    QString error;
    QVERIFY2(data.openDatabase(m_file, &error), qPrintable(error));
    // Write-ahead log with full sync: a commit returns only after the log is on the disk, so a power
    // cut right after it cannot take it back.
    QCOMPARE(pragmaText(data.database(), "journal_mode"), QStringLiteral("wal"));
    QCOMPARE(pragmaText(data.database(), "synchronous"), QStringLiteral("2"));
}

void TestDataModule::closedCatalogueIsOneFile_data()
{
    QTest::addColumn<bool>("crashLeftovers");
    QTest::newRow("catalogue of the program") << false;
    // Another tool, or a session that was killed, left the file in log mode with a commit in the log.
    QTest::newRow("log of a killed session beside the file") << true;
}

void TestDataModule::closedCatalogueIsOneFile()
{
    QFETCH(bool, crashLeftovers);
    QString file = m_file;
    if (crashLeftovers) {
        const QString other = m_dir->path() + QStringLiteral("/killed");
        QVERIFY(QDir().mkpath(other));
        file = other + QStringLiteral("/KVRBase.kvd");
        Database session;
        QVERIFY(session.open(m_file, Database::OpenMode::ExistingOnly));
        QVERIFY(session.exec(QStringLiteral("PRAGMA journal_mode=WAL")));
        QVERIFY(session.exec(QStringLiteral("PRAGMA wal_autocheckpoint=0")));
        QVERIFY(session.exec(QStringLiteral("UPDATE Диски SET Title = 'Из журнала' WHERE Number = 2")));
        // What the disk holds at the moment of the kill: the file and its log, no clean close.
        QVERIFY(QFile::copy(m_file, file));
        QVERIFY(QFile::copy(m_file + QStringLiteral("-wal"), file + QStringLiteral("-wal")));
    }
    {
        BaseDataModule data;
        QString error;
        QVERIFY2(data.openDatabase(file, &error), qPrintable(error));
        if (crashLeftovers) {
            QVERIFY(data.diskTable()->locate("Number", 2));
            QCOMPARE(data.diskTable()->value("Title").toString(), QStringLiteral("Из журнала"));
        }
        QVERIFY(data.diskTable()->locate("Number", 1));
        QVERIFY(data.diskTable()->edit(&error));
        data.diskTable()->setValue("Title", QStringLiteral("Правка перед закрытием"));
        QVERIFY2(data.diskTable()->post(&error), qPrintable(error));
        data.closeDatabase();
    }
    const QDir folder = QFileInfo(file).absoluteDir();
    QCOMPARE(folder.entryList(QDir::Files | QDir::Hidden | QDir::System), QStringList { "KVRBase.kvd" });
    QCOMPARE(headerJournalBytes(file), QByteArray("0101"));
    // The file alone holds every commit.
    QCOMPARE(TestSupport::querySql(file, "SELECT Title FROM Диски WHERE Number = 1").toString(),
             QStringLiteral("Правка перед закрытием"));
    if (crashLeftovers)
        QCOMPARE(TestSupport::querySql(file, "SELECT Title FROM Диски WHERE Number = 2").toString(),
                 QStringLiteral("Из журнала"));
}

QTEST_GUILESS_MAIN(TestDataModule)
#include "TestDataModule.moc"
