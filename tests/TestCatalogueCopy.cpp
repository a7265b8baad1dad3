// Plain-folder copies of the catalogue and the staging of a load: what lands where, what is kept,
// that a failure leaves the target folder as it was, and the check that a staged file is a catalogue.

#include "BaseDataModule.h"
#include "CatalogueCopy.h"
#include "CatalogueSchema.h"
#include "Database.h"
#include "TestSupport.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>

using CatalogueCopy::TemplatesChoice;

// Registers TemplatesChoice with Qt's meta-type system, so the type can be stored in a QVariant.
Q_DECLARE_METATYPE(CatalogueCopy::TemplatesChoice)

namespace {

using TestSupport::folderState;
using TestSupport::readFile;
using TestSupport::writeFile;

// Relative paths only, for layout checks.
QStringList layout(const QString& folder)
{
    // Each folderState line starts with the entry's relative path and then a space. section()
    // keeps only that first field, so a name containing a space would be cut short. None of the
    // names in these fixtures has one.
    QStringList names;
    for (const QString& line : folderState(folder))
        names << line.section(QLatin1Char(' '), 0, 0);
    return names;
}

// treeDigest without the catalogue file, which catalogueRows compares.
QStringList filesBesideCatalogue(const QString& folder)
{
    // The prefix ends with a space, so it drops only the line for the catalogue file itself. A
    // sibling such as KVRBase.kvd-journal would still be compared byte for byte.
    QStringList lines = TestSupport::treeDigest(folder);
    lines.erase(std::remove_if(lines.begin(), lines.end(),
                               [](const QString& line) { return line.startsWith(QLatin1String("KVRBase.kvd ")); }),
                lines.end());
    return lines;
}

} // namespace

// Each test gets a fresh temporary directory from init, and cleanup deletes it, so no files carry
// over from one test to the next. Tests that need a data folder build it under that directory with
// makeDataFolder.
class TestCatalogueCopy : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void saveCopyLayout_data();
    void saveCopyLayout();
    void saveCopyReplacesSameNamesOnly();
    void saveCopyFailureLeavesTarget_data();
    void saveCopyFailureLeavesTarget();
    void saveCopyOfOpenCatalogueHoldsEveryCommit();

    void stageCopyKeepsWhatTheLoadKeeps();
    void stageCopyNeedsCatalogueAndImages_data();
    void stageCopyNeedsCatalogueAndImages();

    void verifyStagedCatalogue_data();
    void verifyStagedCatalogue();
    void swapInDropsJournalOfPreviousFile();
    void deleteFolderTreeLeavesLinkedFolders();

private:
    // Fills m_data with a catalogue holding one disk (number 1), a program picture, a content
    // picture, a folder of the user's own under Images, optional Presets and Templates, and a temp
    // preview. The tests check which of these a copy takes and which it leaves.
    void makeDataFolder(bool withPresets = true, bool withTemplates = true);

    // Owned by the test and replaced in every init. m_data is only a path inside it, and the
    // folder exists only after makeDataFolder.
    QTemporaryDir* m_dir = nullptr;
    QString m_data;
};

void TestCatalogueCopy::init()
{
    // Destroying a QTemporaryDir removes its whole tree, so every copy, staging folder and link
    // made by a test goes with it.
    m_dir = new QTemporaryDir;
    m_data = m_dir->path() + QStringLiteral("/data");
}

void TestCatalogueCopy::cleanup()
{
    delete m_dir;
    m_dir = nullptr;
}

void TestCatalogueCopy::makeDataFolder(bool withPresets, bool withTemplates)
{
    // The folder must exist before createCatalogue writes the catalogue file into it.
    QDir().mkpath(m_data);
    const QString db = TestSupport::createCatalogue(m_data);
    TestSupport::addDisk(db, 1, QStringLiteral("Диск"));
    // At 250000 bytes this picture alone makes the copy large enough for several progress calls.
    // It also lets saveCopyLayout require a final done count above 250000.
    writeFile(m_data + "/Images/Image1.jpg", QByteArray(250000, 'j'));
    writeFile(m_data + "/Images/Content/Image7.jpg", "content picture");
    // Extra is no folder of the program's own. It still appears in every expected copy and staging
    // layout, so its contents are carried along.
    writeFile(m_data + "/Images/Extra/nested.png", "a folder of the user's own");
    if (withPresets)
        writeFile(m_data + "/Presets/Поиск.ini", "[Find]");
    if (withTemplates)
        writeFile(m_data + "/Templates/Шаблон.rtf", "{\\rtf1 x}");
    // temp/ appears in no expected layout, so copies leave it out.
    // swapInDropsJournalOfPreviousFile checks that swapping in a catalogue leaves it in place.
    writeFile(m_data + "/temp/preview.jpg", "preview");
}

void TestCatalogueCopy::saveCopyLayout_data()
{
    // withTemplates goes to saveCopy. dataHasPresets becomes makeDataFolder's withPresets, and the
    // data folder always has Templates.
    QTest::addColumn<bool>("withTemplates");
    QTest::addColumn<bool>("dataHasPresets");
    QTest::addColumn<QStringList>("expected");
    // Templates/ is missing from the common part, so a copy made without templates has no
    // Templates folder at all. Presets/ is in every row.
    const QStringList common { "Images/",
                               "Images/Content/",
                               "Images/Content/Image7.jpg",
                               "Images/Extra/",
                               "Images/Extra/nested.png",
                               "Images/Image1.jpg",
                               "KVRBase.kvd",
                               "Presets/" };
    QTest::newRow("with templates") << true << true
                                    << (common
                                        + QStringList { "Presets/Поиск.ini", "Templates/", "Templates/Шаблон.rtf" });
    // The data folder still holds Templates/Шаблон.rtf here. Passing false to saveCopy is what
    // keeps it out.
    QTest::newRow("without templates") << false << true << (common + QStringList { "Presets/Поиск.ini" });
    // A fresh catalogue has no Presets folder yet; its copy still gets an empty one.
    QTest::newRow("data folder without presets") << false << false << common;
}

void TestCatalogueCopy::saveCopyLayout()
{
    QFETCH(bool, withTemplates);
    QFETCH(bool, dataHasPresets);
    QFETCH(QStringList, expected);
    makeDataFolder(dataHasPresets);
    // The target exists and is empty before the copy.
    const QString target = m_dir->path() + QStringLiteral("/copy");
    QDir().mkpath(target);
    // The callback counts its calls and remembers the last done value. It returns false only if
    // done ever exceeds total.
    int calls = 0;
    qint64 lastDone = -1;
    QString error;
    QVERIFY2(CatalogueCopy::saveCopy(
                 m_data, target, withTemplates,
                 [&](qint64 done, qint64 total) {
                     ++calls;
                     lastDone = done;
                     return done <= total;
                 },
                 &error),
             qPrintable(error));
    // The expected list is sorted so the order it was written in does not matter. layout's order
    // comes from folderState.
    expected.sort();
    QCOMPARE(layout(target), expected);
    // Every copied file has the bytes of its original, the catalogue its rows.
    for (const QString& line : filesBesideCatalogue(target))
        QVERIFY2(TestSupport::treeDigest(m_data).contains(line), qPrintable(line));
    QCOMPARE(TestSupport::catalogueRows(target + "/KVRBase.kvd"), TestSupport::catalogueRows(m_data + "/KVRBase.kvd"));
    // The big picture alone is 250000 bytes, so a final done value above that shows the count
    // covers all the copied bytes.
    QVERIFY(calls >= 3);
    QVERIFY(lastDone > 250000);
}

void TestCatalogueCopy::saveCopyReplacesSameNamesOnly()
{
    makeDataFolder();
    const QString target = m_dir->path() + QStringLiteral("/copy");
    // writeFile creates the missing folders. The target starts with older versions of two names
    // the copy writes, plus two entries that a copy never touches.
    writeFile(target + "/KVRBase.kvd", "an older copy");
    writeFile(target + "/Images/Image1.jpg", "an older picture");
    writeFile(target + "/Images/Notes.txt", "the user's own file");
    writeFile(target + "/Other/keep.txt", "not part of a copy");
    QString error;
    // An empty callback: no progress is reported.
    QVERIFY2(CatalogueCopy::saveCopy(m_data, target, true, {}, &error), qPrintable(error));
    QCOMPARE(TestSupport::catalogueRows(target + "/KVRBase.kvd"), TestSupport::catalogueRows(m_data + "/KVRBase.kvd"));
    QCOMPARE(readFile(target + "/Images/Image1.jpg"), readFile(m_data + "/Images/Image1.jpg"));
    QCOMPARE(readFile(target + "/Images/Notes.txt"), QByteArray("the user's own file"));
    QCOMPARE(readFile(target + "/Other/keep.txt"), QByteArray("not part of a copy"));
    // Hidden entries are listed as well, so a leftover working file with "diskarium" in its name
    // would fail the test, whether it is visible or hidden.
    QVERIFY(
        QDir(target).entryList(QDir::Hidden | QDir::AllEntries | QDir::NoDotAndDotDot).filter("diskarium").isEmpty());
}

void TestCatalogueCopy::saveCopyFailureLeavesTarget_data()
{
    QTest::addColumn<QString>("kind");
    // Two rows block the copy with an entry of the wrong kind in the target. One removes the
    // source catalogue. The last two point the target at the data folder or inside it.
    QTest::newRow("Images is a file in the target") << "images file";
    QTest::newRow("a picture's name is a folder in the target") << "picture folder";
    QTest::newRow("no catalogue file in the data folder") << "no catalogue";
    QTest::newRow("target is the data folder") << "data folder";
    QTest::newRow("target inside the data folder") << "inside data";
}

void TestCatalogueCopy::saveCopyFailureLeavesTarget()
{
    QFETCH(QString, kind);
    makeDataFolder();
    QString target = m_dir->path() + QStringLiteral("/copy");
    // These files are written to the /copy folder before the target may be switched to the data
    // folder. A failed copy must neither remove nor replace them.
    writeFile(target + "/KVRBase.kvd", "an older copy");
    writeFile(target + "/Presets/old.ini", "old");
    if (kind == "images file")
        writeFile(target + "/Images", "a file where the folder would go");
    else if (kind == "picture folder")
        QVERIFY(QDir().mkpath(target + "/Images/Content/Image7.jpg"));
    else if (kind == "no catalogue")
        QVERIFY(QFile::remove(m_data + "/KVRBase.kvd"));
    else if (kind == "data folder")
        target = m_data;
    else if (kind == "inside data")
        target = m_data + "/Images";
    // The snapshots are taken after all setup. A failure must restore both folders to exactly this
    // state, with nothing half-copied left behind.
    const QStringList targetBefore = folderState(target);
    const QStringList dataBefore = folderState(m_data);
    QString error;
    // Every failure must also put a message in error.
    QVERIFY(!CatalogueCopy::saveCopy(m_data, target, true, {}, &error));
    QVERIFY(!error.isEmpty());
    QCOMPARE(folderState(target), targetBefore);
    QCOMPARE(folderState(m_data), dataBefore);
}

void TestCatalogueCopy::saveCopyOfOpenCatalogueHoldsEveryCommit()
{
    makeDataFolder();
    const QString target = m_dir->path() + QStringLiteral("/copy");
    // The catalogue stays open through the copy. Both changes below are posted on this live
    // connection first.
    BaseDataModule data;
    QString error;
    QVERIFY2(data.openDatabase(m_data + "/KVRBase.kvd", &error), qPrintable(error));
    // Right after opening, the current row is the data folder's only disk, number 1. This edit
    // retitles it.
    QVERIFY(data.diskTable()->edit(&error));
    data.diskTable()->setValue("Title", QStringLiteral("Правка до копии"));
    QVERIFY2(data.diskTable()->post(&error), qPrintable(error));
    // Appends a second disk, number 2. After post it stays the current row, which the edit after
    // the copy relies on.
    QVERIFY(data.diskTable()->append(&error));
    data.diskTable()->setValue("Number", 2);
    data.diskTable()->setValue("Title", QStringLiteral("Новый диск"));
    QVERIFY2(data.diskTable()->post(&error), qPrintable(error));

    // The folder copy is made with the catalogue open, as the command makes it.
    QVERIFY2(CatalogueCopy::saveCopy(m_data, target, false, {}, &error), qPrintable(error));
    const QString copy = target + "/KVRBase.kvd";
    // Hidden files are listed too. The catalogue must be the only file at the copy's top level,
    // because templates were turned off and no side file may come with it.
    QCOMPARE(QDir(target).entryList(QDir::Files | QDir::Hidden), QStringList { "KVRBase.kvd" });
    // Whole on its own: nothing of it waits in a log beside it, and no reader expects one.
    QCOMPARE(readFile(copy).mid(18, 2).toHex(), QByteArray("0101"));
    // Both commits made before the copy must be readable from the copy alone: the edit to disk 1
    // and the appended disk 2.
    QCOMPARE(TestSupport::querySql(copy, "SELECT Title FROM Диски WHERE Number = 1").toString(),
             QStringLiteral("Правка до копии"));
    QCOMPARE(TestSupport::querySql(copy, "SELECT Title FROM Диски WHERE Number = 2").toString(),
             QStringLiteral("Новый диск"));
    // The live catalogue went on as it was.
    QVERIFY(data.diskTable()->edit(&error));
    data.diskTable()->setValue("Title", QStringLiteral("Правка после копии"));
    QVERIFY2(data.diskTable()->post(&error), qPrintable(error));
    // The connection is closed before the file is queried directly, so that query reads what the
    // live catalogue wrote.
    data.closeDatabase();
    QCOMPARE(TestSupport::querySql(m_data + "/KVRBase.kvd", "SELECT Title FROM Диски WHERE Number = 2").toString(),
             QStringLiteral("Правка после копии"));
}

void TestCatalogueCopy::stageCopyKeepsWhatTheLoadKeeps()
{
    // The data folder gets a second picture with an upper-case extension, a non-picture file in
    // Images and a non-preset file in Presets.
    makeDataFolder();
    writeFile(m_data + "/Images/Image2.JPG", "upper-case extension is a picture too");
    writeFile(m_data + "/Images/readme.txt", "not a picture");
    writeFile(m_data + "/Presets/notes.txt", "not a preset");
    const QString source = m_dir->path() + QStringLiteral("/copy");
    QDir().mkpath(source);
    TestSupport::createCatalogue(source);
    writeFile(source + "/Images/Image5.jpg", "copy picture");
    writeFile(source + "/Images/Content/Image9.jpg", "copy content picture");
    writeFile(source + "/Presets/Другой.ini", "[Find]");
    writeFile(source + "/Presets/skip.txt", "only *.ini are loaded");
    // The staging folder is made from the data folder's path and must be hidden.
    const QString staging = CatalogueCopy::createStagingFolder(m_data);
    QVERIFY(!staging.isEmpty());
    QVERIFY(QFileInfo(staging).isHidden());
    QString error;
    // Going by the expected list, staging takes Images and *.ini presets from the source. It keeps
    // the data folder's non-picture files, non-preset files and Extra folder. The data folder's
    // Templates is kept under Skip. Image1.jpg, Image2.JPG, Content/Image7.jpg and Поиск.ini are
    // dropped. Of the source's Presets, skip.txt is left out.
    QVERIFY2(CatalogueCopy::stageCopy(source, m_data, TemplatesChoice::Skip, staging, {}, &error), qPrintable(error));
    QStringList expected { "Images/",
                           "Images/Content/",
                           "Images/Content/Image9.jpg",
                           "Images/Extra/",
                           "Images/Extra/nested.png",
                           "Images/Image5.jpg",
                           "Images/readme.txt",
                           "KVRBase.kvd",
                           "Presets/",
                           "Presets/notes.txt",
                           "Presets/Другой.ini",
                           "Templates/",
                           "Templates/Шаблон.rtf" };
    expected.sort();
    QCOMPARE(layout(staging), expected);
    // Unlike saveCopy, where only rows are compared, staging must carry the source catalogue byte
    // for byte.
    QCOMPARE(readFile(staging + "/KVRBase.kvd"), readFile(source + "/KVRBase.kvd"));
    // deleteFolderTree must remove the staging folder completely.
    CatalogueCopy::deleteFolderTree(staging);
    QVERIFY(!QFileInfo::exists(staging));
}

void TestCatalogueCopy::stageCopyNeedsCatalogueAndImages_data()
{
    QTest::addColumn<bool>("withCatalogue");
    QTest::addColumn<bool>("withImages");
    // Each row lacks exactly one of the two things a source needs. An Images folder that is
    // present but empty is enough.
    QTest::newRow("no catalogue file") << false << true;
    QTest::newRow("no Images folder") << true << false;
}

void TestCatalogueCopy::stageCopyNeedsCatalogueAndImages()
{
    QFETCH(bool, withCatalogue);
    QFETCH(bool, withImages);
    makeDataFolder();
    const QString source = m_dir->path() + QStringLiteral("/copy");
    QDir().mkpath(source);
    if (withCatalogue)
        TestSupport::createCatalogue(source);
    if (withImages)
        QDir().mkpath(source + "/Images");
    // This staging folder is made from the temporary directory, not the data folder. The rows must
    // fail because of the source alone.
    const QString staging = CatalogueCopy::createStagingFolder(m_dir->path());
    QString error;
    // The check fails whatever the templates choice is, and the failure must come with a message.
    QVERIFY(!CatalogueCopy::stageCopy(source, m_data, TemplatesChoice::KeepAndLoad, staging, {}, &error));
    QVERIFY(!error.isEmpty());
}

void TestCatalogueCopy::verifyStagedCatalogue_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("ok");
    // Only a real catalogue passes, even when it lacks the DiskNumber index. A missing file,
    // non-database bytes, a foreign schema, a missing column and a cut-off file all fail.
    QTest::newRow("catalogue") << "catalogue" << true;
    QTest::newRow("catalogue without the program's indexes") << "no indexes" << true;
    QTest::newRow("no file") << "none" << false;
    QTest::newRow("bytes that are no database") << "garbage" << false;
    QTest::newRow("another program's database") << "other" << false;
    QTest::newRow("a column missing") << "missing column" << false;
    QTest::newRow("a truncated catalogue") << "truncated" << false;
}

void TestCatalogueCopy::verifyStagedCatalogue()
{
    QFETCH(QString, kind);
    QFETCH(bool, ok);
    const QString staging = m_dir->path() + QStringLiteral("/staging");
    QDir().mkpath(staging);
    const QString file = staging + QStringLiteral("/KVRBase.kvd");
    if (kind == "catalogue" || kind == "no indexes" || kind == "truncated") {
        TestSupport::createCatalogue(staging);
        // Three hundred disks with titles of more than 200 characters make the file large. Halving
        // it then cuts into the row data, rather than shortening an almost empty file.
        for (int i = 1; i <= 300; ++i)
            TestSupport::addDisk(file, i, QStringLiteral("Диск %1 ").arg(i) + QString(200, QLatin1Char('x')));
        if (kind == "no indexes")
            TestSupport::execSql(file, "DROP INDEX IF EXISTS \"DiskNumber\"");
        if (kind == "truncated")
            QVERIFY(QFile::resize(file, QFileInfo(file).size() / 2));
    } else if (kind == "garbage") {
        // 8192 copies of one byte value: the file's size is plausible, but it has no database
        // structure.
        writeFile(file, QByteArray(8192, '\x5a'));
    } else if (kind == "other" || kind == "missing column") {
        // Both are valid databases. One has only a table of another name. The other has the Диски
        // table with just Key and Number.
        Database db;
        QVERIFY(db.open(file, Database::OpenMode::Create));
        QVERIFY(db.exec(kind == "other" ? "CREATE TABLE Notes (Key INTEGER PRIMARY KEY, Text TEXT)"
                                        : "CREATE TABLE \"Диски\" (Key INTEGER PRIMARY KEY, Number INTEGER)"));
    }
    QString error;
    QCOMPARE(CatalogueCopy::verifyStagedCatalogue(staging, &error), ok);
    // Success and an empty error go together. Failure must always come with a message.
    QCOMPARE(error.isEmpty(), ok);
}

void TestCatalogueCopy::swapInDropsJournalOfPreviousFile()
{
    makeDataFolder();
    // A journal left beside the current file belongs to the catalogue about to be replaced, and
    // swapIn must remove it.
    writeFile(m_data + "/KVRBase.kvd-journal", "journal of the previous catalogue file");
    const QString staging = CatalogueCopy::createStagingFolder(m_data);
    TestSupport::createCatalogue(staging);
    // completeStaging runs before swapIn. The incoming bytes are read after it, so they are
    // compared with the file as completed.
    QVERIFY(CatalogueCopy::completeStaging(staging));
    const QByteArray incoming = readFile(staging + "/KVRBase.kvd");
    QString error;
    QVERIFY2(CatalogueCopy::swapIn(staging, m_data, &error), qPrintable(error));
    QCOMPARE(readFile(m_data + "/KVRBase.kvd"), incoming);
    QVERIFY(!QFileInfo::exists(m_data + "/KVRBase.kvd-journal"));
    // swapIn consumes the staging folder. temp/, which staging never held, survives with its
    // contents.
    QVERIFY(!QFileInfo::exists(staging));
    QCOMPARE(readFile(m_data + "/temp/preview.jpg"), QByteArray("preview"));
}

void TestCatalogueCopy::deleteFolderTreeLeavesLinkedFolders()
{
    const QString outside = m_dir->path() + QStringLiteral("/outside");
    writeFile(outside + "/precious.jpg", "not to be deleted");
    const QString tree = m_dir->path() + QStringLiteral("/tree");
    writeFile(tree + "/a/b/file.txt", "x");
    writeFile(tree + "/.hidden", "x");
    // QFile::link makes a symbolic link on Unix and a .lnk shortcut on Windows. Either way the
    // link points at a folder outside the tree.
    QVERIFY(QFile::link(outside, tree + "/a/link"));
    // Removing the link must not remove what it points to. The hidden file must be deleted along
    // with the rest.
    QVERIFY(CatalogueCopy::deleteFolderTree(tree));
    QVERIFY(!QFileInfo::exists(tree));
    QCOMPARE(readFile(outside + "/precious.jpg"), QByteArray("not to be deleted"));
    // A path that never existed counts as deleted.
    QVERIFY(CatalogueCopy::deleteFolderTree(m_dir->path() + QStringLiteral("/never-there")));
}

QTEST_GUILESS_MAIN(TestCatalogueCopy)
#include "TestCatalogueCopy.moc"
