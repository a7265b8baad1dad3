// The commands that save and load the whole catalogue, driven through the main window's actions with
// scripted answers: backup archives (also damaged and hostile ones), folder copies with the templates
// question, the progress window, and the automatic backup at close with its settings window.

#include "AppSettings.h"
#include "Application.h"
#include "AutoBackUpForm.h"
#include "BackupArchive.h"
#include "BackupCommands.h"
#include "BaseDataModule.h"
#include "Clock.h"
#include "Cp1251.h"
#include "Database.h"
#include "Dataset.h"
#include "MainForm.h"
#include "MessageService.h"
#include "ProgressBkForm.h"
#include "TestSupport.h"

#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QComboBox>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSettings>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QtEndian>

#include <zlib.h>

namespace {

using TestSupport::dataFolderState;
using TestSupport::readFile;
using TestSupport::writeFile;

using Icon = MessageService::Icon;

// Exact texts the commands show. Tests compare them against what the scripted message service
// recorded, so a change to a dialog's wording in the commands has to be copied here or the
// comparisons fail.
const QString LoadBackupQuestion
    = QStringLiteral("Попытка загрузить базу данных из резервной копии приведёт к удалению текущей.\nПродолжить?");
const QString BackupNotLoaded = QStringLiteral("Не удалось загрузить базу из резервной копии!");
const QString BackupLoaded = QStringLiteral("Копия базы данных успешно загружена из резервной копии:\n");
const QString BackupNotSaved = QStringLiteral("Не удалось сохранить резервную копию!");
const QString SaveTemplatesQuestion = QStringLiteral("Сохранить шаблоны комментариев вместе с базой данных?");
const QString CopySaved = QStringLiteral("Копия базы данных успешно сохранена в директорию:\n");
const QString CopyNotSaved = QStringLiteral("Не удалось сохранить копию базы данных в директорию:\n");
// Asked after the user agrees to replace the catalogue with a folder copy. The template question
// below follows it only when the copy has templates.
const QString LoadCopyQuestion
    = QStringLiteral("Попытка загрузить новую базу данных приведёт к удалению текущей.\nПродолжить?");
const QString KeepTemplatesQuestion
    = QStringLiteral("Сохранить текущие шаблоны комментариев при загрузке шаблонов из сохранённой копии?\n"
                     "Выберите \"Отмена\", если не хотите загружать шаблоны комментариев.");
const QString CopyLoaded = QStringLiteral("Копия базы данных успешно загружена из директории:\n");
const QString CopyNotLoaded = QStringLiteral("Не удалось загрузить копию базы данных из директории:\n");
// Appended after the folder path and its slash in the folder-load failure text.
const QString CopyNotLoadedHint
    = QStringLiteral("\nПроверьте, что данная директория содержит базу данных правильного формата.");
const QString BadPath = QStringLiteral("Неверный путь для сохранения резервной копии!");
// The left-out names follow this text, one per line, written with forward slashes.
const QString BackupSkipped
    = QStringLiteral("Резервная копия сохранена, но без этих файлов: их имена нельзя записать в архив\n"
                     "(допустимы только символы кодировки Windows-1251, не более 255 байт в имени):\n");

// Pictures hardly compress; several 100 KB blocks make the progress bar move more than once.
using TestSupport::noise;

// Lists only the plain files lying directly in folder, hidden ones included, sorted by name.
// Subfolders are not listed, so comparing the result before and after a command shows any stray
// file left next to an archive or a copy.
QStringList fileNames(const QString& folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name);
}

// One archive entry written byte by byte, so that its name and size can lie.
using TestSupport::archiveEntry;
using TestSupport::zlibStream;

// Builds an archive in memory with the same writer the commands use, over the files
// collectBackupFiles picks in folder. qFatal stops the whole run on failure, since any test built
// on a missing fixture would report nonsense.
QByteArray archiveOf(const QString& folder)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    const BackupArchive::Result r
        = BackupArchive::writeBackupArchive(folder, BackupArchive::collectBackupFiles(folder), buffer);
    if (!r.ok())
        qFatal("cannot make an archive: %s", qPrintable(r.message));
    return buffer.data();
}

} // namespace

// Each private slot is a Qt Test case. A slot named with _data supplies rows, and QTest runs the
// case of the same name once per row. init runs before each run and cleanup after it, so every run
// gets its own temporary folder, settings file and message script.
class TestBackupCommands : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void restoreFailureKeepsCatalogue_data();
    void restoreFailureKeepsCatalogue();
    void backupRoundTrip();
    void restoreCreatesEmptyFolders();
    void backupLeavesOutNamesItCannotHold();
    void loadWithoutOpenCatalogueAsksNothing_data();
    void loadWithoutOpenCatalogueAsksNothing();
    void catalogueThatDidNotOpenIsNeverBackedUp();
    void progressWindowKeepsEventsFlowing();
    void failedBackupKeepsOlderArchive_data();
    void failedBackupKeepsOlderArchive();

    void folderCopyRoundTrip_data();
    void folderCopyRoundTrip();
    void folderLoadTemplates_data();
    void folderLoadTemplates();
    void folderLoadFailureKeepsCatalogue_data();
    void folderLoadFailureKeepsCatalogue();
    void folderSaveFailureLeavesTarget();

    void autoBackupAtClose_data();
    void autoBackupAtClose();
    void failedAutoBackupKeepsDate();
    void autoBackUpFormShowsSettings_data();
    void autoBackUpFormShowsSettings();
    void autoBackUpFormOk_data();
    void autoBackUpFormOk();
    void daysSpinEditTyping_data();
    void daysSpinEditTyping();
    void fileButtonPicksArchive_data();
    void fileButtonPicksArchive();
    void autoBkButtonShowsSettingsWindow();

private:
    // Lays out a small catalogue folder for the tests; see the comment at its definition.
    void populate(const QString& folder, const QString& title, quint32 seed);
    // Starts the application on m_data and m_ini and waits for the main window to report it has
    // started.
    std::unique_ptr<Application> start();
    BackupCommands* commands(MainForm* form);
    // Fires a main-window action by object name, first checking that it exists and is enabled.
    void trigger(MainForm* form, const char* action);
    void verifyWorking(MainForm* form, const QString& title);
    // setSetting and setting go straight to the ini file under the application's key prefix. Tests
    // use them to stage values before the code reads them, and to check what it wrote.
    void setSetting(const QString& key, const QVariant& value);
    QVariant setting(const QString& key) const;

    // Owned here: created in init and deleted in cleanup. Deleting it removes everything a test
    // wrote under it.
    QTemporaryDir* m_dir = nullptr;
    // The catalogue folder handed to the application with -basepath. init does not create it, so
    // each test either populates it or leaves it in the state it needs.
    QString m_data;
    QString m_ini;
    // Installed as the message service for every run. Queued answers and file names are handed to
    // the dialogs in the order they are asked.
    ScriptedMessageService m_messages;
    // A fixed moment keeps the day arithmetic of the automatic backup the same on every run.
    FixedClock m_clock { QDateTime(QDate(2024, 3, 15), QTime(18, 30)) };
};

void TestBackupCommands::init()
{
    // A new temporary folder per run, so files from one row can never leak into the next.
    m_dir = new QTemporaryDir;
    m_data = m_dir->path() + QStringLiteral("/data");
    m_ini = m_dir->path() + QStringLiteral("/settings.ini");
    m_messages.clear();
    // Both instances are installed before any Application exists, because the commands reach
    // dialogs and the current time only through them.
    MessageService::setInstance(&m_messages);
    Clock::setInstance(&m_clock);
}

void TestBackupCommands::cleanup()
{
    // The instances are removed before the checks, so a failing QVERIFY here still leaves no
    // dangling pointer to this object's members.
    MessageService::setInstance(nullptr);
    Clock::setInstance(nullptr);
    // A failure here marks the test that just ran as failed, with the flagged message texts as the
    // note.
    QVERIFY2(m_messages.unexpected().isEmpty(), qPrintable(m_messages.unexpected().join('\n')));
    // Every queued answer must have been used. A leftover means a question the test expected was
    // never asked.
    QVERIFY2(!m_messages.answersLeft(), "a scripted answer was not asked for");
    delete m_dir;
    m_dir = nullptr;
}

// A catalogue with one disk and one item, pictures of both, a preset, a template and a preview.
void TestBackupCommands::populate(const QString& folder, const QString& title, quint32 seed)
{
    // QVERIFY in a helper only returns from the helper. The test is still marked failed, and the
    // caller goes on with a partial fixture.
    QVERIFY(QDir().mkpath(folder));
    const QString db = TestSupport::createCatalogue(folder);
    // One disk keyed 1. verifyWorking expects exactly one disk row, so a mix of two catalogues
    // would show up there.
    const qint64 disk = TestSupport::addDisk(db, 1, title);
    const qint64 item = TestSupport::addContent(db, disk, title + QStringLiteral(" (файл)"));
    // Picture names carry the record keys, and the seed makes each catalogue's pictures differ, so
    // a comparison after a load tells which catalogue the files came from.
    writeFile(folder + QStringLiteral("/Images/Image%1.jpg").arg(disk), noise(300000, seed));
    writeFile(folder + QStringLiteral("/Images/Content/Image%1.jpg").arg(item), noise(5000, seed + 1));
    // The preset and the template hold the title, so their contents also reveal their source
    // catalogue.
    writeFile(folder + QStringLiteral("/Presets/Поиск.ini"), "[Find]\nText=" + title.toUtf8());
    writeFile(folder + QStringLiteral("/Templates/Шаблон.rtf"), "{\\rtf1 " + title.toUtf8() + "}");
}

std::unique_ptr<Application> TestBackupCommands::start()
{
    // The catalogue folder comes from the -basepath argument and the settings from m_ini, so the
    // application touches nothing outside the temporary folder.
    auto app
        = std::make_unique<Application>(QStringList { "-basepath=" + m_data }, std::make_unique<AppSettings>(m_ini));
    app->mainForm()->show();
    // qWaitFor keeps processing events while it polls. On a timeout this only warns, and the
    // checks that follow then report the real failure.
    if (!QTest::qWaitFor([&] { return app->mainForm()->isStarted(); }, 5000))
        qWarning("main window did not start");
    return app;
}

BackupCommands* TestBackupCommands::commands(MainForm* form)
{
    // A plain forwarder to the main window's commands object.
    return form->backupCommands();
}

void TestBackupCommands::trigger(MainForm* form, const char* action)
{
    commands(form);
    QAction* a = form->action(QLatin1String(action));
    // The action's name becomes the failure note. A missing or disabled action fails the test
    // instead of silently doing nothing.
    QVERIFY2(a && a->isEnabled(), action);
    a->trigger();
}

// The catalogue is open and the window in its working state, showing the disk titled title.
void TestBackupCommands::verifyWorking(MainForm* form, const QString& title)
{
    // Checks the database connection, the enabled window and grid, and two actions that need an
    // open catalogue.
    QVERIFY(form->dataModule()->isConnected());
    QVERIFY(form->isEnabled());
    QVERIFY(form->findChild<QTabWidget*>("GridControl")->isEnabled());
    QVERIFY(form->action("NewButton")->isEnabled());
    QVERIFY(form->action("SaveBkButton")->isEnabled());
    // Exactly one disk row with the expected title proves that the right catalogue is open, and
    // only that one.
    Dataset* disks = form->dataModule()->diskQuery();
    QCOMPARE(disks->rowCount(), 1);
    QCOMPARE(disks->value(QStringLiteral("Title")).toString(), title);
    // The progress window must be hidden again after every command, whether it succeeded or
    // failed.
    QVERIFY(!commands(form)->progressBkForm()->isVisible());
}

void TestBackupCommands::setSetting(const QString& key, const QVariant& value)
{
    // Each call opens its own QSettings on the file. The value is written out when raw is
    // destroyed, before the application or form reads it.
    QSettings raw(m_ini, QSettings::IniFormat);
    raw.setValue("SoftWare/Orbelt/Diskarium/" + key, value);
}

QVariant TestBackupCommands::setting(const QString& key) const
{
    // Read fresh from the file, so the result reflects what the code under test has stored there.
    QSettings raw(m_ini, QSettings::IniFormat);
    return raw.value("SoftWare/Orbelt/Diskarium/" + key);
}

// --- archives ------------------------------------------------------------------------------------

void TestBackupCommands::restoreFailureKeepsCatalogue_data()
{
    // Each row names one way to spoil the archive or its file. The case builds every spoiled
    // archive, except the empty and missing ones, from a real catalogue other than the open one.
    QTest::addColumn<QString>("kind");
    QTest::newRow("truncated inside the last stream") << "truncated";
    QTest::newRow("truncated inside a header") << "truncated header";
    QTest::newRow("flipped byte in the middle of a stream") << "flipped";
    QTest::newRow("name with ..\\") << "dotdot";
    QTest::newRow("absolute name") << "absolute";
    QTest::newRow("size field larger than the data") << "size larger";
    QTest::newRow("size field smaller than the data") << "size smaller";
    QTest::newRow("database that is no catalogue") << "not a catalogue";
    QTest::newRow("bytes that are no database") << "garbage database";
    QTest::newRow("no database in the archive") << "no database";
    QTest::newRow("empty archive file") << "empty";
    QTest::newRow("archive file missing") << "missing";
}

void TestBackupCommands::restoreFailureKeepsCatalogue()
{
    QFETCH(QString, kind);
    // Different titles and seeds make any file that leaks from the archive into the current
    // catalogue visible in the comparisons below.
    populate(m_data, QStringLiteral("Текущий"), 1);
    const QString other = m_dir->path() + QStringLiteral("/other");
    populate(other, QStringLiteral("Из архива"), 7);
    const QString otherDb = other + QStringLiteral("/KVRBase.kvd");

    QByteArray archive;
    // These two rows replace the other catalogue's database before archiving, so the archive
    // itself is well formed and only its database is bad.
    if (kind == "not a catalogue" || kind == "garbage database") {
        QVERIFY(QFile::remove(otherDb));
        if (kind == "garbage database") {
            writeFile(otherDb, noise(20000, 3));
        } else {
            // A database that opens, but whose only table is not the catalogue's schema.
            Database db;
            QVERIFY(db.open(otherDb, Database::OpenMode::Create));
            QVERIFY(db.exec("CREATE TABLE Notes (Key INTEGER PRIMARY KEY, Text TEXT)"));
        }
        archive = archiveOf(other);
    } else if (kind == "no database") {
        // A single well-formed entry whose name is not the catalogue database.
        archive = archiveEntry("Images\\Image1.jpg", 3, "abc");
    } else if (kind != "empty" && kind != "missing") {
        // The remaining rows start from a valid archive and damage it.
        archive = archiveOf(other);
        const QByteArray dbStream = zlibStream(readFile(otherDb));
        // The database's stream starts right after the first header.
        if (kind == "truncated")
            archive.chop(10);
        else if (kind == "truncated header")
            archive.truncate(BackupArchive::HeaderSize + dbStream.size() + 100);
        else if (kind == "flipped")
            archive[BackupArchive::HeaderSize + dbStream.size() / 2] ^= 0x10;
        else if (kind == "dotdot")
            archive += archiveEntry("..\\escaped.txt", 5, "hello");
        else if (kind == "absolute")
            archive += archiveEntry("\\tmp\\escaped.txt", 5, "hello");
        else if (kind == "size larger")
            archive += archiveEntry("Presets\\lie.ini", 6, "hello");
        else if (kind == "size smaller")
            archive += archiveEntry("Presets\\lie.ini", 4, "hello");
    }
    // For "missing" nothing is written, so the open dialog returns a path that does not exist.
    const QString archivePath = m_dir->path() + QStringLiteral("/archive.kvb");
    if (kind != "missing")
        writeFile(archivePath, archive);

    auto app = start();
    MainForm* form = app->mainForm();
    verifyWorking(form, QStringLiteral("Текущий"));
    // A preview in temp/ written after start is part of the state that must survive the failed
    // load.
    writeFile(m_data + "/temp/preview.jpg", "preview");
    const QStringList before = dataFolderState(m_data);
    // Files next to the archive. Comparing them afterwards catches temporary files that are left
    // behind.
    const QStringList outsideBefore = fileNames(m_dir->path());

    // Yes answers the warning question, and the file name answers the open dialog that follows.
    m_messages.setNextAnswer(QMessageBox::Yes);
    m_messages.setNextFileName(archivePath);
    trigger(form, "LoadBkButton");

    // Exactly two messages appear: the question, then one error. The load must not show a second
    // error or any success text.
    QCOMPARE(m_messages.texts(), (QStringList { LoadBackupQuestion, BackupNotLoaded }));
    QCOMPARE(m_messages.shown().at(0).icon, Icon::Warning);
    QCOMPARE(m_messages.shown().at(1).icon, Icon::Error);
    QCOMPARE(m_messages.shown().at(1).caption, QStringLiteral("Ошибка!"));
    // The catalogue folder is unchanged as dataFolderState sees it, including temp/.
    QCOMPARE(dataFolderState(m_data), before);
    QCOMPARE(fileNames(m_dir->path()), outsideBefore);
    // The commands keep a reason for the failure even though the shown message is generic.
    QVERIFY(!commands(form)->lastError().isEmpty());
    verifyWorking(form, QStringLiteral("Текущий"));
}

void TestBackupCommands::backupRoundTrip()
{
    populate(m_data, QStringLiteral("Сохранённый"), 1);
    auto app = start();
    MainForm* form = app->mainForm();
    writeFile(m_data + "/temp/preview.jpg", "preview");
    const QStringList saved = dataFolderState(m_data);

    // Typed without the extension, on purpose.
    const QString archivePath = m_dir->path() + QStringLiteral("/Копия");
    m_messages.setNextFileName(archivePath);
    trigger(form, "SaveBkButton");
    QVERIFY2(m_messages.shown().isEmpty(), qPrintable(m_messages.texts().join('\n')));
    // A name typed without extension gets the archive's one.
    QVERIFY(QFileInfo(archivePath + ".kvb").isFile());
    // Only the settings file and the archive lie beside the data folder, which fileNames does not
    // list. Any temporary file from writing the archive would show up here.
    QCOMPARE(fileNames(m_dir->path()), (QStringList { "settings.ini", "Копия.kvb" }));
    // Percent ends at 100 even though the window is hidden by then.
    QCOMPARE(commands(form)->progressBkForm()->percent(), 100);
    verifyWorking(form, QStringLiteral("Сохранённый"));

    // The catalogue changes after the backup...
    form->closeDatabase();
    TestSupport::execSql(m_data + "/KVRBase.kvd", "UPDATE Диски SET Title = 'Изменённый'");
    // After the backup, one picture and one template are added and one preset is removed. The load
    // below has to undo all three.
    writeFile(m_data + "/Images/Image99.jpg", "a new picture");
    QVERIFY(QFile::remove(m_data + "/Presets/Поиск.ini"));
    writeFile(m_data + "/Templates/Новый.rtf", "{\\rtf1 new}");
    QVERIFY(form->openDatabase());
    QCOMPARE(form->dataModule()->diskQuery()->value(QStringLiteral("Title")).toString(), QStringLiteral("Изменённый"));

    // ...and loading the backup brings back exactly what was saved, and keeps temp/.
    m_messages.setNextAnswer(QMessageBox::Yes);
    // The name with the extension this time, as it now exists on disk.
    m_messages.setNextFileName(archivePath + ".kvb");
    trigger(form, "LoadBkButton");
    QCOMPARE(m_messages.texts(),
             (QStringList { LoadBackupQuestion, BackupLoaded + QDir::toNativeSeparators(archivePath + ".kvb") }));
    QCOMPARE(m_messages.shown().at(1).icon, Icon::Information);
    // The full state equals the one taken before the backup. That includes temp/preview.jpg, which
    // the archive never held, so the load leaves temp/ alone.
    QCOMPARE(dataFolderState(m_data), saved);
    verifyWorking(form, QStringLiteral("Сохранённый"));
}

void TestBackupCommands::restoreCreatesEmptyFolders()
{
    populate(m_data, QStringLiteral("Текущий"), 1);
    const QString other = m_dir->path() + QStringLiteral("/other");
    QDir().mkpath(other);
    // The other catalogue has only a database, keyed 5; no picture, preset or template folders.
    TestSupport::addDisk(TestSupport::createCatalogue(other), 5, QStringLiteral("Только база"));
    const QString archivePath = m_dir->path() + QStringLiteral("/bare.kvb");
    writeFile(archivePath, archiveOf(other));

    auto app = start();
    m_messages.setNextAnswer(QMessageBox::Yes);
    m_messages.setNextFileName(archivePath);
    trigger(app->mainForm(), "LoadBkButton");
    QCOMPARE(m_messages.shown().size(), 2);
    QCOMPARE(m_messages.shown().at(1).icon, Icon::Information);
    // After the load the four standard folders exist, empty, besides the archive's files. The
    // current catalogue's pictures, presets and templates are all gone. Sorting matches the order
    // dataFolderState returns.
    QStringList expected
        = QStringList { "Images/", "Images/Content/", "Presets/", "Templates/" } + TestSupport::dataTreeDigest(other);
    expected.sort();
    QCOMPARE(dataFolderState(m_data), expected);
    verifyWorking(app->mainForm(), QStringLiteral("Только база"));
}

void TestBackupCommands::backupLeavesOutNamesItCannotHold()
{
    populate(m_data, QStringLiteral("Сохранённый"), 1);
    // Made before the template dialog refused such names, or by hand.
    writeFile(m_data + "/Templates/♫ Музыка.rtf", "{\\rtf1 notes}");
    // Short enough for the file system, too long for the archive's 255 bytes.
    writeFile(m_data + "/Presets/" + QString(245, QLatin1Char('p')) + ".ini", "[Find]");
    auto app = start();
    MainForm* form = app->mainForm();

    const QString archivePath = m_dir->path() + QStringLiteral("/Копия.kvb");
    m_messages.setNextFileName(archivePath);
    trigger(form, "SaveBkButton");
    // One warning lists both names. The backup is still written, and the catalogue stays open and
    // working.
    QCOMPARE(
        m_messages.texts(),
        QStringList { BackupSkipped + "Presets/" + QString(245, QLatin1Char('p')) + ".ini\nTemplates/♫ Музыка.rtf" });
    QCOMPARE(m_messages.shown().first().icon, Icon::Warning);
    verifyWorking(form, QStringLiteral("Сохранённый"));

    // Everything else is in the archive.
    QTemporaryDir unpacked;
    // The archive is read back with the library's own unpacker, away from the data folder.
    QVERIFY(BackupArchive::unpackBackupArchive(archivePath, unpacked.path()).ok());
    QStringList expected = TestSupport::dataTreeDigest(m_data);
    // The negative lookahead drops exactly the two left-out files from the expected listing.
    expected = expected.filter(QRegularExpression("^(?!Templates/♫|Presets/ppp)"));
    QCOMPARE(TestSupport::dataTreeDigest(unpacked.path()), expected);
    // Guards against a vacuous comparison: at least three entries must remain and match.
    QVERIFY(expected.size() >= 3);
}

void TestBackupCommands::loadWithoutOpenCatalogueAsksNothing_data()
{
    // The same rescue is tried through a backup archive and through a folder copy.
    QTest::addColumn<bool>("archive");
    QTest::newRow("backup archive") << true;
    QTest::newRow("folder copy") << false;
}

void TestBackupCommands::loadWithoutOpenCatalogueAsksNothing()
{
    QFETCH(bool, archive);
    // A damaged catalogue: the window starts disabled, and a load is the way out.
    writeFile(m_data + "/KVRBase.kvd", noise(4096, 9));
    setSetting("WasRun", 1);
    const QString copy = m_dir->path() + QStringLiteral("/copy");
    populate(copy, QStringLiteral("Спасённый"), 2);
    const QString archivePath = m_dir->path() + QStringLiteral("/good.kvb");
    writeFile(archivePath, archiveOf(copy));

    auto app = start();
    MainForm* form = app->mainForm();
    QVERIFY(!form->dataModule()->isConnected());
    QVERIFY(!form->findChild<QTabWidget*>("GridControl")->isEnabled());
    // The messages shown at start about the broken catalogue are cleared, so the check below
    // counts only what the load shows.
    m_messages.clear();

    // Only a file name is queued, with no answer, so the load must not ask whether to replace the
    // catalogue. A single Information message confirms that.
    m_messages.setNextFileName(archive ? archivePath : copy);
    trigger(form, archive ? "LoadBkButton" : "LoadButton");
    QCOMPARE(m_messages.shown().size(), 1);
    QCOMPARE(m_messages.shown().first().icon, Icon::Information);
    verifyWorking(form, QStringLiteral("Спасённый"));
    // Row by row, the loaded database matches the copy's.
    QCOMPARE(TestSupport::catalogueRows(m_data + "/KVRBase.kvd"), TestSupport::catalogueRows(copy + "/KVRBase.kvd"));
}

// A catalogue that does not open may be damaged: backing it up would replace the last good archive.
void TestBackupCommands::catalogueThatDidNotOpenIsNeverBackedUp()
{
    writeFile(m_data + "/KVRBase.kvd", noise(4096, 9));
    setSetting("WasRun", 1);
    const QString archivePath = m_dir->path() + QStringLiteral("/auto.kvb");
    // A marker text, not a real archive. Only byte equality afterwards matters.
    const QByteArray good = "the last good archive";
    writeFile(archivePath, good);
    // Days 0 makes the automatic backup due at every close, so only the closed catalogue can stop
    // it here.
    setSetting("AutoBk/Days", 0);
    setSetting("AutoBk/File", archivePath);
    setSetting("AutoBk/Date", 45300.0);

    auto app = start();
    MainForm* form = app->mainForm();
    QVERIFY(!form->dataModule()->isConnected());
    m_messages.clear();
    // Asked to by hand (the commands are disabled, but say why all the same), it refuses before asking
    // for a file.
    commands(form)->saveBkButtonClick();
    commands(form)->saveButtonClick();
    QCOMPARE(m_messages.shown().size(), 2);
    QCOMPARE(m_messages.shown().first().icon, Icon::Error);
    QCOMPARE(m_messages.texts().first(), BackupNotSaved);
    QVERIFY(m_messages.unexpected().isEmpty());
    m_messages.clear();
    // At close the automatic one says nothing and keeps its date.
    form->close();
    QVERIFY2(m_messages.shown().isEmpty(), qPrintable(m_messages.texts().join('\n')));
    QCOMPARE(TestSupport::readFile(archivePath), good);
    QCOMPARE(setting("AutoBk/Date").toDouble(), 45300.0);
}

void TestBackupCommands::progressWindowKeepsEventsFlowing()
{
    populate(m_data, QStringLiteral("Диск"), 1);
    // An extra 700000-byte picture lengthens the backup so the bar changes several times.
    writeFile(m_data + "/Images/Content/Image50.jpg", noise(700000, 5));
    auto app = start();
    MainForm* form = app->mainForm();
    ProgressBkForm* progress = commands(form)->progressBkForm();
    auto* bar = progress->findChild<QProgressBar*>("BkProgressBar");
    QVERIFY(bar);

    QList<int> values;
    QString caption;
    bool ownerDisabled = false;
    bool timerArmed = false;
    bool timerFired = false;
    bool timerSawProgress = false;
    // On the first positive value, the caption and the owner's disabled state are recorded, and a
    // zero-delay timer is armed. The timer can only fire while the backup runs if the progress
    // window keeps the event loop turning.
    connect(bar, &QProgressBar::valueChanged, this, [&](int value) {
        if (value > 0 && !timerArmed) {
            timerArmed = true;
            caption = progress->windowTitle();
            ownerDisabled = !form->isEnabled();
            // A window that processes events while it works runs this before the backup ends.
            QTimer::singleShot(0, this, [&] {
                timerFired = true;
                timerSawProgress = progress->isVisible();
            });
        }
        values << value;
    });
    const QString archivePath = m_dir->path() + QStringLiteral("/a.kvb");
    // The path is given directly, so no dialog is involved.
    QVERIFY(commands(form)->saveBackup(archivePath));
    QVERIFY(timerFired);
    QVERIFY(timerSawProgress);
    QVERIFY(ownerDisabled);
    QCOMPARE(caption, QStringLiteral("Сохранение резервной копии..."));
    // The window stays on top and offers no close button, so the user cannot dismiss it
    // mid-backup.
    QVERIFY(progress->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    QVERIFY(!progress->windowFlags().testFlag(Qt::WindowCloseButtonHint));
    // At least three distinct steps, never going backwards, ending at 100.
    QVERIFY(values.size() >= 3);
    QCOMPARE(values.last(), 100);
    QVERIFY(std::is_sorted(values.cbegin(), values.cend()));
    // Hidden again, with the owner window re-enabled.
    QVERIFY(!progress->isVisible());
    verifyWorking(form, QStringLiteral("Диск"));
}

void TestBackupCommands::failedBackupKeepsOlderArchive_data()
{
    QTest::addColumn<bool>("automatic");
    QTest::newRow("save command") << false;
    QTest::newRow("automatic backup") << true;
}

void TestBackupCommands::failedBackupKeepsOlderArchive()
{
    QFETCH(bool, automatic);
    populate(m_data, QStringLiteral("Диск"), 1);
    // A listed file that is gone by the time the backup reaches it (the last one listed).
    const QString vanishing = m_data + "/Templates/zz.rtf";
    // 300000 bytes ensure the bar has moved before the writer reaches this file.
    writeFile(vanishing, noise(300000, 9));
    const QString folder = m_dir->path() + QStringLiteral("/backups");
    const QString archivePath = folder + QStringLiteral("/auto.kvb");
    writeFile(archivePath, "the older archive");
    // Days 0 makes the automatic run due regardless of the stored date.
    setSetting("AutoBk/Days", 0);
    setSetting("AutoBk/File", archivePath);
    setSetting("AutoBk/Date", 45000.0);

    auto app = start();
    MainForm* form = app->mainForm();
    auto* bar = commands(form)->progressBkForm()->findChild<QProgressBar*>(QStringLiteral("BkProgressBar"));
    QVERIFY(bar);
    // The lambda removes the template on the first positive progress value. It is already listed
    // by then, so the writer meets a listed file that is gone. Using bar as the context ties the
    // connection's life to the bar.
    QObject::connect(bar, &QProgressBar::valueChanged, bar, [vanishing](int value) {
        if (value > 0)
            QFile::remove(vanishing);
    });
    if (automatic) {
        // As at window close: the catalogue is closed first, and the failed run neither reopens it
        // nor moves the date.
        form->closeDatabase();
        commands(form)->runAutoBackup();
        QVERIFY(!form->dataModule()->isConnected());
        QCOMPARE(setting("AutoBk/Date").toDouble(), 45000.0);
    } else {
        // The save command asks only for a file name; no question comes first.
        m_messages.setNextFileName(archivePath);
        trigger(form, "SaveBkButton");
        verifyWorking(form, QStringLiteral("Диск"));
    }
    QCOMPARE(m_messages.texts(), QStringList { BackupNotSaved });
    QCOMPARE(m_messages.shown().first().icon, Icon::Error);
    // The details name the missing file, while the main text stays generic.
    QCOMPARE(m_messages.shown().first().details,
             QStringLiteral("Причина: файл %1 отсутствует или не является обычным файлом").arg(vanishing));
    // The older archive keeps its bytes, and no partial or temporary file remains in its folder.
    QCOMPARE(readFile(archivePath), QByteArray("the older archive"));
    QCOMPARE(fileNames(folder), QStringList { "auto.kvb" });
    QVERIFY(!commands(form)->progressBkForm()->isVisible());
    // The owner window is enabled again even after a failure.
    QVERIFY(form->isEnabled());
}

// --- folder copies -------------------------------------------------------------------------------

void TestBackupCommands::folderCopyRoundTrip_data()
{
    QTest::addColumn<bool>("withTemplates");
    QTest::newRow("templates saved") << true;
    QTest::newRow("templates not saved") << false;
}

void TestBackupCommands::folderCopyRoundTrip()
{
    QFETCH(bool, withTemplates);
    populate(m_data, QStringLiteral("Сохранённый"), 1);
    auto app = start();
    MainForm* form = app->mainForm();
    writeFile(m_data + "/temp/preview.jpg", "preview");
    const QStringList saved = dataFolderState(m_data);

    const QString target = m_dir->path() + QStringLiteral("/Копия базы");
    // The target folder exists before the save, as a folder chosen in a dialog would.
    QVERIFY(QDir().mkpath(target));
    m_messages.setNextFileName(target);
    // The answer to whether templates go with the copy.
    m_messages.setNextAnswer(withTemplates ? QMessageBox::Yes : QMessageBox::No);
    trigger(form, "SaveButton");
    // The success text is the target path followed by a slash.
    QCOMPARE(m_messages.texts(), (QStringList { SaveTemplatesQuestion, CopySaved + target + "/" }));
    QCOMPARE(m_messages.shown().at(0).icon, Icon::Question);
    QCOMPARE(m_messages.shown().at(1).icon, Icon::Information);
    QStringList expected;
    // The copy is the saved state without temp/. Without templates it also lacks every entry under
    // Templates/, the folder line included.
    for (const QString& line : saved) {
        if (!line.startsWith("temp/") && (withTemplates || !line.startsWith("Templates/")))
            expected << line;
    }
    QCOMPARE(dataFolderState(target), expected);
    verifyWorking(form, QStringLiteral("Сохранённый"));

    // The catalogue changes after the copy...
    form->closeDatabase();
    TestSupport::execSql(m_data + "/KVRBase.kvd", "UPDATE Диски SET Title = 'Изменённый'");
    writeFile(m_data + "/Images/Image99.jpg", "a new picture");
    // A new picture and a new preset after the copy. The load must remove both.
    writeFile(m_data + "/Presets/Новый.ini", "[Find]");
    QVERIFY(form->openDatabase());
    m_messages.clear();

    // ...and loading the copy brings it back; without templates in the copy there is no question.
    m_messages.setNextFileName(target);
    // The first Yes confirms replacing the catalogue. The second one keeps the current templates,
    // and is queued only when the copy holds templates and the question will come.
    m_messages.setNextAnswer(QMessageBox::Yes);
    if (withTemplates)
        m_messages.setNextAnswer(QMessageBox::Yes);
    trigger(form, "LoadButton");
    QStringList texts { LoadCopyQuestion };
    if (withTemplates)
        texts << KeepTemplatesQuestion;
    texts << CopyLoaded + target + "/";
    QCOMPARE(m_messages.texts(), texts);
    QCOMPARE(m_messages.shown().at(0).icon, Icon::Warning);
    // The data folder matches the state before the copy, temp/ included. The extra picture and
    // preset are gone.
    QCOMPARE(dataFolderState(m_data), saved);
    verifyWorking(form, QStringLiteral("Сохранённый"));
}

void TestBackupCommands::folderLoadTemplates_data()
{
    QTest::addColumn<bool>("copyHasTemplates");
    QTest::addColumn<bool>("copyHasPresets");
    // Rows give lists of name=content in file-name order. Only *.rtf files count as templates, so
    // notes.txt in either folder is never touched.
    QTest::addColumn<int>("answer"); // to the templates question; 0 when it must not be asked
    QTest::addColumn<QStringList>("templates"); // name=content after the load
    QTest::addColumn<QStringList>("presets");
    const QStringList copyPresets { "notes.txt=current", "Копия.ini=copy" };
    // Yes: the copy's A.rtf overwrites the current one, C.rtf is added and B.rtf stays.
    QTest::newRow("Да: current kept, copy's added over them")
        << true << true << int(QMessageBox::Yes)
        << QStringList { "A.rtf=copy", "B.rtf=current", "C.rtf=copy", "notes.txt=current" } << copyPresets;
    // No: every current *.rtf goes, so B.rtf is lost, and the copy's set takes its place.
    QTest::newRow("Нет: current *.rtf replaced")
        << true << true << int(QMessageBox::No) << QStringList { "A.rtf=copy", "C.rtf=copy", "notes.txt=current" }
        << copyPresets;
    // Cancel: the templates folder is left as it was, while presets are still loaded from the
    // copy.
    QTest::newRow("Отмена: templates not loaded")
        << true << true << int(QMessageBox::Cancel)
        << QStringList { "A.rtf=current", "B.rtf=current", "notes.txt=current" } << copyPresets;
    QTest::newRow("copy without templates: no question")
        << false << true << 0 << QStringList { "A.rtf=current", "B.rtf=current", "notes.txt=current" } << copyPresets;
    // Every row loses the current Текущий.ini. When the copy has no presets, only the non-ini file
    // is left.
    QTest::newRow("copy without presets: current *.ini gone")
        << false << false << 0 << QStringList { "A.rtf=current", "B.rtf=current", "notes.txt=current" }
        << QStringList { "notes.txt=current" };
}

void TestBackupCommands::folderLoadTemplates()
{
    QFETCH(bool, copyHasTemplates);
    QFETCH(bool, copyHasPresets);
    QFETCH(int, answer);
    QFETCH(QStringList, templates);
    QFETCH(QStringList, presets);

    // Built by hand rather than with populate, so each folder holds exactly the files the rows
    // expect.
    QDir().mkpath(m_data);
    TestSupport::addDisk(TestSupport::createCatalogue(m_data), 1, QStringLiteral("Текущий"));
    writeFile(m_data + "/Templates/A.rtf", "current");
    writeFile(m_data + "/Templates/B.rtf", "current");
    writeFile(m_data + "/Templates/notes.txt", "current");
    writeFile(m_data + "/Presets/Текущий.ini", "current");
    writeFile(m_data + "/Presets/notes.txt", "current");

    const QString copy = m_dir->path() + QStringLiteral("/copy");
    // The copy gets an Images folder, because a copy without one fails to load, but no
    // Images/Content. The load has to create that one.
    QDir().mkpath(copy + "/Images");
    TestSupport::addDisk(TestSupport::createCatalogue(copy), 2, QStringLiteral("Из копии"));
    if (copyHasTemplates) {
        writeFile(copy + "/Templates/A.rtf", "copy");
        writeFile(copy + "/Templates/C.rtf", "copy");
    }
    if (copyHasPresets)
        writeFile(copy + "/Presets/Копия.ini", "copy");

    auto app = start();
    m_messages.setNextFileName(copy);
    m_messages.setNextAnswer(QMessageBox::Yes);
    // Answer 0 queues nothing, so a template question that comes unexpectedly has no scripted
    // answer.
    if (answer)
        m_messages.setNextAnswer(QMessageBox::StandardButton(answer));
    trigger(app->mainForm(), "LoadButton");
    QStringList texts { LoadCopyQuestion };
    if (answer)
        texts << KeepTemplatesQuestion;
    texts << CopyLoaded + copy + "/";
    QCOMPARE(m_messages.texts(), texts);
    if (answer)
        QCOMPARE(m_messages.shown().at(1).icon, Icon::Question);

    // Reads each plain file of a folder as name=content, in fileNames' sorted order.
    const auto contents = [](const QString& folder) {
        QStringList out;
        for (const QString& name : fileNames(folder))
            out << name + "=" + QString::fromUtf8(readFile(folder + "/" + name));
        return out;
    };
    QCOMPARE(contents(m_data + "/Templates"), templates);
    QCOMPARE(contents(m_data + "/Presets"), presets);
    QVERIFY(QFileInfo(m_data + "/Images/Content").isDir());
    verifyWorking(app->mainForm(), QStringLiteral("Из копии"));
}

void TestBackupCommands::folderLoadFailureKeepsCatalogue_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("database that is no catalogue") << "not a catalogue";
    QTest::newRow("no database file") << "no database";
    QTest::newRow("no Images folder") << "no images";
    QTest::newRow("copy's templates vanish during the load") << "templates vanish";
}

void TestBackupCommands::folderLoadFailureKeepsCatalogue()
{
    QFETCH(QString, kind);
    populate(m_data, QStringLiteral("Текущий"), 1);
    const QString copy = m_dir->path() + QStringLiteral("/copy");
    populate(copy, QStringLiteral("Из копии"), 4);
    // Three rows spoil the copy before the load. The fourth spoils it while the load runs.
    if (kind == "not a catalogue") {
        QVERIFY(QFile::remove(copy + "/KVRBase.kvd"));
        Database db;
        QVERIFY(db.open(copy + "/KVRBase.kvd", Database::OpenMode::Create));
        QVERIFY(db.exec("CREATE TABLE Notes (Key INTEGER PRIMARY KEY, Text TEXT)"));
    } else if (kind == "no database") {
        QVERIFY(QFile::remove(copy + "/KVRBase.kvd"));
    } else if (kind == "no images") {
        QVERIFY(QDir(copy + "/Images").removeRecursively());
    }

    auto app = start();
    MainForm* form = app->mainForm();
    writeFile(m_data + "/temp/preview.jpg", "preview");
    const QStringList before = dataFolderState(m_data);
    m_messages.setNextFileName(copy);
    m_messages.setNextAnswer(QMessageBox::Yes);
    // Every row expects both questions to be asked, so each failure is found only after the user
    // has agreed to everything.
    m_messages.setNextAnswer(QMessageBox::No); // replace the templates: the most that could be lost
    if (kind == "templates vanish") {
        // As when the medium holding the copy goes away halfway: the catalogue file is copied by then.
        connect(commands(form)->progressBkForm()->findChild<QProgressBar*>("BkProgressBar"),
                &QProgressBar::valueChanged, this, [&](int value) {
                    if (value > 0)
                        QDir(copy + "/Templates").removeRecursively();
                });
    }
    trigger(form, "LoadButton");
    // The failure text is the folder path, its slash and the format hint.
    QCOMPARE(m_messages.texts(),
             (QStringList { LoadCopyQuestion, KeepTemplatesQuestion, CopyNotLoaded + copy + "/" + CopyNotLoadedHint }));
    QCOMPARE(m_messages.shown().at(2).icon, Icon::Error);
    // The catalogue folder, temp/ included, is left exactly as before.
    QCOMPARE(dataFolderState(m_data), before);
    verifyWorking(form, QStringLiteral("Текущий"));
}

void TestBackupCommands::folderSaveFailureLeavesTarget()
{
    populate(m_data, QStringLiteral("Диск"), 1);
    const QString target = m_dir->path() + QStringLiteral("/copy");
    // An older copy is already present in the target folder.
    writeFile(target + "/KVRBase.kvd", "an older copy");
    // A plain file sits where the copy needs a folder, so the save cannot create Images/Content.
    writeFile(target + "/Images/Content", "a file where a folder of the copy goes");
    // folderState of the target is compared afterwards, so the older database must survive the
    // failed save untouched.
    const QStringList before = TestSupport::folderState(target);
    auto app = start();
    m_messages.setNextFileName(target);
    m_messages.setNextAnswer(QMessageBox::Yes);
    trigger(app->mainForm(), "SaveButton");
    QCOMPARE(m_messages.texts(), (QStringList { SaveTemplatesQuestion, CopyNotSaved + target + "/" }));
    QCOMPARE(m_messages.shown().at(1).icon, Icon::Error);
    // The details give the cleaned path of the blocking file.
    QCOMPARE(
        m_messages.shown().at(1).details,
        QStringLiteral("Причина: %1 существует и не является папкой").arg(QDir::cleanPath(target + "/Images/Content")));
    QCOMPARE(TestSupport::folderState(target), before);
    verifyWorking(app->mainForm(), QStringLiteral("Диск"));
}

// --- automatic backup ----------------------------------------------------------------------------

void TestBackupCommands::autoBackupAtClose_data()
{
    QTest::addColumn<QVariant>("days");
    // The stored day of the last backup. The clock's day is 45366, and 0 is what the settings
    // window stores on OK.
    QTest::addColumn<double>("date");
    QTest::addColumn<bool>("written");
    const double today = 45366; // 15 March 2024, the test clock's day
    // Worked number: 45366 minus 6 leaves a six-day gap, less than the 7 asked, so nothing is
    // written. The next row's seven-day gap is written.
    QTest::newRow("weekly, six days ago") << QVariant(7) << today - 6 << false;
    QTest::newRow("weekly, seven days ago") << QVariant(7) << today - 7 << true;
    // A date of 0 after the settings were saved makes the first close back up.
    QTest::newRow("weekly, right after the settings were saved") << QVariant(7) << 0.0 << true;
    // Days 0 backs up at every close, even on the same day. Days 1 on the same day does not.
    QTest::newRow("every close, backed up today") << QVariant(0) << today << true;
    QTest::newRow("daily, backed up today") << QVariant(1) << today << false;
    // Off, and a missing Days key, both mean no automatic backup whatever the date.
    QTest::newRow("off") << QVariant(-1) << 0.0 << false;
    QTest::newRow("never set") << QVariant() << 0.0 << false;
}

void TestBackupCommands::autoBackupAtClose()
{
    QFETCH(QVariant, days);
    QFETCH(double, date);
    QFETCH(bool, written);
    populate(m_data, QStringLiteral("Диск"), 1);
    const QString archivePath = m_dir->path() + QStringLiteral("/auto.kvb");
    if (days.isValid())
        setSetting("AutoBk/Days", days);
    setSetting("AutoBk/File", archivePath);
    setSetting("AutoBk/Date", date);

    auto app = start();
    MainForm* form = app->mainForm();
    // Taken before closing, so the archive can be compared with the data as it was.
    const QStringList dataFiles = TestSupport::dataTreeDigest(m_data);
    // As the window's close does it: the catalogue is closed first.
    form->closeDatabase();
    commands(form)->runAutoBackup();

    QVERIFY2(m_messages.shown().isEmpty(), qPrintable(m_messages.texts().join('\n')));
    QCOMPARE(QFileInfo::exists(archivePath), written);
    // On success the date becomes the clock's day. Otherwise it stays as stored.
    QCOMPARE(setting("AutoBk/Date").toDouble(), written ? 45366.0 : date);
    // The run does not reopen the catalogue it found closed.
    QVERIFY(!form->dataModule()->isConnected());
    if (written) {
        QTemporaryDir unpacked;
        QVERIFY(BackupArchive::unpackBackupArchive(archivePath, unpacked.path()).ok());
        QCOMPARE(TestSupport::dataTreeDigest(unpacked.path()), dataFiles);
    }
}

void TestBackupCommands::failedAutoBackupKeepsDate()
{
    populate(m_data, QStringLiteral("Диск"), 1);
    setSetting("AutoBk/Days", 7);
    // The folder does not exist. The backup is due, 66 days past a 7-day period, but cannot be
    // written.
    setSetting("AutoBk/File", m_dir->path() + QStringLiteral("/gone/auto.kvb"));
    setSetting("AutoBk/Date", 45300.0);
    auto app = start();
    app->mainForm()->closeDatabase();
    commands(app->mainForm())->runAutoBackup();
    QCOMPARE(m_messages.texts(), QStringList { BackupNotSaved });
    QCOMPARE(setting("AutoBk/Date").toDouble(), 45300.0);
    // The failed run leaves no folder behind.
    QVERIFY(!QFileInfo::exists(m_dir->path() + QStringLiteral("/gone")));
}

void TestBackupCommands::autoBackUpFormShowsSettings_data()
{
    // Rows map a stored Days value to the radio button checked, the combo index and the spin
    // value.
    QTest::addColumn<QVariant>("days");
    QTest::addColumn<QString>("checked");
    QTest::addColumn<int>("period");
    QTest::addColumn<int>("spin");
    // Missing or -1 checks the No button. Days 0, 1, 7 and 30 pick combo entries 0 to 3. Any other
    // count checks the Days button with that count in the spin box.
    QTest::newRow("never set") << QVariant() << "NoRadioButton" << 0 << 1;
    QTest::newRow("off") << QVariant(-1) << "NoRadioButton" << 0 << 1;
    QTest::newRow("every close") << QVariant(0) << "PeriodRadioButton" << 0 << 1;
    QTest::newRow("daily") << QVariant(1) << "PeriodRadioButton" << 1 << 1;
    QTest::newRow("weekly") << QVariant(7) << "PeriodRadioButton" << 2 << 1;
    QTest::newRow("monthly") << QVariant(30) << "PeriodRadioButton" << 3 << 1;
    QTest::newRow("every 12 days") << QVariant(12) << "DaysRadioButton" << 0 << 12;
    QTest::newRow("every 1000 days") << QVariant(1000) << "DaysRadioButton" << 0 << 1000;
}

void TestBackupCommands::autoBackUpFormShowsSettings()
{
    QFETCH(QVariant, days);
    QFETCH(QString, checked);
    QFETCH(int, period);
    QFETCH(int, spin);
    if (days.isValid())
        setSetting("AutoBk/Days", days);
    setSetting("AutoBk/File", "/home/user/Копии/auto.kvb");
    AppSettings settings(m_ini);
    AutoBackUpForm form(&settings);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QCOMPARE(form.windowTitle(), QStringLiteral("Настройки автоматического сохранения"));
    for (const char* radio : { "NoRadioButton", "PeriodRadioButton", "DaysRadioButton" })
        QCOMPARE(form.findChild<QRadioButton*>(radio)->isChecked(), checked == QLatin1String(radio));
    auto* combo = form.findChild<QComboBox*>("PeriodComboBox");
    auto* spinEdit = form.findChild<QSpinBox*>("DaysSpinEdit");
    auto* file = form.findChild<QLineEdit*>("FileButtonEdit");
    QCOMPARE(combo->currentIndex(), period);
    QCOMPARE(spinEdit->value(), spin);
    QCOMPARE(file->text(), QStringLiteral("/home/user/Копии/auto.kvb"));
    // Only the control of the checked option is enabled, and the file field is disabled only when
    // automatic backup is off.
    QCOMPARE(combo->isEnabled(), checked == "PeriodRadioButton");
    QCOMPARE(spinEdit->isEnabled(), checked == "DaysRadioButton");
    QCOMPARE(file->isEnabled(), checked != "NoRadioButton");
    // Filling the form from the settings does not count as a change.
    QVERIFY(!form.isChanged());
}

void TestBackupCommands::autoBackUpFormOk_data()
{
    QTest::addColumn<QString>("action");
    // Rows script an edit and tell whether OK accepts it. When accepted, they give the Days value
    // that must be stored.
    QTest::addColumn<QString>("file"); // typed into FileButtonEdit; "<dir>" stands for an existing folder
    QTest::addColumn<bool>("closes");
    QTest::addColumn<QVariant>("days"); // written; invalid when nothing may be written
    // "<dir>" is replaced by the temporary folder, which exists.
    const QString existing = QStringLiteral("<dir>/auto.kvb");
    QTest::newRow("unchanged: nothing written") << "none" << QString() << true << QVariant();
    QTest::newRow("off with an empty file") << "off"
                                            << "" << true << QVariant(-1);
    QTest::newRow("weekly") << "weekly" << existing << true << QVariant(7);
    QTest::newRow("every close") << "every close" << existing << true << QVariant(0);
    QTest::newRow("every 12 days") << "12 days" << existing << true << QVariant(12);
    // A missing folder, an empty or relative path, and a path that is itself a folder all keep the
    // window open with an error.
    QTest::newRow("folder missing") << "weekly"
                                    << "<dir>/missing/auto.kvb" << false << QVariant();
    QTest::newRow("empty file") << "weekly"
                                << "" << false << QVariant();
    QTest::newRow("relative file") << "weekly"
                                   << "auto.kvb" << false << QVariant();
    QTest::newRow("a folder, not a file") << "weekly"
                                          << "<dir>" << false << QVariant();
}

void TestBackupCommands::autoBackUpFormOk()
{
    QFETCH(QString, action);
    QFETCH(QString, file);
    QFETCH(bool, closes);
    QFETCH(QVariant, days);
    // The placeholder becomes the real temporary folder before typing.
    file.replace("<dir>", m_dir->path());
    // Saved earlier: monthly to an old file, last backup on a known day.
    setSetting("AutoBk/Days", 30);
    setSetting("AutoBk/File", "/old/auto.kvb");
    setSetting("AutoBk/Date", 45000.0);
    const QFileInfo iniBefore(m_ini);
    const QByteArray settingsBefore = readFile(m_ini);

    AppSettings settings(m_ini);
    AutoBackUpForm form(&settings);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    auto* combo = form.findChild<QComboBox*>("PeriodComboBox");
    auto* edit = form.findChild<QLineEdit*>("FileButtonEdit");
    // The file field is cleared with select-all and Delete, then typed into as a user would.
    if (action != "none") {
        edit->setFocus();
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Delete);
        QTest::keyClicks(edit, file);
    }
    if (action == "off") {
        QTest::mouseClick(form.findChild<QRadioButton*>("NoRadioButton"), Qt::LeftButton);
    } else if (action == "weekly" || action == "every close") {
        // The stored Days of 30 selects entry 3. Home moves to entry 0, every close, and two Downs
        // reach entry 2, weekly.
        combo->setFocus();
        QTest::keyClick(combo, Qt::Key_Home);
        if (action == "weekly") {
            QTest::keyClick(combo, Qt::Key_Down);
            QTest::keyClick(combo, Qt::Key_Down);
        }
    } else if (action == "12 days") {
        QTest::mouseClick(form.findChild<QRadioButton*>("DaysRadioButton"), Qt::LeftButton);
        auto* spin = form.findChild<QSpinBox*>("DaysSpinEdit");
        spin->setFocus();
        // Ctrl+A selects the spin box's text, so typing replaces it.
        QTest::keyClick(spin, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(spin, "12");
    }
    QTest::mouseClick(form.findChild<QPushButton*>("OkButton"), Qt::LeftButton);

    // A rejected OK leaves the window open with one error.
    QCOMPARE(form.isVisible(), !closes);
    if (closes) {
        QVERIFY(m_messages.shown().isEmpty());
        QCOMPARE(form.result(), int(QDialog::Accepted));
    } else {
        QCOMPARE(m_messages.texts(), QStringList { BadPath });
        QCOMPARE(m_messages.shown().first().icon, Icon::Error);
    }
    // Accepted edits store Days and the file, and reset the date to 0, which makes the next close
    // back up.
    if (days.isValid()) {
        QCOMPARE(setting("AutoBk/Days"), days);
        QCOMPARE(setting("AutoBk/File").toString(), file);
        QCOMPARE(setting("AutoBk/Date").toDouble(), 0.0);
    } else {
        // Otherwise the ini is byte for byte as before, so a rejected or empty OK writes nothing
        // at all.
        QCOMPARE(readFile(m_ini), settingsBefore);
    }
}

void TestBackupCommands::daysSpinEditTyping_data()
{
    QTest::addColumn<int>("start");
    // Keys are typed after the cursor is moved to the end of the text.
    QTest::addColumn<QString>("keys"); // typed at the end of the text; "<" is a backspace
    QTest::addColumn<int>("expected");
    // Worked number: 10 becomes 100 with the first 0, which is still allowed, and 1000 with the
    // second.
    QTest::newRow("digits while at most 100") << 10 << "00" << 1000;
    // Once the value is above 100, a further digit is refused.
    QTest::newRow("no digit once above 100") << 150 << "5" << 150;
    QTest::newRow("no digit past 1000") << 100 << "00" << 1000;
    QTest::newRow("letters never") << 12 << "x" << 12;
    QTest::newRow("backspace below 100") << 45 << "<" << 4;
    // Backspace works at any value: 150 becomes 15.
    QTest::newRow("backspace above 100 still mends the value") << 150 << "<" << 15;
}

void TestBackupCommands::daysSpinEditTyping()
{
    QFETCH(int, start);
    QFETCH(QString, keys);
    QFETCH(int, expected);
    setSetting("AutoBk/Days", start);
    AppSettings settings(m_ini);
    AutoBackUpForm form(&settings);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    auto* spin = form.findChild<QSpinBox*>("DaysSpinEdit");
    QCOMPARE(spin->value(), start);
    spin->setFocus();
    QTest::keyClick(spin, Qt::Key_End);
    for (const QChar key : keys) {
        if (key == QLatin1Char('<'))
            QTest::keyClick(spin, Qt::Key_Backspace);
        else
            QTest::keyClicks(spin, QString(key));
    }
    QCOMPARE(spin->value(), expected);
    // The spin buttons (and arrow keys) still reach the top of the range.
    spin->setValue(999);
    QTest::keyClick(spin, Qt::Key_Up);
    QCOMPARE(spin->value(), 1000);
}

void TestBackupCommands::fileButtonPicksArchive_data()
{
    // Rows give what the save dialog returns and what the field must then show.
    QTest::addColumn<QString>("picked"); // what the save dialog returns; empty when cancelled
    QTest::addColumn<QString>("shown");
    QTest::newRow("with extension") << "/backups/auto.kvb"
                                    << "/backups/auto.kvb";
    // A picked name without the extension gets the archive's extension added.
    QTest::newRow("without extension") << "/backups/auto"
                                       << "/backups/auto.kvb";
    // Cancelling leaves the old path in place.
    QTest::newRow("cancelled") << ""
                               << "/old/auto.kvb";
}

void TestBackupCommands::fileButtonPicksArchive()
{
    QFETCH(QString, picked);
    QFETCH(QString, shown);
    setSetting("AutoBk/Days", 7);
    setSetting("AutoBk/File", "/old/auto.kvb");
    AppSettings settings(m_ini);
    AutoBackUpForm form(&settings);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    // The scripted file name is what the save dialog returns when the browse button opens it.
    m_messages.setNextFileName(picked);
    // The browse button is an action attached to the file field.
    auto* browse = form.findChild<QAction*>("FileButtonEditButton");
    QVERIFY(browse && browse->isEnabled());
    browse->trigger();
    QCOMPARE(form.findChild<QLineEdit*>("FileButtonEdit")->text(), shown);
    // The form counts as changed only when a file was actually picked.
    QCOMPARE(form.isChanged(), !picked.isEmpty());
}

void TestBackupCommands::autoBkButtonShowsSettingsWindow()
{
    populate(m_data, QStringLiteral("Диск"), 1);
    setSetting("AutoBk/Days", 7);
    auto app = start();
    QString seen;
    bool periodShown = false;
    // Queued before the action fires. The settings window runs modally, so this timer fires inside
    // its event loop, records its name and option, and clicks Cancel. With no modal window, seen
    // stays empty and the check below fails.
    QTimer::singleShot(0, this, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal)
            return;
        seen = modal->objectName();
        periodShown = modal->findChild<QRadioButton*>("PeriodRadioButton")->isChecked();
        QTest::mouseClick(modal->findChild<QPushButton*>("CancelButton"), Qt::LeftButton);
    });
    trigger(app->mainForm(), "AutoBkButton");
    QCOMPARE(seen, QStringLiteral("AutoBackUpForm"));
    QVERIFY(periodShown);
    // Cancel leaves the stored Days as they were.
    QCOMPARE(setting("AutoBk/Days").toInt(), 7);
}

// Generates main, which creates the application object and runs every slot above in order.
QTEST_MAIN(TestBackupCommands)
#include "TestBackupCommands.moc"
