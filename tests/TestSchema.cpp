// The catalogue file: its tables and columns, a first catalogue, and what makes a file acceptable.

#include "BaseDataModule.h"
#include "CatalogueSchema.h"
#include "Database.h"
#include "TestSupport.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

class TestSchema : public QObject
{
    Q_OBJECT
private slots:
    void createdFileHasEveryTableAndColumn();
    void initialMediaTypes();
    void keysAreNeverReused();
    void createFileNeverOverwrites();
    void rejectedFiles_data();
    void rejectedFiles();
    void foreignCatalogueOpens();
};

void TestSchema::createdFileHasEveryTableAndColumn()
{
    QTemporaryDir dir;
    const QString file = TestSupport::createCatalogue(dir.path());
    Database db;
    QVERIFY(db.open(file, Database::OpenMode::ExistingOnly));
    // Only the seven names listed in tableNames below are checked column by column, so this count
    // keeps the definitions and that list the same length.
    QCOMPARE(Catalogue::tables().size(), size_t(7));
    // Every column with the declared type; text columns with their sizes.
    const QStringList expectedDisk
        = { "Key INTEGER",  "Number INTEGER", "Title VARCHAR(100)", "Home BOOLEAN",     "DateOut DATE",
            "Who INTEGER",  "Comment TEXT",   "Cat0 BOOLEAN",       "Cat1 BOOLEAN",     "Cat2 BOOLEAN",
            "Cat3 BOOLEAN", "Cat4 BOOLEAN",   "Cat5 BOOLEAN",       "Cat6 BOOLEAN",     "Cat7 BOOLEAN",
            "Cat8 BOOLEAN", "Cat9 BOOLEAN",   "DateAdd DATE",       "DiskType INTEGER", "ImgURL VARCHAR(255)" };
    Statement disk(db, QStringLiteral("SELECT name, type FROM pragma_table_info('Диски') ORDER BY cid"));
    QStringList found;
    while (disk.step())
        found << disk.text(0) + QLatin1Char(' ') + disk.text(1);
    QCOMPARE(found, expectedDisk);

    const QStringList tableNames = { "Диски", "Содержимое", "Категории", "Люди", "Кино", "Носитель", "История" };
    for (const QString& name : tableNames) {
        // A null definition stops the test with the table's name; otherwise the file's column
        // names must equal the definition's names in the same order.
        const Catalogue::TableDef* def = Catalogue::table(name);
        QVERIFY2(def, qPrintable(name));
        Statement info(db, QStringLiteral("SELECT name FROM pragma_table_info(?) ORDER BY cid"));
        // The table name is bound as a parameter, so one statement text serves every table.
        info.bind(1, name);
        QStringList columns;
        while (info.step())
            columns << info.text(0);
        QStringList wanted;
        for (const auto& c : def->columns)
            wanted << c.name;
        QCOMPARE(columns, wanted);
    }
    // The movie table keeps its column order: four columns per audio stream, then the rest.
    const Catalogue::TableDef* movie = Catalogue::table(QStringLiteral("Кино"));
    // The definition has 26 leading columns, then 5 streams of 4 audio columns each (20), then 7
    // more: stream 1 spans indexes 26 to 29, and stream 5 ends at 26 + 19 = 45.
    QCOMPARE(movie->columns.size(), size_t(26 + 20 + 7));
    QCOMPARE(movie->columns[26].name, QStringLiteral("Audio1Language"));
    QCOMPARE(movie->columns[29].name, QStringLiteral("Audio1Bitrate"));
    QCOMPARE(movie->columns[45].name, QStringLiteral("Audio5Bitrate"));
    QCOMPARE(Catalogue::column("Кино", "Year")->size, 4);
    QCOMPARE(Catalogue::column("Люди", "Name")->size, 15);
    QCOMPARE(Catalogue::column("Категории", "Category")->size, 20);
}

void TestSchema::initialMediaTypes()
{
    QTemporaryDir dir;
    const QString file = TestSupport::createCatalogue(dir.path());
    // A new file is seeded with at least four media rows, with "DVD5" at key 2, while the disk and
    // category tables start empty.
    QCOMPARE(TestSupport::querySql(file, "SELECT DiskType FROM Носитель WHERE Key = 2").toString(),
             QStringLiteral("DVD5"));
    QVERIFY(TestSupport::querySql(file, "SELECT COUNT(*) FROM Носитель").toInt() >= 4);
    QCOMPARE(TestSupport::querySql(file, "SELECT COUNT(*) FROM Диски").toInt(), 0);
    QCOMPARE(TestSupport::querySql(file, "SELECT COUNT(*) FROM Категории").toInt(), 0);
}

void TestSchema::keysAreNeverReused()
{
    // Picture files are named by key: a deleted disk's key must not come back.
    QTemporaryDir dir;
    const QString file = TestSupport::createCatalogue(dir.path());
    const qint64 a = TestSupport::addDisk(file, 1, "A");
    const qint64 b = TestSupport::addDisk(file, 2, "B");
    // b is the highest key when it is deleted. Plain rowid allocation would hand that key back, so
    // c > b shows it is not reused, and after every row is deleted the next key must still exceed
    // c.
    TestSupport::execSql(file, "DELETE FROM Диски WHERE Key = ?", { b });
    const qint64 c = TestSupport::addDisk(file, 3, "C");
    QVERIFY(c > b);
    TestSupport::execSql(file, "DELETE FROM Диски");
    QVERIFY(TestSupport::addDisk(file, 4, "D") > c);
    Q_UNUSED(a);
}

void TestSchema::createFileNeverOverwrites()
{
    QTemporaryDir dir;
    const QString file = dir.path() + "/KVRBase.kvd";
    QFile f(file);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("user data");
    f.close();
    QString error;
    // An existing file must be refused with a non-empty error. Its bytes must stay as they were,
    // and no ".new" file may be left beside it.
    QVERIFY(!Catalogue::createFile(file, &error));
    QVERIFY(!error.isEmpty());
    QFile check(file);
    QVERIFY(check.open(QIODevice::ReadOnly));
    QCOMPARE(check.readAll(), QByteArray("user data"));
    QVERIFY(!QFile::exists(file + ".new"));

    // A new file in a folder that does not exist yet: the folder is made.
    const QString nested = dir.path() + "/a/b/KVRBase.kvd";
    // error still holds the earlier message; QVERIFY2 prints it only if this create also fails.
    QVERIFY2(Catalogue::createFile(nested, &error), qPrintable(error));
    QVERIFY(QFile::exists(nested));
}

void TestSchema::rejectedFiles_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("reason"); // how the error starts; %1 is the file
    // Each row names a file kind that rejectedFiles builds and the prefix the error must start
    // with; only the missing-file row has %1.
    QTest::newRow("missing file") << "missing"
                                  << "Файл базы данных не найден: %1";
    // The text in parentheses is SQLite's own message, kept after the Russian one.
    QTest::newRow("not a database") << "text"
                                    << "файл не является базой данных (file is not a database)";
    // An empty file has no tables at all, so only the prefix up to « is fixed; the table named
    // after it depends on which table is checked first.
    QTest::newRow("empty file") << "empty"
                                << "В базе данных нет таблицы «";
    QTest::newRow("missing table") << "no-history"
                                   << "В базе данных нет таблицы «История»";
    QTest::newRow("missing column") << "no-imgurl"
                                    << "В таблице «Содержимое» нет столбца «ImgURL»";
}

void TestSchema::rejectedFiles()
{
    QFETCH(QString, kind);
    QFETCH(QString, reason);
    QTemporaryDir dir;
    const QString file = dir.path() + "/KVRBase.kvd";
    // "text" gives 4096 bytes of 'x' and "empty" gives a zero-length file. "missing" gets no file.
    // Any other kind gets a real catalogue with one table or one column dropped.
    if (kind == "text" || kind == "empty") {
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        if (kind == "text")
            f.write(QByteArray(4096, 'x'));
    } else if (kind != "missing") {
        TestSupport::createCatalogue(dir.path());
        if (kind == "no-history")
            TestSupport::execSql(file, "DROP TABLE История");
        else
            TestSupport::execSql(file, "ALTER TABLE Содержимое DROP COLUMN ImgURL");
    }
    // Taken before the open and compared afterwards, to show that a failed open creates or changes
    // nothing in the folder.
    const QStringList before = TestSupport::treeDigest(dir.path());

    BaseDataModule data;
    QString error;
    QVERIFY(!data.openDatabase(file, &error));
    // Said in Russian where it is found, so that the message box shows it as it is.
    QVERIFY2(error.startsWith(reason.contains("%1") ? reason.arg(file) : reason), qPrintable(error));
    QVERIFY(!data.isConnected());
    // closeDatabase is called after a failed open too, and must not touch the folder.
    data.closeDatabase();
    // Nothing of the user's is created or changed by a failed open.
    QCOMPARE(TestSupport::treeDigest(dir.path()), before);
}

void TestSchema::foreignCatalogueOpens()
{
    // Made by another tool: no indexes of ours, loose types, Jet's -1 for yes.
    QTemporaryDir dir;
    const QString file = dir.path() + "/KVRBase.kvd";
    {
        Database db;
        QVERIFY(db.open(file, Database::OpenMode::Create));
        for (const auto& t : Catalogue::tables()) {
            QStringList cols;
            for (const auto& c : t.columns)
                cols << (c.name == "Key" ? QStringLiteral("Key INTEGER PRIMARY KEY") : c.name);
            QVERIFY(db.exec(QStringLiteral("CREATE TABLE %1 (%2)").arg(t.name, cols.join(','))));
        }
        // Home and Cat0 hold -1, which must read back through the disk query as true.
        QVERIFY(db.exec("INSERT INTO Диски (Number, Title, Home, Cat0) VALUES (5, 'Old', -1, -1)"));
        QVERIFY(db.exec("INSERT INTO Содержимое (LinkKey, Content) VALUES (1, 'Item')"));
    }
    BaseDataModule data;
    QString error;
    QVERIFY2(data.openDatabase(file, &error), qPrintable(error));
    QCOMPARE(data.diskQuery()->rowCount(), 1);
    QCOMPARE(data.diskQuery()->value("Home").toBool(), true);
    QCOMPARE(data.diskQuery()->value("Cat0").toBool(), true);
    QCOMPARE(data.conTable()->rowCount(), 1);
    data.closeDatabase();
    // After open and close, sqlite_master has the ContentLinkKey index, so opening adds it to a
    // file that was made without it.
    QCOMPARE(TestSupport::querySql(file, "SELECT COUNT(*) FROM sqlite_master WHERE name = 'ContentLinkKey'").toInt(),
             1);
}

QTEST_GUILESS_MAIN(TestSchema)
#include "TestSchema.moc"
