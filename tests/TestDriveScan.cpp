// The drive scanner's rules on fake machines and real folders: which drives are listed and how, the
// names a medium's root gives, and the items written for them.

#include "BaseDataModule.h"
#include "Database.h"
#include "Dataset.h"
#include "DriveScan.h"
#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <unistd.h>

using DriveScan::ListStatus;

namespace {

/// A block device of the fake machine: its SCSI type, vendor and model as sysfs pads them.
void addBlockDevice(const QString& sysBlock, const QString& name, const QByteArray& type, const QByteArray& vendor,
                    const QByteArray& model)
{
    const QString device = sysBlock + QLatin1Char('/') + name + QStringLiteral("/device/");
    QDir().mkpath(device);
    // A null array, not an empty one, means the attribute file is not written at all, so a drive
    // can lack its type, vendor or model entirely. An empty array would still write a file holding
    // just a newline.
    if (!type.isNull())
        TestSupport::writeFile(device + QStringLiteral("type"), type + '\n');
    if (!vendor.isNull())
        TestSupport::writeFile(device + QStringLiteral("vendor"), vendor + '\n');
    if (!model.isNull())
        TestSupport::writeFile(device + QStringLiteral("model"), model + '\n');
}

} // namespace

// Qt Test runs each private slot as one test; a slot with a matching _data slot runs once per row
// added there, and QFETCH reads that row's columns by name and type.
class TestDriveScan : public QObject
{
    Q_OBJECT
private slots:
    void driveModelName_data();
    void driveModelName();
    void decodeMountField_data();
    void decodeMountField();
    void opticalDrivesInDeviceOrder();
    void noDrives_data();
    void noDrives();
    void checkedIndex_data();
    void checkedIndex();
    void cutToSize_data();
    void cutToSize();
    void rootEntriesOnly();
    void namesAsContentItems();
    void rootNotReady_data();
    void rootNotReady();
    void mediumTakenOutDuringScan();
    void itemsWrittenToTheDisk();
    void failedWriteAddsNothing();
    void clearTakesMoviesAndPictures_data();
    void clearTakesMoviesAndPictures();
};

void TestDriveScan::driveModelName_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("name");
    // Expects the text after "CdRom" up to the next backslash, with each run of underscores read
    // as one space. So "VENDOR_MODEL___________1.00____" gives "VENDOR MODEL 1.00 ", keeping the
    // single space left by the trailing run.
    QTest::newRow("IDE") << R"(IDE\CdRomVENDOR_MODEL___________1.00____\5&1a&0)"
                         << "VENDOR MODEL 1.00 ";
    // The SCSI form is expected to yield vendor, product and revision separated by two spaces
    // each, with the "&Ven_", "&Prod_" and "&Rev_" markers gone.
    QTest::newRow("SCSI") << R"(SCSI\CdRom&Ven_VENDOR&Prod_MODEL&Rev_1.00\4&2b&0)"
                          << "VENDOR  MODEL  1.00";
    // Without "CdRom" the first four characters go; without a backslash nothing is cut.
    QTest::newRow("no CdRom") << "USB\\DRIVE_X\\7"
                              << "DRIVE X";
    QTest::newRow("no backslash") << "IDE\\CdRomABC_D"
                                  << "ABC ";
    // An empty path must yield an empty name rather than fail.
    QTest::newRow("empty") << ""
                           << "";
}

void TestDriveScan::driveModelName()
{
    QFETCH(QString, path);
    QFETCH(QString, name);
    QCOMPARE(DriveScan::driveModelName(path), name);
}

void TestDriveScan::decodeMountField_data()
{
    QTest::addColumn<QByteArray>("field");
    QTest::addColumn<QString>("decoded");
    QTest::newRow("plain") << QByteArray("/media/cdrom") << "/media/cdrom";
    // Mount fields escape special bytes as a backslash and three octal digits, so "\040" (octal
    // 40, decimal 32) is a space.
    QTest::newRow("blank") << QByteArray("/media/u/My\\040Disc") << "/media/u/My Disc";
    QTest::newRow("tab, newline, backslash") << QByteArray("/a\\011b\\012c\\134d") << "/a\tb\nc\\d";
    // The escapes produce raw bytes, and each pair here (e.g. 320 224) must be decoded together as
    // UTF-8 into one Cyrillic letter.
    QTest::newRow("Cyrillic bytes") << QByteArray("/media/\\320\\224\\320\\270\\321\\201\\320\\272")
                                    << QStringLiteral("/media/Диск");
    // "\09" has a non-octal digit and "\4" ends after one digit, so both are kept verbatim,
    // backslash included.
    QTest::newRow("not an escape") << QByteArray("/a\\09x\\4") << "/a\\09x\\4";
}

void TestDriveScan::decodeMountField()
{
    QFETCH(QByteArray, field);
    QFETCH(QString, decoded);
    QCOMPARE(DriveScan::decodeMountField(field), decoded);
}

void TestDriveScan::opticalDrivesInDeviceOrder()
{
    QTemporaryDir machine;
    const QString sys = machine.path() + QStringLiteral("/sys/block");
    // SCSI type 0 is a disk, so sda must be left out; only type 5, the CD/DVD type, counts.
    addBlockDevice(sys, "sda", "0", "ATA     ", "Some Disk       ");
    // sr10 is added before sr2 and sr0 so the result must be sorted by device number. Plain text
    // order would put sr10 before sr2.
    addBlockDevice(sys, "sr10", "5", "LATE    ", "Tenth           ");
    addBlockDevice(sys, "sr2", "5", "HL-DT-ST", "DVDRAM GH24NSD1 ");
    addBlockDevice(sys, "sr0", "5", "TSSTcorp", "CDDVDW SH-224DB ");
    // An old kernel without the type attribute; a drive without vendor and model.
    addBlockDevice(sys, "sr3", QByteArray(), QByteArray(), QByteArray());
    // A block entry with no device folder must be skipped rather than treated as a drive.
    QDir().mkpath(sys + QStringLiteral("/loop0"));
    const QString mounts = machine.path() + QStringLiteral("/mounts");
    // sr2 is mounted twice, and the caption must use the first mount point listed. sr0 and sr3 are
    // absent, so they fall back to their device path.
    TestSupport::writeFile(mounts,
                           "/dev/sda1 / ext4 rw,relatime 0 0\n"
                           "/dev/sr2 /media/user/My\\040Disc iso9660 ro,nosuid 0 0\n"
                           "/dev/sr2 /mnt/again iso9660 ro 0 0\n"
                           "/dev/sr10 /media/x udf ro 0 0\n");

    const QList<DriveScan::Drive> drives = DriveScan::opticalDrives({ sys, mounts });
    QStringList captions;
    for (const DriveScan::Drive& drive : drives)
        captions << drive.caption();
    // The expected captions show the form: mount point or device path, a space, then vendor and
    // model with the sysfs padding trimmed. sr3, with no vendor or model, keeps the trailing
    // space.
    QCOMPARE(captions,
             (QStringList { "/dev/sr0 TSSTcorp CDDVDW SH-224DB", "/media/user/My Disc HL-DT-ST DVDRAM GH24NSD1",
                            "/dev/sr3 ", "/media/x LATE Tenth" }));
    // An unmounted drive has an empty mount point, while root() of a mounted one returns the
    // decoded mount point.
    QCOMPARE(drives[0].mountPoint, QString());
    QCOMPARE(drives[1].root(), QStringLiteral("/media/user/My Disc"));
    QCOMPARE(drives[1].device, QStringLiteral("/dev/sr2"));
}

void TestDriveScan::noDrives_data()
{
    QTest::addColumn<bool>("sysExists");
    QTest::newRow("no optical drive") << true;
    QTest::newRow("no sysfs") << false;
}

void TestDriveScan::noDrives()
{
    QFETCH(bool, sysExists);
    QTemporaryDir machine;
    const QString sys = machine.path() + QStringLiteral("/block");
    if (sysExists)
        addBlockDevice(sys, "sda", "0", "ATA", "Disk");
    // Neither a missing sysfs folder nor a missing mounts file may raise an error; both give an
    // empty list.
    QVERIFY(DriveScan::opticalDrives({ sys, machine.path() + QStringLiteral("/none") }).isEmpty());
}

void TestDriveScan::checkedIndex_data()
{
    QTest::addColumn<int>("remembered");
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("checked");
    QTest::newRow("first") << 0 << 2 << 0;
    QTest::newRow("second") << 1 << 2 << 1;
    // Any remembered index outside 0..count-1, including negative ones, falls back to the first
    // drive.
    QTest::newRow("beyond the list") << 2 << 2 << 0;
    QTest::newRow("far beyond") << 7 << 3 << 0;
    QTest::newRow("negative") << -1 << 2 << 0;
}

void TestDriveScan::checkedIndex()
{
    QFETCH(int, remembered);
    QFETCH(int, count);
    QFETCH(int, checked);
    QCOMPARE(DriveScan::checkedIndex(remembered, count), checked);
}

void TestDriveScan::cutToSize_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("cut");
    // 99 single-unit letters leave exactly one UTF-16 unit of room below the limit of 100, which
    // the boundary rows below rely on.
    const QString a99(99, QLatin1Char('a'));
    QTest::newRow("short") << "Фильм.avi"
                           << "Фильм.avi";
    QTest::newRow("exactly 100") << QString(100, QLatin1Char('x')) << QString(100, QLatin1Char('x'));
    QTest::newRow("Latin 150") << QString(150, QLatin1Char('x')) << QString(100, QLatin1Char('x'));
    // The limit counts characters (UTF-16 units), not UTF-8 bytes: 120 Cyrillic letters take 240
    // bytes yet are cut to 100.
    QTest::newRow("Cyrillic 120") << QString(120, QChar(0x0416)) << QString(100, QChar(0x0416));
    // A character outside the basic plane takes two units; half of it is no character.
    QTest::newRow("surrogate pair at the cut") << a99 + QStringLiteral("😀b") << a99;
    // 98 letters plus the two-unit emoji make exactly 100 units, so the pair stays whole and only
    // "b" goes.
    QTest::newRow("surrogate pair before the cut") << a99.left(98) + QStringLiteral("😀b") << a99.left(98) + "😀";
    // A letter with its combining accent is one character.
    QTest::newRow("combining mark at the cut") << a99 + QStringLiteral("e\u0301z") << a99;
}

void TestDriveScan::cutToSize()
{
    QFETCH(QString, text);
    QFETCH(QString, cut);
    // Every row uses the limit of 100, the same one the listing tests pass to listRoot.
    QCOMPARE(DriveScan::cutToSize(text, 100), cut);
}

void TestDriveScan::rootEntriesOnly()
{
    QTemporaryDir medium;
    const QString root = medium.path();
    TestSupport::writeFile(root + "/video.avi", "v");
    TestSupport::writeFile(root + "/Audio/track01.mp3", "a");
    TestSupport::writeFile(root + "/Audio/deeper/track02.mp3", "a");
    TestSupport::writeFile(root + "/.hidden file", "h");
    TestSupport::writeFile(root + "/.config/setting", "h");
    TestSupport::writeFile(root + "/autorun.inf", "x");
    TestSupport::writeFile(root + "/Документы/письмо.txt", "x");
    QVERIFY(QDir(root).mkdir("empty folder"));

    // Only the root's own entries are expected: the deeper files under Audio and .config must not
    // appear, while hidden names, files and empty folders all do.
    const DriveScan::Listing listing = DriveScan::listRoot(root, 100);
    QCOMPARE(listing.status, ListStatus::Ok);
    // Names are sorted without regard to case ("Audio" before "autorun.inf"), and Cyrillic names
    // sort after Latin ones.
    QCOMPARE(
        listing.names,
        (QStringList { ".config", ".hidden file", "Audio", "autorun.inf", "empty folder", "video.avi", "Документы" }));
}

void TestDriveScan::namesAsContentItems()
{
    QTemporaryDir medium;
    const QString root = medium.path();
    const QString longName = QString(120, QChar(0x0416)); // 240 bytes, within a file name's 255
    TestSupport::writeFile(root + QLatin1Char('/') + longName, "x");
    TestSupport::writeFile(root + "/b", "x");
    TestSupport::writeFile(root + "/B", "x");
    TestSupport::writeFile(root + "/a", "x");
    // A name written on another system in a single-byte code page.
    const QByteArray latin1 = QFile::encodeName(root) + "/caf\xe9.txt";
    // The file is created through the raw byte path, because a QString name would be encoded as
    // UTF-8 and could not hold the lone 0xE9 byte.
    const int fd = ::open(latin1.constData(), O_CREAT | O_WRONLY, 0644);
    QVERIFY(fd >= 0);
    ::close(fd);

    const DriveScan::Listing listing = DriveScan::listRoot(root, 100);
    QCOMPARE(listing.status, ListStatus::Ok);
    // Qt cannot name that file to delete it with the folder.
    QCOMPARE(::unlink(latin1.constData()), 0);
    // "B" before "b" shows that names equal apart from case keep upper case first. The undecodable
    // byte becomes U+FFFD, and the 120-letter name is cut to 100 like any other.
    QCOMPARE(listing.names, (QStringList { "a", "B", "b", QStringLiteral("caf\uFFFD.txt"), longName.left(100) }));
}

void TestDriveScan::rootNotReady_data()
{
    QTest::addColumn<QString>("what");
    QTest::newRow("no folder") << "missing";
    QTest::newRow("a file") << "file";
    // An empty path (from a drive with no root) must be NotReady, not a listing of the current
    // folder.
    QTest::newRow("no path") << "";
}

void TestDriveScan::rootNotReady()
{
    QFETCH(QString, what);
    QTemporaryDir machine;
    QString root;
    if (what == "missing")
        root = machine.path() + "/nothing";
    else if (what == "file") {
        root = machine.path() + "/file";
        TestSupport::writeFile(root, "x");
    }
    const DriveScan::Listing listing = DriveScan::listRoot(root, 100);
    QCOMPARE(listing.status, ListStatus::NotReady);
    QVERIFY(listing.names.isEmpty());
}

void TestDriveScan::mediumTakenOutDuringScan()
{
    QTemporaryDir machine;
    const QString root = machine.path() + "/medium";
    for (int i = 0; i < 50; ++i)
        TestSupport::writeFile(root + QStringLiteral("/file%1").arg(i), "x");
    int read = 0;
    // The third argument is called during reading. Deleting the root on its first call simulates
    // ejecting the disc mid-scan, and any names read so far must be thrown away with the Lost
    // status.
    const DriveScan::Listing listing = DriveScan::listRoot(root, 100, [&] {
        if (++read == 1)
            QVERIFY(QDir(root).removeRecursively());
    });
    QCOMPARE(listing.status, ListStatus::Lost);
    QVERIFY(listing.names.isEmpty());

    // Put back as an empty folder of the same name (an unmounted drive's mount point): still lost.
    TestSupport::writeFile(root + "/file", "x");
    // The file written above recreates the root with one entry, so reading has something to reach
    // and the callback runs again. The reset counter lets the first call act once more.
    read = 0;
    const DriveScan::Listing again = DriveScan::listRoot(root, 100, [&] {
        if (++read == 1) {
            QVERIFY(QDir(root).removeRecursively());
            QVERIFY(QDir().mkpath(root));
        }
    });
    QCOMPARE(again.status, ListStatus::Lost);
}

void TestDriveScan::itemsWrittenToTheDisk()
{
    QTemporaryDir folder;
    const QString file = TestSupport::createCatalogue(folder.path());
    const qint64 disk = TestSupport::addDisk(file, 1, "Один");
    const qint64 other = TestSupport::addDisk(file, 2, "Два");
    TestSupport::addContent(file, disk, "Было");
    TestSupport::addContent(file, other, "Чужое");
    const qint64 kept = TestSupport::addContent(file, other, "С картинкой");
    // Pictures under the keys the new items are about to get, left by a catalogue made elsewhere.
    const QString keptPicture = folder.path() + QStringLiteral("/Images/Content/Image%1.jpg").arg(kept);
    // A new item is expected to take the next keys after kept, so these pictures sit exactly where
    // the two new items will land.
    const QString stale1 = folder.path() + QStringLiteral("/Images/Content/Image%1.jpg").arg(kept + 1);
    const QString stale2 = folder.path() + QStringLiteral("/Images/Content/Image%1.jpg").arg(kept + 2);
    for (const QString& picture : { keptPicture, stale1, stale2 })
        TestSupport::writeFile(picture, "jpeg");
    BaseDataModule data;
    QVERIFY(data.openDatabase(file));
    // addContentItems links new rows to the disk that diskQuery is positioned on, so locating disk
    // first decides which disk gets the names.
    QVERIFY(data.diskQuery()->locate("Key", disk));

    QString error;
    // The folder argument ends with a slash and is where Images/Content lives; the pictures at the
    // new items' keys must be removed, not inherited.
    QVERIFY2(DriveScan::addContentItems(&data, folder.path() + "/", { "a.txt", "Папка" }, &error), qPrintable(error));
    // After adding, the content table is left on the last new row: key kept+2, named "Папка".
    QCOMPARE(data.conTable()->value("Key").toLongLong(), kept + 2);
    QVERIFY(!QFile::exists(stale1));
    QVERIFY(!QFile::exists(stale2));
    QVERIFY(QFile::exists(keptPicture));
    // conTable shows only the current disk's items: "Было" plus the two new ones. Other's two rows
    // are checked separately through SQL.
    QCOMPARE(data.conTable()->rowCount(), 3);
    QCOMPARE(data.conTable()->value("Content").toString(), QStringLiteral("Папка"));
    QCOMPARE(TestSupport::querySql(file,
                                   "SELECT group_concat(Content, '|') FROM (SELECT Content FROM Содержимое "
                                   "WHERE LinkKey = ? ORDER BY Key)",
                                   { disk })
                 .toString(),
             QStringLiteral("Было|a.txt|Папка"));
    QCOMPARE(TestSupport::querySql(file, "SELECT COUNT(*) FROM Содержимое WHERE LinkKey = ?", { other }).toInt(), 2);
    // An empty name list succeeds and adds nothing.
    QVERIFY(DriveScan::addContentItems(&data, folder.path() + "/", {}, &error));
    QCOMPARE(data.conTable()->rowCount(), 3);
}

void TestDriveScan::failedWriteAddsNothing()
{
    QTemporaryDir folder;
    const QString file = TestSupport::createCatalogue(folder.path());
    const qint64 disk = TestSupport::addDisk(file, 1, "Один");
    TestSupport::addContent(file, disk, "Было");
    TestSupport::execSql(file,
                         "CREATE TRIGGER refuse BEFORE INSERT ON Содержимое WHEN NEW.Content = 'bad' "
                         "BEGIN SELECT RAISE(ABORT, 'refused'); END");
    BaseDataModule data;
    QVERIFY(data.openDatabase(file));
    QVERIFY(data.diskQuery()->locate("Key", disk));

    QString error;
    // The trigger refuses the third of four names; the whole batch must be undone, including "good
    // 1" and "good 2".
    QVERIFY(!DriveScan::addContentItems(&data, folder.path() + "/", { "good 1", "good 2", "bad", "good 3" }, &error));
    QVERIFY2(error.contains("refused"), qPrintable(error));
    QCOMPARE(TestSupport::querySql(file, "SELECT COUNT(*) FROM Содержимое").toInt(), 1);
    QCOMPARE(data.conTable()->rowCount(), 1);
    QCOMPARE(data.conTable()->value("Content").toString(), QStringLiteral("Было"));
    // After the failure the table must be back on its old row and in Browse state, not left
    // mid-insert.
    QCOMPARE(data.conTable()->state(), Dataset::State::Browse);
    // The catalogue takes writes again afterwards.
    QVERIFY2(DriveScan::addContentItems(&data, folder.path() + "/", { "good" }, &error), qPrintable(error));
    // A later write succeeding shows the failed batch left nothing open that blocks writes.
    QCOMPARE(TestSupport::querySql(file, "SELECT COUNT(*) FROM Содержимое").toInt(), 2);
}

void TestDriveScan::clearTakesMoviesAndPictures_data()
{
    QTest::addColumn<bool>("refused");
    QTest::newRow("cleared") << false;
    // The last item cannot go: the others, already deleted, come back with their pictures.
    QTest::newRow("a delete refused") << true;
}

void TestDriveScan::clearTakesMoviesAndPictures()
{
    QFETCH(bool, refused);
    QTemporaryDir folder;
    const QString dataFolder = folder.path() + "/";
    const QString file = TestSupport::createCatalogue(folder.path());
    const qint64 disk = TestSupport::addDisk(file, 1, "Один");
    const qint64 other = TestSupport::addDisk(file, 2, "Два");
    QList<qint64> items;
    for (const char* name : { "Сталкер", "Солярис", "Зеркало" })
        items << TestSupport::addContent(file, disk, name);
    const qint64 foreign = TestSupport::addContent(file, other, "Чужое");
    // Only items[0] of this disk has a Кино row, so clearing must also remove that dependent row
    // while leaving the foreign one.
    TestSupport::addRow(file, "Кино", { { "ConKey", items[0] }, { "Title", "Stalker" } });
    TestSupport::addRow(file, "Кино", { { "ConKey", foreign }, { "Title", "Other" } });
    for (const qint64 key : items + QList<qint64> { foreign })
        TestSupport::writeFile(dataFolder + QStringLiteral("Images/Content/Image%1.jpg").arg(key), "jpeg");
    // The trigger refuses the last item, so the two earlier deletes and their picture removals
    // must both be rolled back.
    if (refused)
        TestSupport::execSql(file,
                             "CREATE TRIGGER refuse BEFORE DELETE ON Содержимое WHEN OLD.Content = 'Зеркало' "
                             "BEGIN SELECT RAISE(ABORT, 'refused'); END");
    const QStringList before = TestSupport::catalogueRows(file);
    const QStringList picturesBefore = TestSupport::treeDigest(dataFolder + "Images");
    BaseDataModule data;
    QVERIFY(data.openDatabase(file));
    QVERIFY(data.diskQuery()->locate("Key", disk));
    // The current content row is the one with a movie, so the clear is checked when it starts from
    // a row that has dependents.
    QVERIFY(data.conTable()->locate("Key", items[0]));

    QString error;
    // clearContentItems acts on the disk diskQuery is positioned on, and returns false exactly
    // when a delete is refused.
    QCOMPARE(DriveScan::clearContentItems(&data, dataFolder, &error), !refused);
    if (refused) {
        QVERIFY2(error.contains("refused"), qPrintable(error));
        // Rows and the picture tree are compared in full with their state before, so nothing
        // deleted earlier in the clear may stay gone.
        QCOMPARE(TestSupport::catalogueRows(file), before);
        QCOMPARE(TestSupport::treeDigest(dataFolder + "Images"), picturesBefore);
        QCOMPARE(data.conTable()->rowCount(), 3);
        return;
    }
    QVERIFY2(error.isEmpty(), qPrintable(error));
    QVERIFY(data.conTable()->isEmpty());
    QCOMPARE(TestSupport::querySql(file, "SELECT COUNT(*) FROM Содержимое WHERE LinkKey = ?", { disk }).toInt(), 0);
    QCOMPARE(TestSupport::querySql(file, "SELECT COUNT(*) FROM Содержимое WHERE LinkKey = ?", { other }).toInt(), 1);
    QCOMPARE(TestSupport::querySql(file, "SELECT group_concat(Title) FROM Кино").toString(), QStringLiteral("Other"));
    // Only the foreign item's picture may survive; every picture of the cleared disk's items is
    // deleted.
    QCOMPARE(TestSupport::treeDigest(dataFolder + "Images").size(), 1);
    QVERIFY(QFile::exists(dataFolder + QStringLiteral("Images/Content/Image%1.jpg").arg(foreign)));
}

// Builds main with a console-only application object. The moc include is needed because the
// Q_OBJECT class is declared in this .cpp file.
QTEST_GUILESS_MAIN(TestDriveScan)
#include "TestDriveScan.moc"
