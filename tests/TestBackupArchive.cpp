// The backup archive engine against an independent Python reader and writer of the same format
// (tests/backup_oracle.py), and against damaged and hostile archives built byte by byte here.

#include "BackupArchive.h"
#include "TestSupport.h"
#include "Cp1251.h"
#include "FailDevice.h"
#include "TestConfig.h"

#include <QBuffer>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStringDecoder>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

#include <sys/stat.h>
#include <zlib.h>

using BackupArchive::Status;

// Registers Status with Qt's meta-type system, so the data functions can add it as a column with
// addColumn<Status> and the test functions can read it back with QFETCH.
Q_DECLARE_METATYPE(BackupArchive::Status)

namespace {

using FileMap = QMap<QString, QByteArray>;

using TestSupport::noise;
using TestSupport::zlibStream;

// Text-like bytes that compress well, long enough to span several input blocks when asked.
QByteArray text(int size, quint32 seed)
{
    // Eight fragments mixing markup, Latin words, non-ASCII bytes, digits and a line break; the
    // modulo 8 below relies on there being exactly eight.
    static const char* const words[] = { "{\\rtf1\\ansi ",
                                         "\xc4\xe8\xf1\xea ",
                                         "\xf4\xe8\xeb\xfc\xec ",
                                         "Disk ",
                                         "\\par ",
                                         "\xf1\xe1\xee\xf0\xed\xe8\xea ",
                                         "12345 ",
                                         "\r\n" };
    // One noise byte, taken modulo 8, chooses each fragment. Fragments are appended until size is
    // reached, and truncate cuts the last one short, so the result is exactly size bytes long. A
    // size of 0 returns an empty array without reading pick.
    const QByteArray pick = noise(size, seed);
    QByteArray out;
    for (int i = 0; out.size() < size; ++i)
        out += words[uchar(pick[i % pick.size()]) % 8];
    out.truncate(size);
    return out;
}

// Two byte values only: the hash chains grow long enough that level 9's deeper match search gives a
// different stream from level 8's, so a wrong compression level cannot go unnoticed.
QByteArray twoSymbols(int size, quint32 seed)
{
    QByteArray out = noise(size, seed);
    // The low bit of each noise byte picks 'A' or 'B', so the pattern changes with the seed while
    // only two byte values ever occur.
    for (char& c : out)
        c = (uchar(c) & 1) ? 'A' : 'B';
    return out;
}

QByteArray jpegLike(int size, quint32 seed)
{
    QByteArray out = QByteArray::fromHex("ffd8ffe000104a46494600010100000100010000");
    // The fixed 20-byte prefix and the 2-byte trailer take 22 of the size bytes, so noise fills
    // size - 22 and the result is exactly size bytes long; for 2000 that is 20 + 1978 + 2.
    out += noise(size - out.size() - 2, seed);
    out += QByteArray::fromHex("ffd9");
    return out;
}

bool writeFile(const QString& path, const QByteArray& bytes)
{
    // Creates the parent folders first, so callers can write into nested paths of a fresh
    // temporary folder. Returns true only if the folders exist, the file opens, every byte is
    // written and the flush succeeds.
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        return false;
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size() && f.flush();
}

QByteArray readFile(const QString& path)
{
    QFile f(path);
    // A file that cannot be opened reads as an empty array, the same as an empty file does.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Every regular file below folder, hidden ones included, by relative path.
FileMap snapshot(const QString& folder)
{
    FileMap files;
    // Hidden files are included, so .hidden.ini is compared too. The keys are relative paths with
    // '/' separators, and QMap's key order makes comparisons independent of the order in which the
    // iterator walks the folders.
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        files.insert(QDir(folder).relativeFilePath(path), readFile(path));
    }
    return files;
}

QByteArray header(const QByteArray& name, qint64 size)
{
    return TestSupport::archiveHeader(name, size);
}

QByteArray entry(const QByteArray& name, const QByteArray& content)
{
    // The declared size always equals the content's length. Rows that need a size that disagrees
    // with the data build the header with header() and append a stream themselves.
    return TestSupport::archiveEntry(name, content.size(), content);
}

QString describe(const BackupArchive::Result& r)
{
    // Puts the numeric status and the message into the text that QVERIFY2 shows when a check of a
    // Result fails.
    return QStringLiteral("status %1: %2").arg(int(r.status)).arg(r.message);
}

struct OracleRun
{
    // Stays -1 when the process did not finish normally; errors then holds Qt's reason instead of
    // the oracle's standard error.
    int exitCode = -1;
    QString errors;
};

OracleRun runOracle(const QStringList& arguments)
{
    QProcess process;
    process.start(QStringLiteral(DISKARIUM_PYTHON),
                  QStringList { QStringLiteral(DISKARIUM_SOURCE_DIR "/tests/backup_oracle.py") } + arguments);
    OracleRun run;
    // Waits up to 120000 ms, two minutes. A timeout or a crash returns at once with exitCode still
    // -1, so the callers' checks on the exit code fail.
    if (!process.waitForFinished(120000) || process.exitStatus() != QProcess::NormalExit) {
        run.errors = QStringLiteral("oracle did not run: ") + process.errorString();
        return run;
    }
    run.exitCode = process.exitCode();
    run.errors = QString::fromLocal8Bit(process.readAllStandardError());
    return run;
}

// Selects the folder that makeDataFolder builds; the data rows store it as an int and
// programAndOracleAgree casts it back.
enum class Fixture {
    Full, // every kind of file, with the things a backup must leave out
    DatabaseOnly, // empty Images, Presets and Templates folders
    ContentWithoutDisks, // pictures in Images/Content, none directly in Images
};

// Builds a data folder and returns, in archive order, the relative names a backup of it holds; an
// empty list when the fixture could not be made.
QStringList makeDataFolder(const QString& folder, Fixture kind)
{
    const QString d = folder + QLatin1Char('/');
    // Every kind starts with the catalogue: the literal's 15 characters plus its terminating zero
    // make 16 bytes, and 9984 text bytes bring it to 10000.
    bool made = writeFile(d + QStringLiteral("KVRBase.kvd"), QByteArray("SQLite format 3", 16) + text(9984, 1));
    QStringList saved { QStringLiteral("KVRBase.kvd") };
    // made is chained with &&, so the first failed step skips the rest, and any failure makes the
    // function return an empty list, which callers reject with QVERIFY.
    switch (kind) {
    case Fixture::DatabaseOnly:
        // Only folders are made here: mkpath creates Images together with its Content subfolder,
        // and nothing is added to saved.
        for (const char* sub : { "Images/Content", "Presets", "Templates" })
            made = made && QDir().mkpath(d + QLatin1String(sub));
        break;
    case Fixture::ContentWithoutDisks:
        made = made && writeFile(d + QStringLiteral("Images/Content/Image1.jpg"), jpegLike(3000, 2));
        saved << QStringLiteral("Images/Content/Image1.jpg");
        break;
    case Fixture::Full:
        // Besides the files that are saved, this plants what a backup must leave out: a picture in
        // a subfolder of Images other than Content, a FIFO in Presets, a file in temp and
        // notes.txt beside the catalogue. Image10 is exactly BlockSize bytes long, and Image7
        // joins three kinds of content in one file.
        made = made && writeFile(d + QStringLiteral("Images/Image3.jpg"), jpegLike(2000, 3))
            && writeFile(d + QStringLiteral("Images/Image10.jpg"), jpegLike(BackupArchive::BlockSize, 4))
            && writeFile(d + QStringLiteral("Images/Extra/Ignored.jpg"), jpegLike(500, 5))
            && writeFile(d + QStringLiteral("Images/Content/Image12.jpg"), jpegLike(250000, 6))
            && writeFile(d + QStringLiteral("Images/Content/Image7.jpg"),
                         jpegLike(40000, 7) + text(40000, 8) + twoSymbols(30000, 12))
            && writeFile(d + QStringLiteral("Presets/Пустой.ini"), QByteArray())
            && writeFile(d + QStringLiteral("Presets/Жанры.ini"), "[Search]\r\nTitle=\xc4\xf0\xe0\xec\xe0\r\n")
            && writeFile(d + QStringLiteral("Presets/.hidden.ini"), "[Search]\r\n")
            // A pipe would block a reader forever; a backup must pass over it.
            && mkfifo(QFile::encodeName(d + QStringLiteral("Presets/pipe.ini")).constData(), 0600) == 0
            && writeFile(d + QStringLiteral("Templates/Шаблон.rtf"), text(1500, 9))
            && writeFile(d + QStringLiteral("Templates/Большой.rtf"), text(330000, 10))
            && writeFile(d + QStringLiteral("temp/poster.jpg"), jpegLike(700, 11))
            && writeFile(d + QStringLiteral("notes.txt"), "not part of the catalogue");
        // The order the test expects is the catalogue, then files directly in Images, then
        // Images/Content, Presets and Templates. Names within each folder are in plain
        // character-code order, which puts Image10 before Image3, .hidden.ini before the Cyrillic
        // names and Большой before Шаблон.
        saved << QStringLiteral("Images/Image10.jpg") << QStringLiteral("Images/Image3.jpg")
              << QStringLiteral("Images/Content/Image12.jpg") << QStringLiteral("Images/Content/Image7.jpg")
              << QStringLiteral("Presets/.hidden.ini") << QStringLiteral("Presets/Жанры.ini")
              << QStringLiteral("Presets/Пустой.ini") << QStringLiteral("Templates/Большой.rtf")
              << QStringLiteral("Templates/Шаблон.rtf");
        break;
    }
    return made ? saved : QStringList();
}

FileMap expectedFiles(const QString& dataFolder, const QStringList& saved)
{
    // Reads the saved files back from the data folder under the same relative keys that snapshot
    // produces, giving what an unpacked archive must hold.
    FileMap files;
    for (const QString& name : saved)
        files.insert(name, readFile(dataFolder + QLatin1Char('/') + name));
    return files;
}

// One zlib stream from the start of bytes: its content and how many bytes it took.
bool inflateOne(const QByteArray& bytes, QByteArray* content, qint64* used)
{
    // Inflates until zlib stops returning Z_OK. inflate stops at the end of the first stream, so
    // any bytes after it stay in avail_in, and used is the length of exactly one stream;
    // headerLayout relies on this to find the next header.
    z_stream zs {};
    if (inflateInit(&zs) != Z_OK)
        return false;
    // zlib's input pointer has a non-const type; inflate only reads the bytes through it.
    zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.constData()));
    zs.avail_in = uInt(bytes.size());
    QByteArray out;
    char buf[4096];
    int rc;
    do {
        zs.next_out = reinterpret_cast<Bytef*>(buf);
        zs.avail_out = sizeof buf;
        rc = inflate(&zs, Z_NO_FLUSH);
        // Every round appends what it produced, including the final round that returns
        // Z_STREAM_END.
        out.append(buf, int(sizeof buf - zs.avail_out));
    } while (rc == Z_OK);
    *used = qint64(bytes.size()) - zs.avail_in;
    inflateEnd(&zs);
    *content = out;
    // Only a complete stream counts. Truncated input ends with Z_BUF_ERROR and corrupt data with
    // Z_DATA_ERROR, and both give false here.
    return rc == Z_STREAM_END;
}

} // namespace

class TestBackupArchive : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void cp1251MatchesSystemTable();
    void cp1251Encoding_data();
    void cp1251Encoding();

    void collectBackupFiles();
    void headerLayout();
    void programAndOracleAgree_data();
    void programAndOracleAgree();

    void progressPercent_data();
    void progressPercent();
    void progressDuringBackup_data();
    void progressDuringBackup();

    void failedBackupKeepsOlderArchive_data();
    void failedBackupKeepsOlderArchive();
    void writerDeviceFailure_data();
    void writerDeviceFailure();
    void unstorableNames_data();
    void unstorableNames();

    void damagedArchive_data();
    void damagedArchive();
    void symlinkInTargetRefused();
    void unpackCancelled();
    void failuresSayWhyInRussian_data();
    void failuresSayWhyInRussian();

    void restoreFromStaging_data();
    void restoreFromStaging();
    void restoreFromStagingRollsBack();
    void restoreMergesOtherEntries_data();
    void restoreMergesOtherEntries();
};

void TestBackupArchive::initTestCase()
{
    // Runs once before the other test functions; if the interpreter or the oracle script is
    // absent, the remaining functions of the class are not run.
    QVERIFY2(QFileInfo(QStringLiteral(DISKARIUM_PYTHON)).isExecutable(), "the Python interpreter is missing");
    QVERIFY(QFileInfo::exists(QStringLiteral(DISKARIUM_SOURCE_DIR "/tests/backup_oracle.py")));
}

void TestBackupArchive::cp1251MatchesSystemTable()
{
    // Qt's ICU-backed decoder serves as the independent table; without it the test is skipped, not
    // failed.
    QStringDecoder system("windows-1251");
    if (!system.isValid())
        QSKIP("this Qt was built without ICU and has no Windows-1251 table to compare with");
    QByteArray all(256, Qt::Uninitialized);
    for (int i = 0; i < 256; ++i)
        all[i] = char(i);
    // All 256 byte values must decode the way the system table decodes them and encode back to the
    // same bytes with lossless set, so the table maps both ways over the whole range.
    const QString decoded = Cp1251::toUnicode(all);
    QCOMPARE(decoded, QString(system(all)));
    bool lossless = false;
    QCOMPARE(Cp1251::fromUnicode(decoded, &lossless), all);
    QVERIFY(lossless);
}

void TestBackupArchive::cp1251Encoding_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("lossless");

    QTest::newRow("template name") << QStringLiteral("Templates\\Шаблон.rtf")
                                   << QByteArray("Templates\\\xd8\xe0\xe1\xeb\xee\xed.rtf") << true;
    QTest::newRow("yo and number sign") << QStringLiteral("Ёё№") << QByteArray("\xa8\xb8\xb9") << true;
    QTest::newRow("Ukrainian letters") << QStringLiteral("Ґґ Її") << QByteArray("\xa5\xb4 \xaf\xbf") << true;
    QTest::newRow("euro and dashes") << QStringLiteral("€–—") << QByteArray("\x88\x96\x97") << true;
    // Each character outside the table becomes a single '?', and lossless turns false.
    QTest::newRow("check mark") << QStringLiteral("a✓b") << QByteArray("a?b") << false;
    QTest::newRow("German letter") << QStringLiteral("ß") << QByteArray("?") << false;
    // A character outside the BMP is a surrogate pair inside QString, yet it still becomes one
    // '?'.
    QTest::newRow("character outside BMP") << QStringLiteral("x\U0001F600y") << QByteArray("x?y") << false;
    // A lone surrogate cannot be mapped either and also becomes '?'.
    QTest::newRow("lone surrogate") << QString(QChar(0xD800)) << QByteArray("?") << false;
}

void TestBackupArchive::cp1251Encoding()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, bytes);
    QFETCH(bool, lossless);
    // Starting from the opposite of the expected flag proves that fromUnicode writes the flag
    // rather than leaving it untouched.
    bool gotLossless = !lossless;
    QCOMPARE(Cp1251::fromUnicode(text, &gotLossless), bytes);
    QCOMPARE(gotLossless, lossless);
    // Only lossless rows can round-trip: decoding '?' gives '?', not the character it replaced.
    if (lossless)
        QCOMPARE(Cp1251::toUnicode(bytes), text);
}

void TestBackupArchive::collectBackupFiles()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString data = dir.filePath(QStringLiteral("data"));
    const QStringList saved = makeDataFolder(data, Fixture::Full);
    QVERIFY(!saved.isEmpty());
    QStringList expected;
    for (const QString& name : saved)
        expected << data + QLatin1Char('/') + name;
    // The full paths are built from the base; a trailing slash on the base must neither double the
    // separator nor change the list.
    QCOMPARE(BackupArchive::collectBackupFiles(data + QLatin1Char('/')), expected);
    QCOMPARE(BackupArchive::collectBackupFiles(data), expected);
}

// The example layout, read with nothing but zlib: two entries back to back, names and sizes where they
// belong, Windows-1251 bytes for a Cyrillic name, and the eight-byte stream of an empty file.
void TestBackupArchive::headerLayout()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString data = dir.filePath(QStringLiteral("data"));
    const QByteArray database = text(10000, 20);
    const QByteArray picture = jpegLike(2000, 21);
    const QByteArray rtf = text(100, 22);
    QVERIFY(writeFile(data + QStringLiteral("/KVRBase.kvd"), database));
    QVERIFY(writeFile(data + QStringLiteral("/Images/Image3.jpg"), picture));
    QVERIFY(writeFile(data + QStringLiteral("/Presets/Пустой.ini"), QByteArray()));
    QVERIFY(writeFile(data + QStringLiteral("/Templates/Шаблон.rtf"), rtf));

    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    const auto result = BackupArchive::writeBackupArchive(data, BackupArchive::collectBackupFiles(data), buffer);
    QVERIFY2(result.ok(), qPrintable(describe(result)));
    QCOMPARE(result.fileCount, 4);

    struct Expected
    {
        QByteArray name;
        QByteArray content;
    };
    const Expected entries[] = { { "KVRBase.kvd", database },
                                 { "Images\\Image3.jpg", picture },
                                 { "Presets\\\xcf\xf3\xf1\xf2\xee\xe9.ini", QByteArray() },
                                 { "Templates\\\xd8\xe0\xe1\xeb\xee\xed.rtf", rtf } };
    const QByteArray archive = buffer.data();
    qint64 at = 0;
    for (const Expected& e : entries) {
        // Each header holds a name-length byte, the name from byte 1 padded with zeros to 255
        // bytes, and the content size as an eight-byte little-endian number at byte 256. For
        // KVRBase.kvd the length byte is 11 and bytes 12 to 255 are zero.
        QVERIFY(archive.size() >= at + BackupArchive::HeaderSize);
        QCOMPARE(int(uchar(archive[at])), e.name.size());
        QCOMPARE(archive.mid(at + 1, e.name.size()), e.name);
        QCOMPARE(archive.mid(at + 1 + e.name.size(), 255 - e.name.size()), QByteArray(255 - e.name.size(), '\0'));
        QCOMPARE(qFromLittleEndian<qint64>(archive.constData() + at + 256), qint64(e.content.size()));
        QByteArray content;
        qint64 used = 0;
        // The stream starts right after the header. The header stores the uncompressed size, so
        // the count of bytes that inflateOne consumed is what locates the next entry.
        QVERIFY(inflateOne(archive.mid(at + BackupArchive::HeaderSize), &content, &used));
        QCOMPARE(content, e.content);
        // For the empty file the exact stream bytes are pinned, not just its inflated content.
        if (e.content.isEmpty())
            QCOMPARE(archive.mid(at + BackupArchive::HeaderSize, used), QByteArray::fromHex("78da030000000001"));
        at += BackupArchive::HeaderSize + used;
    }
    // Ending exactly at the archive's end shows there is nothing after the last entry.
    QCOMPARE(at, qint64(archive.size()));
}

void TestBackupArchive::programAndOracleAgree_data()
{
    QTest::addColumn<int>("fixtureKind");
    QTest::newRow("full data folder") << int(Fixture::Full);
    QTest::newRow("database only, empty folders") << int(Fixture::DatabaseOnly);
    QTest::newRow("content pictures without disk pictures") << int(Fixture::ContentWithoutDisks);
}

void TestBackupArchive::programAndOracleAgree()
{
    QFETCH(int, fixtureKind);
    const auto fixture = Fixture(fixtureKind);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString data = dir.filePath(QStringLiteral("data"));
    const QStringList saved = makeDataFolder(data, fixture);
    QVERIFY(!saved.isEmpty());
    const FileMap expected = expectedFiles(data, saved);

    const QString ours = dir.filePath(QStringLiteral("ours.kvb"));
    const QString theirs = dir.filePath(QStringLiteral("theirs.kvb"));
    // The two archives must be byte-identical, which takes the same entry order, the same header
    // bytes and the same compressed streams. The twoSymbols content in the Full fixture makes a
    // different compression level show up as different bytes.
    const auto written = BackupArchive::writeBackupArchive(data, BackupArchive::collectBackupFiles(data), ours);
    QVERIFY2(written.ok(), qPrintable(describe(written)));
    QCOMPARE(written.fileCount, saved.size());
    const OracleRun packed = runOracle({ QStringLiteral("pack"), data, theirs });
    QVERIFY2(packed.exitCode == 0, qPrintable(packed.errors));

    const QByteArray ourBytes = readFile(ours);
    const QByteArray theirBytes = readFile(theirs);
    QVERIFY(!ourBytes.isEmpty());
    // Sizes are compared first, so a mismatch reports the two lengths; the byte comparison is a
    // QVERIFY and reports only that the bytes differ.
    QCOMPARE(ourBytes.size(), theirBytes.size());
    QVERIFY(ourBytes == theirBytes);

    const QString unpackedByUs = dir.filePath(QStringLiteral("unpacked-by-us"));
    // Each side reads the other's archive: the program unpacks the oracle's here, the oracle
    // unpacks the program's below, and both results must equal the files read straight from the
    // data folder.
    const auto unpacked = BackupArchive::unpackBackupArchive(theirs, unpackedByUs);
    QVERIFY2(unpacked.ok(), qPrintable(describe(unpacked)));
    QCOMPARE(unpacked.fileCount, saved.size());
    QCOMPARE(snapshot(unpackedByUs), expected);
    // Empty folders are not in an archive; the restore command creates them afterwards.
    if (fixture == Fixture::DatabaseOnly)
        QVERIFY(!QFileInfo::exists(unpackedByUs + QStringLiteral("/Images")));

    const QString unpackedByOracle = dir.filePath(QStringLiteral("unpacked-by-oracle"));
    const OracleRun oracleUnpacked = runOracle({ QStringLiteral("unpack"), ours, unpackedByOracle });
    QVERIFY2(oracleUnpacked.exitCode == 0, qPrintable(oracleUnpacked.errors));
    QCOMPARE(snapshot(unpackedByOracle), expected);
}

void TestBackupArchive::progressPercent_data()
{
    QTest::addColumn<qint64>("done");
    QTest::addColumn<qint64>("total");
    QTest::addColumn<int>("percent");

    QTest::newRow("nothing done") << qint64(0) << qint64(1000) << 0;
    QTest::newRow("half") << qint64(500) << qint64(1000) << 50;
    // The percentage is done * 100 / total, rounded half to even. 5 of 1000 is 0.5 and goes to 0;
    // 15 is 1.5 and goes to 2; 25 is 2.5 and stays at 2; 251 of 10000 is 2.51 and goes up to 3.
    QTest::newRow("half a percent rounds to even 0") << qint64(5) << qint64(1000) << 0;
    QTest::newRow("1.5 rounds to even 2") << qint64(15) << qint64(1000) << 2;
    QTest::newRow("2.5 rounds to even 2") << qint64(25) << qint64(1000) << 2;
    QTest::newRow("2.51 rounds up") << qint64(251) << qint64(10000) << 3;
    QTest::newRow("99.4 shows 99") << qint64(994) << qint64(1000) << 99;
    QTest::newRow("99.5 shows 100") << qint64(995) << qint64(1000) << 100;
    QTest::newRow("all done") << qint64(1000) << qint64(1000) << 100;
    // Input out of range is pinned to 100: a done above total, a negative done, and a total of 0
    // with nothing done.
    QTest::newRow("beyond the total") << qint64(1500) << qint64(1000) << 100;
    QTest::newRow("negative") << qint64(-1) << qint64(1000) << 100;
    QTest::newRow("nothing to do") << qint64(0) << qint64(0) << 100;
    // 3 GiB of 6 GiB is 50: byte counts beyond the 32-bit range must still give the right
    // percentage.
    QTest::newRow("beyond 4 GB") << qint64(3) * 1024 * 1024 * 1024 << qint64(6) * 1024 * 1024 * 1024 << 50;
}

void TestBackupArchive::progressPercent()
{
    QFETCH(qint64, done);
    QFETCH(qint64, total);
    QFETCH(int, percent);
    QCOMPARE(BackupArchive::progressPercent(done, total), percent);
}

void TestBackupArchive::progressDuringBackup_data()
{
    QTest::addColumn<QList<int>>("sizes");
    QTest::addColumn<QList<qint64>>("reports");

    // Reports are cumulative over all files: one after each 102400-byte block and one at the end
    // of each file. A file that ends exactly on a block boundary gets no second report.
    QTest::newRow("two files of 500 bytes") << QList<int> { 500, 500 } << QList<qint64> { 500, 1000 };
    QTest::newRow("exactly one block") << QList<int> { 102400 } << QList<qint64> { 102400 };
    QTest::newRow("one byte over a block") << QList<int> { 102401 } << QList<qint64> { 102400, 102401 };
    // An empty file still produces a report, repeating the previous total of 10.
    QTest::newRow("empty file between others") << QList<int> { 10, 0, 20 } << QList<qint64> { 10, 10, 30 };
}

void TestBackupArchive::progressDuringBackup()
{
    QFETCH(QList<int>, sizes);
    QFETCH(QList<qint64>, reports);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QStringList files;
    qint64 total = 0;
    for (int i = 0; i < sizes.size(); ++i) {
        // The files sit under Images in the temporary folder, and that folder is passed as the
        // base, so each file has a relative name to store.
        files << dir.filePath(QStringLiteral("Images/Image%1.jpg").arg(i));
        QVERIFY(writeFile(files.last(), noise(sizes[i], quint32(i))));
        total += sizes[i];
    }
    QList<qint64> seen;
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    const auto result = BackupArchive::writeBackupArchive(dir.path(), files, buffer, [&](qint64 done, qint64 all) {
        seen << done;
        // Returning false cancels the backup, as failedBackupKeepsOlderArchive shows, so a total
        // other than the sum of the sizes ends the run and fails result.ok().
        return all == total;
    });
    QVERIFY2(result.ok(), qPrintable(describe(result)));
    QCOMPARE(seen, reports);
}

void TestBackupArchive::failedBackupKeepsOlderArchive_data()
{
    QTest::addColumn<int>("cancelAtCall");
    QTest::addColumn<bool>("missingFile");
    QTest::addColumn<Status>("status");

    QTest::newRow("cancelled at once") << 1 << false << Status::Cancelled;
    // Five calls reach the last block. The catalogue's 300000 bytes report at 102400, 204800 and
    // 300000, then Image1.jpg and A.ini report once each.
    QTest::newRow("cancelled at the last block") << 5 << false << Status::Cancelled;
    // A cancelAtCall of 0 never matches, because calls is already 1 at the first comparison, so
    // this row can fail only on the missing file.
    QTest::newRow("listed file missing") << 0 << true << Status::SourceFileError;
}

void TestBackupArchive::failedBackupKeepsOlderArchive()
{
    QFETCH(int, cancelAtCall);
    QFETCH(bool, missingFile);
    QFETCH(Status, status);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString data = dir.filePath(QStringLiteral("data"));
    QVERIFY(writeFile(data + QStringLiteral("/KVRBase.kvd"), text(300000, 30))); // three blocks
    QVERIFY(writeFile(data + QStringLiteral("/Images/Image1.jpg"), jpegLike(4000, 31)));
    QVERIFY(writeFile(data + QStringLiteral("/Presets/A.ini"), "[Search]"));
    QStringList files = BackupArchive::collectBackupFiles(data);
    QCOMPARE(files.size(), 3);
    // Index 2 puts the missing picture after Image1.jpg and before A.ini, so the failure comes
    // after two entries.
    if (missingFile)
        files.insert(2, data + QStringLiteral("/Images/Gone.jpg"));

    const QString backups = dir.filePath(QStringLiteral("backups"));
    const QString archive = backups + QStringLiteral("/catalogue.kvb");
    const QByteArray older("an older archive that must survive");
    QVERIFY(writeFile(archive, older));

    int calls = 0;
    const auto result = BackupArchive::writeBackupArchive(data, files, archive,
                                                          [&](qint64, qint64) { return ++calls != cancelAtCall; });
    QVERIFY2(result.status == status, qPrintable(describe(result)));
    // The older archive keeps its bytes and the folder holds nothing else: a failed run leaves
    // neither a partial replacement nor a temporary file beside it.
    QCOMPARE(readFile(archive), older);
    QCOMPARE(QDir(backups).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList { QStringLiteral("catalogue.kvb") });
}

void TestBackupArchive::writerDeviceFailure_data()
{
    QTest::addColumn<int>("failAfter");
    QTest::newRow("nothing accepted") << 0;
    QTest::newRow("inside the first header") << 100;
    QTest::newRow("right after the first header") << 264;
    QTest::newRow("inside the first stream") << 2000;
    QTest::newRow("inside the large stream") << 150000;
    QTest::newRow("one byte short") << -1; // relative to the archive's full length
}

void TestBackupArchive::writerDeviceFailure()
{
    QFETCH(int, failAfter);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString data = dir.filePath(QStringLiteral("data"));
    QVERIFY(writeFile(data + QStringLiteral("/KVRBase.kvd"), text(20000, 40)));
    QVERIFY(writeFile(data + QStringLiteral("/Images/Content/Image1.jpg"), jpegLike(250000, 41)));
    const QStringList files = BackupArchive::collectBackupFiles(data);

    QBuffer whole;
    whole.open(QIODevice::WriteOnly);
    QVERIFY(BackupArchive::writeBackupArchive(data, files, whole).ok());
    // A negative failAfter counts back from the good archive's length, so -1 lets through all but
    // the last byte. 264 is the first header's full length, since its eight size bytes end at byte
    // 263.
    const qint64 limit = failAfter < 0 ? whole.size() + failAfter : failAfter;
    // Every row must fail before the archive is complete.
    QVERIFY(limit < whole.size());

    FailDevice device(limit);
    device.open(QIODevice::WriteOnly);
    // The test expects ArchiveWriteError, with the device holding exactly the good archive's first
    // limit bytes, the same stream up to the point of failure.
    const auto result = BackupArchive::writeBackupArchive(data, files, device);
    QVERIFY2(result.status == Status::ArchiveWriteError, qPrintable(describe(result)));
    QCOMPARE(device.written(), whole.data().left(int(limit)));
}

void TestBackupArchive::unstorableNames_data()
{
    QTest::addColumn<QString>("relativeName");
    QTest::addColumn<bool>("leftOut");
    QTest::newRow("character Windows-1251 lacks") << QStringLiteral("Templates/♫ Музыка.rtf") << true;
    // A backslash inside a name is left out; the stored names in headerLayout use the backslash as
    // their separator.
    QTest::newRow("backslash inside a name") << QStringLiteral("Presets/a\\b.ini") << true;
    // "Templates/" is 10 characters and ".rtf" is 4, so with 242 letters the stored name is 256
    // bytes, one more than the 255 a header holds.
    QTest::newRow("longer than 255 bytes")
        << QStringLiteral("Templates/") + QString(242, QLatin1Char('a')) + QStringLiteral(".rtf") << true;
    // Not a name problem but a caller's mistake: nothing is written.
    QTest::newRow("outside the base folder") << QStringLiteral("../elsewhere.jpg") << false;
}

void TestBackupArchive::unstorableNames()
{
    QFETCH(QString, relativeName);
    QFETCH(bool, leftOut);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString data = dir.filePath(QStringLiteral("data"));
    const QByteArray catalogue = text(1000, 50);
    const QByteArray picture = jpegLike(3000, 51);
    QVERIFY(writeFile(data + QStringLiteral("/KVRBase.kvd"), catalogue));
    QVERIFY(writeFile(data + QStringLiteral("/Templates/Фильм.rtf"), picture));
    // cleanPath resolves "..", so in the last row the file really lies beside the data folder,
    // outside it.
    const QString odd = QDir::cleanPath(data + QLatin1Char('/') + relativeName);
    QVERIFY(writeFile(odd, "x"));
    const QStringList files { data + QStringLiteral("/KVRBase.kvd"), odd,
                              data + QStringLiteral("/Templates/Фильм.rtf") };

    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    const auto result = BackupArchive::writeBackupArchive(data, files, buffer);
    const QString archive = dir.filePath(QStringLiteral("out.kvb"));
    // The same list is written both to a buffer and to a file path; the two results must agree,
    // and the file must hold the buffer's bytes.
    const auto toFile = BackupArchive::writeBackupArchive(data, files, archive);
    if (!leftOut) {
        // The check comes before the first byte, so not even the catalogue's entry is written.
        QVERIFY2(result.status == Status::UnstorableName, qPrintable(describe(result)));
        QCOMPARE(result.path, odd);
        QCOMPARE(buffer.size(), qint64(0));
        QCOMPARE(toFile.status, Status::UnstorableName);
        // The path-based writer does not even create the archive file when it stops before the
        // first byte.
        QVERIFY(!QFileInfo::exists(archive));
        return;
    }
    // Every other file is saved; the one the format cannot name is reported, never stored renamed.
    QVERIFY2(result.ok(), qPrintable(describe(result)));
    QCOMPARE(result.fileCount, 2);
    // skipped holds the full path, and the message names the same path.
    QCOMPARE(result.skipped, QStringList { odd });
    QVERIFY(result.message.contains(odd));
    QVERIFY2(toFile.ok(), qPrintable(describe(toFile)));
    QCOMPARE(toFile.skipped, QStringList { odd });
    QCOMPARE(readFile(archive), buffer.data());
    const QString restored = dir.filePath(QStringLiteral("restored"));
    // Restoring the archive gives exactly the two storable files under their own names.
    QVERIFY(BackupArchive::unpackBackupArchive(archive, restored).ok());
    QCOMPARE(
        snapshot(restored),
        (FileMap { { QStringLiteral("KVRBase.kvd"), catalogue }, { QStringLiteral("Templates/Фильм.rtf"), picture } }));
}

void TestBackupArchive::damagedArchive_data()
{
    QTest::addColumn<QByteArray>("archive");
    QTest::addColumn<Status>("status");
    QTest::addColumn<bool>("goodEntryRestored");

    const QByteArray catalogue = text(5000, 60);
    const QByteArray big = noise(300000, 61);
    const QByteArray good = entry("Images\\Image7.jpg", jpegLike(3000, 62));
    const QByteArray catalogueEntry = entry("KVRBase.kvd", catalogue);
    const QByteArray catalogueStream = zlibStream(catalogue);
    // Flips one bit, 0x10, of the byte at the given offset in a copy.
    auto flipped = [](QByteArray bytes, int at) {
        bytes[at] = char(bytes[at] ^ 0x10);
        return bytes;
    };

    // An entry's stream begins at byte 264, right after its header, so an offset of 264 + n points
    // n bytes into the first stream.
    QTest::newRow("truncated inside a stream")
        << catalogueEntry.left(264 + catalogueStream.size() / 2) << Status::DamagedArchive << false;
    // A complete good entry is followed by only 100 header bytes; goodEntryRestored says the entry
    // before the damage is kept.
    QTest::newRow("truncated inside a header after a good entry")
        << good + catalogueEntry.left(100) << Status::DamagedArchive << true;
    // Three bytes after the last entry are too few for a header and count as damage, not as
    // padding.
    QTest::newRow("junk after the last entry") << good + QByteArray("xyz") << Status::DamagedArchive << true;
    // 300000 noise bytes give a long stream, and byte 150000 of it lies well inside; the entry is
    // rejected and nothing of it reaches the target.
    QTest::newRow("flipped byte in stored data")
        << flipped(entry("KVRBase.kvd", big), 264 + 150000) << Status::DamagedArchive << false;
    QTest::newRow("flipped byte in compressed data")
        << flipped(catalogueEntry, 264 + catalogueStream.size() / 2) << Status::DamagedArchive << false;
    // The last byte of a zlib stream belongs to its Adler-32 checksum, so only the check of the
    // inflated data can catch this flip.
    QTest::newRow("flipped Adler-32") << flipped(catalogueEntry, catalogueEntry.size() - 1) << Status::DamagedArchive
                                      << false;
    // A size that disagrees with the inflated length is damage in either direction; 1 << 62 is 4
    // EiB, far beyond any real content.
    QTest::newRow("size larger than the data")
        << header("KVRBase.kvd", catalogue.size() + 1) + catalogueStream << Status::DamagedArchive << false;
    QTest::newRow("size of 4 EB") << header("KVRBase.kvd", qint64(1) << 62) + catalogueStream << Status::DamagedArchive
                                  << false;
    QTest::newRow("size smaller than the data")
        << header("KVRBase.kvd", 10) + catalogueStream << Status::DamagedArchive << false;
    QTest::newRow("negative size") << header("KVRBase.kvd", -1) + catalogueStream << Status::DamagedArchive << false;
    // A zero-length name counts as damage, not as an unsafe name.
    QTest::newRow("empty name") << header("", catalogue.size()) + catalogueStream << Status::DamagedArchive << false;
    // Byte 200 lies in the zero padding after the 11-byte name, so the padding must be all zeros.
    QTest::newRow("junk after the name") << flipped(catalogueEntry, 200) << Status::DamagedArchive << false;
    // Names that could reach outside the target get UnsafeEntryName: a parent step anywhere in the
    // name, a leading backslash, a drive letter, and a name written with forward slashes.
    QTest::newRow("parent folder") << entry("..\\evil.txt", "x") << Status::UnsafeEntryName << false;
    QTest::newRow("parent folder inside the name")
        << entry("Images\\..\\..\\evil.txt", "x") << Status::UnsafeEntryName << false;
    QTest::newRow("absolute name") << entry("\\evil.txt", "x") << Status::UnsafeEntryName << false;
    QTest::newRow("drive letter") << entry("C:\\evil.txt", "x") << Status::UnsafeEntryName << false;
    QTest::newRow("slash as separator") << entry("../evil.txt", "x") << Status::UnsafeEntryName << false;
    // The good entry before the unsafe one is kept.
    QTest::newRow("unsafe name after a good entry")
        << good + entry("..\\evil.txt", "x") << Status::UnsafeEntryName << true;
}

// Every case fails with its own status, writes nothing outside the target, leaves the file of the
// failing entry as it was, and keeps only the files of entries before the failure.
void TestBackupArchive::damagedArchive()
{
    QFETCH(QByteArray, archive);
    QFETCH(Status, status);
    QFETCH(bool, goodEntryRestored);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString target = dir.filePath(QStringLiteral("target"));
    QVERIFY(writeFile(target + QStringLiteral("/KVRBase.kvd"), "the current catalogue"));
    QVERIFY(writeFile(target + QStringLiteral("/Images/Image1.jpg"), "a current picture"));
    // The target already holds current files. Each failure must leave them exactly as they were,
    // with only the good entry's picture added where the row says so.
    FileMap expected = snapshot(target);
    if (goodEntryRestored)
        expected.insert(QStringLiteral("Images/Image7.jpg"), jpegLike(3000, 62));

    QBuffer device(&archive);
    device.open(QIODevice::ReadOnly);
    const auto result = BackupArchive::unpackBackupArchive(device, target);
    QVERIFY2(result.status == status, qPrintable(describe(result)));
    QCOMPARE(result.fileCount, goodEntryRestored ? 1 : 0);
    QCOMPARE(snapshot(target), expected);
    // Counting every file under the temporary folder, the target included, shows that no stray
    // file was written beside or outside the target; damaged.kvb is written only after this check.
    QCOMPARE(snapshot(dir.path()).keys().size(), expected.size());

    // The reference reader refuses the same archive.
    const QString file = dir.filePath(QStringLiteral("damaged.kvb"));
    QVERIFY(writeFile(file, archive));
    const OracleRun oracle = runOracle({ QStringLiteral("unpack"), file, dir.filePath(QStringLiteral("oracle")) });
    // Exit code 1 is what the test takes as the oracle's refusal.
    QCOMPARE(oracle.exitCode, 1);
}

void TestBackupArchive::symlinkInTargetRefused()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString outside = dir.filePath(QStringLiteral("outside"));
    const QString target = dir.filePath(QStringLiteral("target"));
    QVERIFY(QDir().mkpath(outside));
    QVERIFY(QDir().mkpath(target));
    // Images inside the target is a link to a folder outside it, so writing Images\Image1.jpg
    // would land outside the target.
    QVERIFY(QFile::link(outside, target + QStringLiteral("/Images")));

    QByteArray archive = entry("Images\\Image1.jpg", jpegLike(1000, 70));
    QBuffer device(&archive);
    device.open(QIODevice::ReadOnly);
    const auto result = BackupArchive::unpackBackupArchive(device, target);
    // The entry is refused as unsafe, and the outside folder stays empty.
    QVERIFY2(result.status == Status::UnsafeEntryName, qPrintable(describe(result)));
    QVERIFY(QDir(outside).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));
}

void TestBackupArchive::unpackCancelled()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // The small catalogue entry comes first and the 300000 noise bytes second, so half of total is
    // reached inside the second entry.
    QByteArray archive = entry("KVRBase.kvd", text(1000, 80)) + entry("Images\\Image1.jpg", noise(300000, 81));
    const QString target = dir.filePath(QStringLiteral("target"));
    QBuffer device(&archive);
    device.open(QIODevice::ReadOnly);
    const auto result = BackupArchive::unpackBackupArchive(device, target,
                                                           [&](qint64 done, qint64 total) { return done < total / 2; });
    QVERIFY2(result.status == Status::Cancelled, qPrintable(describe(result)));
    // Only the finished first entry remains; no part of the interrupted picture is left in the
    // target.
    QCOMPARE(snapshot(target).keys(), QStringList { QStringLiteral("KVRBase.kvd") });
}

void TestBackupArchive::restoreFromStaging_data()
{
    QTest::addColumn<bool>("stagedTemplates");
    QTest::newRow("staging holds every folder") << true;
    QTest::newRow("staging without templates") << false;
}

void TestBackupArchive::restoreFromStaging()
{
    QFETCH(bool, stagedTemplates);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString data = dir.filePath(QStringLiteral("Diskarium"));
    const QString staging = dir.filePath(QStringLiteral("Diskarium.restore"));
    // The data folder holds old copies of all four replaced entries, plus temp and notes.txt,
    // which the staging folder lacks.
    QVERIFY(writeFile(data + QStringLiteral("/KVRBase.kvd"), "old catalogue"));
    QVERIFY(writeFile(data + QStringLiteral("/Images/Image1.jpg"), "old picture"));
    QVERIFY(writeFile(data + QStringLiteral("/Images/Content/Image2.jpg"), "old content picture"));
    QVERIFY(writeFile(data + QStringLiteral("/Presets/Old.ini"), "old preset"));
    QVERIFY(writeFile(data + QStringLiteral("/Templates/Old.rtf"), "old template"));
    QVERIFY(writeFile(data + QStringLiteral("/temp/poster.jpg"), "download in progress"));
    QVERIFY(writeFile(data + QStringLiteral("/notes.txt"), "the user's own file"));

    QVERIFY(writeFile(staging + QStringLiteral("/KVRBase.kvd"), "new catalogue"));
    QVERIFY(writeFile(staging + QStringLiteral("/Images/Content/Image5.jpg"), "new content picture"));
    QVERIFY(QDir().mkpath(staging + QStringLiteral("/Presets")));
    if (stagedTemplates)
        QVERIFY(writeFile(staging + QStringLiteral("/Templates/New.rtf"), "new template"));

    // The catalogue, Images, Presets and Templates come from staging as wholes: the old
    // Image1.jpg, the old content picture, Old.ini and Old.rtf are gone rather than merged.
    const auto result = BackupArchive::restoreFromStaging(staging, data);
    QVERIFY2(result.ok(), qPrintable(describe(result)));

    FileMap expected { { QStringLiteral("KVRBase.kvd"), "new catalogue" },
                       { QStringLiteral("Images/Content/Image5.jpg"), "new content picture" },
                       { QStringLiteral("temp/poster.jpg"), "download in progress" },
                       { QStringLiteral("notes.txt"), "the user's own file" } };
    if (stagedTemplates)
        expected.insert(QStringLiteral("Templates/New.rtf"), "new template");
    QCOMPARE(snapshot(data), expected);
    // Presets arrives as the empty staged folder, and Templates exists afterwards only if staging
    // had one, so a folder absent from staging is not kept from the old data.
    QVERIFY(QFileInfo(data + QStringLiteral("/Presets")).isDir());
    QCOMPARE(QFileInfo::exists(data + QStringLiteral("/Templates")), stagedTemplates);
    // The staging folder is gone once the restore succeeds.
    QVERIFY(!QFileInfo::exists(staging));
}

// The staging folder lies inside the data folder's Templates, so Templates cannot be moved aside into
// it; by then the catalogue, Images and Presets have been swapped and must all go back.
void TestBackupArchive::restoreFromStagingRollsBack()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString data = dir.filePath(QStringLiteral("Diskarium"));
    const QString staging = data + QStringLiteral("/Templates/staging");
    QVERIFY(writeFile(data + QStringLiteral("/KVRBase.kvd"), "old catalogue"));
    QVERIFY(writeFile(data + QStringLiteral("/Images/Image1.jpg"), "old picture"));
    QVERIFY(writeFile(data + QStringLiteral("/Presets/Old.ini"), "old preset"));
    QVERIFY(writeFile(data + QStringLiteral("/Templates/Old.rtf"), "old template"));
    QVERIFY(writeFile(staging + QStringLiteral("/KVRBase.kvd"), "new catalogue"));
    QVERIFY(writeFile(staging + QStringLiteral("/Images/Image9.jpg"), "new picture"));
    QVERIFY(writeFile(staging + QStringLiteral("/Presets/New.ini"), "new preset"));
    // Because staging lies inside Templates, this snapshot also holds the staged files under
    // Templates/staging.
    const FileMap before = snapshot(data);

    const auto result = BackupArchive::restoreFromStaging(staging, data);
    QVERIFY2(result.status == Status::SwapFailed, qPrintable(describe(result)));
    // After the rollback, both the old data and the staged files are back where the snapshot found
    // them.
    QCOMPARE(snapshot(data), before);
    // The staging folder again holds its three entries.
    QCOMPARE(QDir(staging).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             (QStringList { QStringLiteral("Images"), QStringLiteral("KVRBase.kvd"), QStringLiteral("Presets") }));
}

void TestBackupArchive::restoreMergesOtherEntries_data()
{
    // obstacle names a special set-up done in the test function; an empty string means none, and
    // the row expects success.
    QTest::addColumn<FileMap>("dataOwn");
    QTest::addColumn<FileMap>("stagedOwn");
    QTest::addColumn<QString>("obstacle");
    QTest::addColumn<FileMap>("expectedOwn");
    // Entries other than the four replaced ones are merged file by file: a staged file replaces
    // the file at the same path, and every other file of the data folder stays.
    const FileMap userTemp { { "temp/poster.jpg", "download in progress" }, { "temp/cards/card.html", "card" } };
    QTest::newRow("archive file in temp beside the user's")
        << userTemp << FileMap { { "temp/x.jpg", "from the archive" } } << QString()
        << FileMap { { "temp/poster.jpg", "download in progress" },
                     { "temp/cards/card.html", "card" },
                     { "temp/x.jpg", "from the archive" } };
    QTest::newRow("same name replaced, the rest kept")
        << FileMap { { "temp/poster.jpg", "download in progress" },
                     { "temp/cards/card.html", "card" },
                     { "temp/x.jpg", "older" } }
        << FileMap { { "temp/x.jpg", "from the archive" }, { "temp/cards/new.html", "new card" } } << QString()
        << FileMap { { "temp/poster.jpg", "download in progress" },
                     { "temp/cards/card.html", "card" },
                     { "temp/cards/new.html", "new card" },
                     { "temp/x.jpg", "from the archive" } };
    // Folders that the data folder lacks are created at any depth.
    QTest::newRow("folder the data folder lacks")
        << FileMap { { "notes.txt", "the user's own file" } } << FileMap { { "extra/deep/y.txt", "y" } } << QString()
        << FileMap { { "notes.txt", "the user's own file" }, { "extra/deep/y.txt", "y" } };
    QTest::newRow("file beside the catalogue")
        << FileMap { { "notes.txt", "the user's own file" }, { "other.txt", "kept" } }
        << FileMap { { "notes.txt", "from the archive" } } << QString()
        << FileMap { { "notes.txt", "from the archive" }, { "other.txt", "kept" } };
    // Clashes fail before anything moves.
    QTest::newRow("archive folder where a file is")
        << userTemp << FileMap { { "temp/x.jpg", "x" } } << "temp is a file" << FileMap {};
    QTest::newRow("archive file where a folder is")
        << userTemp << FileMap { { "notes.txt", "x" } } << "notes.txt is a folder" << FileMap {};
    // In this row the data folder has no files of its own; temp is made a link to the outside
    // folder in the test function.
    QTest::newRow("folder that links out of the data folder")
        << FileMap {} << FileMap { { "temp/x.jpg", "x" } } << "temp links out" << FileMap {};
}

void TestBackupArchive::restoreMergesOtherEntries()
{
    QFETCH(FileMap, dataOwn);
    QFETCH(FileMap, stagedOwn);
    QFETCH(QString, obstacle);
    QFETCH(FileMap, expectedOwn);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString data = dir.filePath(QStringLiteral("Diskarium"));
    // The staging folder is hidden inside the data folder, so it appears in snapshot(data); it
    // must vanish on success and survive a failure.
    const QString staging = data + QStringLiteral("/.staging");
    const QString outside = dir.filePath(QStringLiteral("outside"));
    QVERIFY(writeFile(data + QStringLiteral("/KVRBase.kvd"), "old catalogue"));
    QVERIFY(writeFile(data + QStringLiteral("/Images/Image1.jpg"), "old picture"));
    for (auto it = dataOwn.cbegin(); it != dataOwn.cend(); ++it)
        QVERIFY(writeFile(data + QLatin1Char('/') + it.key(), it.value()));
    QVERIFY(writeFile(outside + QStringLiteral("/precious.jpg"), "not the restore's to touch"));
    if (obstacle == "temp is a file") {
        // userTemp made temp a folder; that folder is removed and replaced by a file of the same
        // name.
        QVERIFY(QDir(data + QStringLiteral("/temp")).removeRecursively());
        QVERIFY(writeFile(data + QStringLiteral("/temp"), "a file named temp"));
    } else if (obstacle == "notes.txt is a folder") {
        // userTemp has no notes.txt, so mkpath can make it a folder with a subfolder.
        QVERIFY(QDir().mkpath(data + QStringLiteral("/notes.txt/inner")));
    } else if (obstacle == "temp links out") {
        QVERIFY(QFile::link(outside, data + QStringLiteral("/temp")));
    }

    QVERIFY(writeFile(staging + QStringLiteral("/KVRBase.kvd"), "new catalogue"));
    QVERIFY(writeFile(staging + QStringLiteral("/Images/Image5.jpg"), "new picture"));
    for (auto it = stagedOwn.cbegin(); it != stagedOwn.cend(); ++it)
        QVERIFY(writeFile(staging + QLatin1Char('/') + it.key(), it.value()));
    const FileMap dataBefore = snapshot(data);
    const FileMap outsideBefore = snapshot(outside);

    const auto result = BackupArchive::restoreFromStaging(staging, data);
    // Checked before anything else: in every row, success or clash, the folder the link could
    // reach keeps its file untouched.
    QCOMPARE(snapshot(outside), outsideBefore);
    if (!obstacle.isEmpty()) {
        QVERIFY2(result.status == Status::SwapFailed, qPrintable(describe(result)));
        // A clash leaves the data folder as it was, the staged files under .staging included, with
        // the old catalogue still in place.
        QCOMPARE(snapshot(data), dataBefore);
        QCOMPARE(readFile(data + QStringLiteral("/KVRBase.kvd")), QByteArray("old catalogue"));
        return;
    }
    QVERIFY2(result.ok(), qPrintable(describe(result)));
    FileMap expected = expectedOwn;
    // The catalogue and Images are added to every row's expected set, because every row stages
    // both.
    expected.insert(QStringLiteral("KVRBase.kvd"), "new catalogue");
    expected.insert(QStringLiteral("Images/Image5.jpg"), "new picture");
    QCOMPARE(snapshot(data), expected);
    QVERIFY(!QFileInfo::exists(staging));
}

void TestBackupArchive::failuresSayWhyInRussian_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("reason"); // how the message starts; %1 is the temporary folder
    // Only the start of each message is pinned; whatever follows the colon is not compared.
    QTest::newRow("archive in a missing folder") << "write"
                                                 << "Не удалось создать %1/gone/backup.kvb: ";
    QTest::newRow("missing archive") << "missing"
                                     << "Не удалось открыть %1/none.kvb: ";
    // A header cut off at 100 bytes reports the entry's offset, 0 for the first entry.
    QTest::newRow("cut inside a header") << "cut"
                                         << "Архив обрывается внутри заголовка записи по смещению 0";
    QTest::newRow("name that climbs out") << "climb"
                                          << "Запись «../evil.txt» отклонена: ";
    QTest::newRow("damaged data") << "damaged"
                                  << "Запись «KVRBase.kvd» по смещению 0 повреждена: ";
    QTest::newRow("staging folder missing") << "swap"
                                            << "Промежуточной папки %1/nowhere нет";
}

void TestBackupArchive::failuresSayWhyInRussian()
{
    QFETCH(QString, kind);
    QFETCH(QString, reason);
    QTemporaryDir dir;
    // Every kind gets a data folder with a catalogue; only write and swap use it.
    const QString base = dir.path() + "/data";
    QDir().mkpath(base);
    TestSupport::writeFile(base + "/KVRBase.kvd", text(5000, 3));
    const QString archive = dir.path() + "/backup.kvb";
    BackupArchive::Result result;
    if (kind == "write") {
        result = BackupArchive::writeBackupArchive(base, BackupArchive::collectBackupFiles(base),
                                                   dir.path() + "/gone/backup.kvb");
    } else if (kind == "missing") {
        result = BackupArchive::unpackBackupArchive(dir.path() + "/none.kvb", dir.path() + "/out");
    } else if (kind == "swap") {
        result = BackupArchive::restoreFromStaging(dir.path() + "/nowhere", base);
    } else {
        QByteArray bytes;
        // The damaged kind declares 10 bytes in the header and follows it with text that is not a
        // zlib stream.
        if (kind == "cut")
            bytes = TestSupport::archiveHeader("KVRBase.kvd", 10).left(100);
        else if (kind == "climb")
            bytes = TestSupport::archiveEntry("../evil.txt", 4, "evil");
        else
            bytes = TestSupport::archiveHeader("KVRBase.kvd", 10) + QByteArray("not a zlib stream at all");
        TestSupport::writeFile(archive, bytes);
        result = BackupArchive::unpackBackupArchive(archive, dir.path() + "/out");
    }
    QVERIFY(!result.ok());
    // arg is applied only where the text has %1, since QString::arg warns when there is no
    // placeholder.
    const QString expected = reason.contains("%1") ? reason.arg(dir.path()) : reason;
    QVERIFY2(result.message.startsWith(expected), qPrintable(result.message));
}

QTEST_GUILESS_MAIN(TestBackupArchive)
#include "TestBackupArchive.moc"
