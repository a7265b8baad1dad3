// The disk editor driven through its controls: what stays in the catalogue and in the picture folders
// after OK, Cancel and the close box, the checks before closing, and the pictures of disks and items.

#include "BaseDataModule.h"
#include "Clock.h"
#include "DataGrid.h"
#include "Dataset.h"
#include "CatalogueModel.h"
#include "EditForm.h"
#include "HelpForm.h"
#include "InfoPanel.h"
#include "PictureCommands.h"
#include "GuiTestSupport.h"
#include "RtfReader.h"
#include "TestSupport.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFile>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSpinBox>
#include <QTabBar>
#include <QTextEdit>
#include <QTimer>
#include <QTextBrowser>
#include <QToolButton>
#include <QUrl>

#include <functional>
#include <unistd.h>

class TestEditForm : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void discardedNewDiskLeavesNothing_data();
    void discardedNewDiskLeavesNothing();
    void confirmedNewDiskIsSelected();
    void validationMessage_data();
    void validationMessage();
    void existingDiskWithoutContentIsNeverDeleted();
    void blankItemIsNoContentAndIsFilled();
    void storedValuesTheChecksRefuseDoNotTrap_data();
    void storedValuesTheChecksRefuseDoNotTrap();
    void duplicateNumbersOfOlderCatalogues();
    void titleDefaultsToFirstContent_data();
    void titleDefaultsToFirstContent();
    void categoryColumns_data();
    void categoryColumns();
    void movieButtonsFollowFilmCategory();
    void mediaTypeTypedIn_data();
    void mediaTypeTypedIn();
    void inStockBoxRecordsReturn();
    void tabOrderFollowsTheLayout();
    void f1OpensTheEditorsHelp();
    void calendarTodayAndClear();
    void lendingRecordedOnClose_data();
    void lendingRecordedOnClose();
    void failedReturnIsReported();
    void textIsCutToColumnSize();
    void commentsAreStoredAsRtf();
    void contentListCommands();
    void pictureFileNamesByKey_data();
    void pictureFileNamesByKey();
    void badPictureFiles_data();
    void badPictureFiles();
    void largeOrUnreadablePicture_data();
    void largeOrUnreadablePicture();
    void deletePictureAsks_data();
    void deletePictureAsks();
    void picturesWhileEditorHidden_data();
    void picturesWhileEditorHidden();
    void staleDiskPictureOfNewKeyIsDropped();
    void driveMenu_data();
    void driveMenu();
    void noOpticalDrive();
    void clearBeforeScan_data();
    void clearBeforeScan();
    void folderScanAddsRootEntriesOnly();
    void driveWithoutMedium_data();
    void driveWithoutMedium();
    void discInsertedWhileEditorIsUp();

private:
    void startProgram();
    qint64 openNewDisk();
    void openExistingDisk(qint64 key);
    void addContent(const QString& text);
    void checkCategory(int index);
    void clickOk();
    QString jpegFile(const QString& name, const QColor& colour);
    QString pictureDigest() const;
    QString fakeMachine(const QList<QPair<QByteArray, QByteArray>>& drives, const QByteArray& mounts);
    QStringList contentsOf(qint64 disk) const;
    QStringList driveCaptions() const;
    int count(const QString& sql, const QVariantList& values = {}) const
    {
        return TestSupport::querySql(m_file, sql, values).toInt();
    }
    template <typename T> T* control(const QString& name) const
    {
        T* found = m_editor->findChild<T*>(name);
        if (!found)
            qWarning("no control %s", qPrintable(name));
        return found;
    }

    ProgramFixture* m_fixture = nullptr;
    std::unique_ptr<Application> m_app;
    std::unique_ptr<EditForm> m_editor;
    MainForm* m_form = nullptr;
    BaseDataModule* m_data = nullptr;
    QString m_file;
    QTemporaryDir* m_files = nullptr;
    QTemporaryDir m_scans;
    QString m_largeScan;
    FixedClock m_clock { QDateTime(QDate(2024, 6, 15), QTime(12, 0)) };
    qint64 m_film = 0, m_music = 0, m_filmItem = 0, m_ivan = 0, m_anna = 0;
};

// Larger than Qt's default decoding limit of 128 MB at 32 bits a pixel: a 58-megapixel scan.
static const QSize LargeScan(9000, 6500);

void TestEditForm::initTestCase()
{
    QVERIFY(qint64(LargeScan.width()) * LargeScan.height() * 4 > 128LL * 1024 * 1024);
    m_largeScan = m_scans.path() + "/scan.jpg";
    TestSupport::writeFile(m_largeScan, TestSupport::jpegPicture(LargeScan, QColor(20, 20, 200)));
}

void TestEditForm::init()
{
    Clock::setInstance(&m_clock);
    m_fixture = new ProgramFixture;
    m_fixture->markWasRun();
    m_files = new QTemporaryDir;
    m_file = TestSupport::createCatalogue(m_fixture->dataFolder());
    TestSupport::addRow(m_file, "Категории", { { "Category", "Музыка" } });
    TestSupport::addRow(m_file, "Категории", { { "Category", "Фильмы" }, { "Movie", 1 } });
    m_ivan = TestSupport::addRow(m_file, "Люди", { { "Name", "Иван" } });
    m_anna = TestSupport::addRow(m_file, "Люди", { { "Name", "Анна" } });
    m_music = TestSupport::addDisk(m_file, 1, "Концерт", { { "Cat0", 1 }, { "DiskType", 1 } });
    TestSupport::addContent(m_file, m_music, "Концерт 1999");
    m_film = TestSupport::addDisk(m_file, 2, "Кино", { { "Cat1", 1 }, { "DiskType", 3 } });
    m_filmItem = TestSupport::addContent(m_file, m_film, "Сталкер");
    QDir().mkpath(m_fixture->dataFolder() + "/Images/Content");
}

void TestEditForm::cleanup()
{
    QVERIFY2(m_fixture->messages.unexpected().isEmpty(), qPrintable(m_fixture->messages.unexpected().join('\n')));
    m_editor.reset();
    m_app.reset();
    delete m_fixture;
    m_fixture = nullptr;
    delete m_files;
    m_files = nullptr;
    Clock::setInstance(nullptr);
}

void TestEditForm::startProgram()
{
    m_app = m_fixture->start();
    m_form = m_app->mainForm();
    m_data = m_app->dataModule();
    QVERIFY(m_data->isConnected());
    m_editor = makeEditor(m_app.get());
}

qint64 TestEditForm::openNewDisk()
{
    return openEditorOnNewDisk(m_editor.get(), m_data);
}

void TestEditForm::openExistingDisk(qint64 key)
{
    openEditorOnDisk(m_editor.get(), m_data, key);
}

void TestEditForm::addContent(const QString& text)
{
    auto* conEdit = control<QLineEdit>("ConEdit");
    typeText(conEdit, text);
    QTest::keyClick(conEdit, Qt::Key_Return);
}

void TestEditForm::checkCategory(int index)
{
    auto* box = control<QGroupBox>("CatCheckGroup")->findChild<QCheckBox*>(QStringLiteral("CatCheckItem%1").arg(index));
    QVERIFY(box);
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(4, box->height() / 2));
    QVERIFY(box->isChecked());
}

void TestEditForm::clickOk()
{
    QTest::mouseClick(control<QPushButton>("OkButton"), Qt::LeftButton);
}

QString TestEditForm::jpegFile(const QString& name, const QColor& colour)
{
    QImage image(48, 32, QImage::Format_RGB32);
    image.fill(colour);
    const QString path = m_files->path() + "/" + name;
    if (!image.save(path, "JPG"))
        qWarning("cannot write %s", qPrintable(path));
    return path;
}

// A machine of optical drives (name, "vendor|model") and its mounts table; the editor reads it.
QString TestEditForm::fakeMachine(const QList<QPair<QByteArray, QByteArray>>& drives, const QByteArray& mounts)
{
    const QString sys = m_files->path() + "/sys/block";
    TestSupport::writeFile(sys + "/sda/device/type", "0\n");
    for (const auto& [name, model] : drives) {
        const QString device = sys + "/" + QString::fromLatin1(name) + "/device/";
        TestSupport::writeFile(device + "type", "5\n");
        TestSupport::writeFile(device + "vendor", model.split('|').value(0).leftJustified(8, ' ') + "\n");
        TestSupport::writeFile(device + "model", model.split('|').value(1).leftJustified(16, ' ') + "\n");
    }
    TestSupport::writeFile(m_files->path() + "/mounts", "/dev/sda1 / ext4 rw 0 0\n" + mounts);
    m_editor->setDriveSources({ sys, m_files->path() + "/mounts" });
    return sys;
}

QStringList TestEditForm::contentsOf(qint64 disk) const
{
    return TestSupport::querySql(m_file,
                                 "SELECT group_concat(Content, '|') FROM (SELECT Content FROM Содержимое "
                                 "WHERE LinkKey = ? ORDER BY Key)",
                                 { disk })
        .toString()
        .split('|', Qt::SkipEmptyParts);
}

QStringList TestEditForm::driveCaptions() const
{
    QStringList captions;
    for (const QAction* item : control<QMenu>("DrivesPopupMenu")->actions()) {
        if (item->isSeparator())
            captions << "-";
        else
            captions << item->objectName() + "=" + item->text() + (item->isChecked() ? " *" : "");
    }
    return captions;
}

QString TestEditForm::pictureDigest() const
{
    return TestSupport::treeDigest(m_fixture->dataFolder() + "/Images").join('\n');
}

// --- closing a new disk ----------------------------------------------------------------------------

void TestEditForm::discardedNewDiskLeavesNothing_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("Отмена") << "cancel";
    QTest::newRow("close box") << "close";
    QTest::newRow("Escape") << "escape";
}

void TestEditForm::discardedNewDiskLeavesNothing()
{
    QFETCH(QString, how);
    startProgram();
    const QString picturesBefore = pictureDigest();
    const int disksBefore = count("SELECT COUNT(*) FROM Диски");
    const qint64 key = openNewDisk();
    m_editor->setMovieWizard([this](bool, std::function<void(bool)> closed) {
        m_data->movieTable()->setValue("Title", "Stalker");
        closed(false);
    });
    checkCategory(1);
    addContent("Солярис");
    addContent("Зеркало");
    QCOMPARE(count("SELECT COUNT(*) FROM Содержимое WHERE LinkKey = ?", { key }), 2);
    // A movie row, a content picture and a disk picture, all written at once.
    QTest::mouseClick(control<QPushButton>("MovieWizardBitBtn"), Qt::LeftButton);
    QCOMPARE(count("SELECT COUNT(*) FROM Кино"), 1);
    m_fixture->messages.setNextFileName(jpegFile("item.jpg", Qt::blue));
    QTest::mouseClick(control<QToolButton>("LoadImageButton"), Qt::LeftButton);
    control<QTabBar>("ImageTabControl")->setCurrentIndex(0);
    m_fixture->messages.setNextFileName(jpegFile("disk.jpg", Qt::red));
    QTest::mouseClick(control<QToolButton>("LoadImageButton"), Qt::LeftButton);
    QVERIFY(QFileInfo::exists(m_fixture->dataFolder() + QStringLiteral("/Images/Image%1.jpg").arg(key)));
    // A lend returned in the editor leaves a history row of this disk.
    QTest::mouseClick(control<QCheckBox>("HomeCheckBox"), Qt::LeftButton);
    control<QComboBox>("PeopleLookupCombobox")->setCurrentIndex(0);
    QTest::mouseClick(control<QCheckBox>("HomeCheckBox"), Qt::LeftButton);
    QCOMPARE(count("SELECT COUNT(*) FROM История WHERE DiskKey = ?", { key }), 1);

    if (how == "cancel")
        QTest::mouseClick(control<QPushButton>("CancelButton"), Qt::LeftButton);
    else if (how == "close")
        m_editor->close();
    else
        QTest::keyClick(m_editor.get(), Qt::Key_Escape);

    QTRY_VERIFY(!m_editor->isVisible());
    QVERIFY2(m_fixture->messages.texts().isEmpty(), qPrintable(m_fixture->messages.texts().join('|')));
    QCOMPARE(count("SELECT COUNT(*) FROM Диски"), disksBefore);
    QCOMPARE(count("SELECT COUNT(*) FROM Диски WHERE Key = ?", { key }), 0);
    QCOMPARE(count("SELECT COUNT(*) FROM Содержимое WHERE LinkKey = ?", { key }), 0);
    QCOMPARE(count("SELECT COUNT(*) FROM Кино"), 0);
    QCOMPARE(count("SELECT COUNT(*) FROM История WHERE DiskKey = ?", { key }), 0);
    QCOMPARE(pictureDigest(), picturesBefore);
    // The contents follow the disk list again.
    QCOMPARE(m_data->conTable()->master(), m_data->diskQuery());
    QCOMPARE(m_data->diskQuery()->findRow("Key", key), -1);
}

void TestEditForm::confirmedNewDiskIsSelected()
{
    startProgram();
    const qint64 key = openNewDisk();
    QCOMPARE(control<QSpinBox>("NumSpinEdit")->value(), 3);
    QVERIFY(control<QPushButton>("CancelButton")->isEnabled());
    checkCategory(0);
    addContent("Альбом");
    clickOk();
    QTRY_VERIFY(!m_editor->isVisible());
    QCOMPARE(count("SELECT Number FROM Диски WHERE Key = ?", { key }), 3);
    QCOMPARE(count("SELECT Cat0 FROM Диски WHERE Key = ?", { key }), 1);
    QCOMPARE(count("SELECT Cat1 FROM Диски WHERE Key = ?", { key }), 0);
    QCOMPARE(m_data->conTable()->master(), m_data->diskQuery());
    QCOMPARE(m_data->diskQuery()->value("Key").toLongLong(), key);
    QCOMPARE(m_data->conQuery()->value("LinkKey").toLongLong(), key);
    QCOMPARE(m_form->relocateKey(), int(key));
    QCOMPARE(m_data->conTable()->rowCount(), 1);
}

// --- checks before closing -------------------------------------------------------------------------

void TestEditForm::validationMessage_data()
{
    QTest::addColumn<int>("number");
    QTest::addColumn<bool>("lent");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("category");
    QTest::addColumn<QString>("message");
    const QString head = QStringLiteral("Обнаружены следующие ошибки: \n");
    QTest::newRow("nothing filled in") << -1 << false << "" << false
                                       << head
            + "- У диска должно быть содержимое.\n- Диск должен принадлежать по крайней мере одной категории.\n";
    QTest::newRow("number 0") << 0 << false << "Альбом" << true << head + "- Неверный номер диска.\n";
    QTest::newRow("number of another disk")
        << 1 << false << "Альбом" << true << head + "- Диск с таким номером уже есть в базе.\n";
    QTest::newRow("number 999999") << 999999 << false << "Альбом" << true << QString();
    QTest::newRow("lent to nobody") << -1 << true << "Альбом" << true << head + "- Выберите кому отдан диск.\n";
    QTest::newRow("typed but not added counts") << -1 << false << "Альбом" << true << QString();
    QTest::newRow("all four") << 0 << true << "" << false
                              << head
            + "- Неверный номер диска.\n- Выберите кому отдан диск.\n- У диска должно быть содержимое.\n"
              "- Диск должен принадлежать по крайней мере одной категории.\n";
}

void TestEditForm::validationMessage()
{
    QFETCH(int, number);
    QFETCH(bool, lent);
    QFETCH(QString, typed);
    QFETCH(bool, category);
    QFETCH(QString, message);
    startProgram();
    const qint64 key = openNewDisk();
    if (number >= 0) {
        auto* spin = control<QSpinBox>("NumSpinEdit");
        spin->selectAll();
        typeText(spin, QString::number(number));
        QCOMPARE(spin->value(), number);
    }
    if (lent)
        QTest::mouseClick(control<QCheckBox>("HomeCheckBox"), Qt::LeftButton);
    if (category)
        checkCategory(0);
    typeText(control<QLineEdit>("ConEdit"), typed);
    clickOk();
    if (message.isEmpty()) {
        QTRY_VERIFY(!m_editor->isVisible());
        QVERIFY2(m_fixture->messages.texts().isEmpty(), qPrintable(m_fixture->messages.texts().join('|')));
        QCOMPARE(count("SELECT COUNT(*) FROM Содержимое WHERE LinkKey = ? AND Content = ?", { key, typed }), 1);
        return;
    }
    QCOMPARE(m_fixture->messages.texts(), QStringList { message });
    QCOMPARE(m_fixture->messages.shown().first().icon, MessageService::Icon::Warning);
    QCOMPARE(m_fixture->messages.shown().first().caption, QStringLiteral("Внимание!"));
    QVERIFY(m_editor->isVisible());
    // A failed check keeps the disk new: closing it now discards it.
    QVERIFY(m_editor->discardOnClose());
    m_editor->close();
    QTRY_VERIFY(!m_editor->isVisible());
    QCOMPARE(count("SELECT COUNT(*) FROM Диски WHERE Key = ?", { key }), 0);
}

void TestEditForm::existingDiskWithoutContentIsNeverDeleted()
{
    const qint64 empty = TestSupport::addDisk(m_file, 7, "Пустой", { { "Cat0", 1 } });
    startProgram();
    openExistingDisk(empty);
    // It starts with one blank item of its own, not stored while nothing is written into it.
    Dataset* con = m_data->conTable();
    QCOMPARE(con->state(), Dataset::State::Insert);
    QCOMPARE(con->value("LinkKey").toLongLong(), empty);
    QVERIFY(!control<QPushButton>("CancelButton")->isEnabled());
    clickOk();
    const QString message = QStringLiteral("Обнаружены следующие ошибки: \n- У диска должно быть содержимое.\n");
    QCOMPARE(m_fixture->messages.texts(), QStringList { message });
    QVERIFY(!m_editor->discardOnClose());
    // Unchanged, the close box closes without the checks, and keeps the disk.
    m_editor->close();
    QTRY_VERIFY(!m_editor->isVisible());
    QCOMPARE(m_fixture->messages.texts(), QStringList { message });
    QCOMPARE(count("SELECT COUNT(*) FROM Диски WHERE Key = ?", { empty }), 1);
    QCOMPARE(count("SELECT COUNT(*) FROM Содержимое WHERE LinkKey = ?", { empty }), 0);
    // Until the disk has an item, the first one typed is its title; it fills the blank item.
    openExistingDisk(empty);
    QCOMPARE(con->state(), Dataset::State::Insert);
    addContent("Теперь есть");
    clickOk();
    QTRY_VERIFY(!m_editor->isVisible());
    QCOMPARE(count("SELECT COUNT(*) FROM Содержимое WHERE LinkKey = ?", { empty }), 1);
    QCOMPARE(count("SELECT COUNT(*) FROM Диски WHERE Key = ? AND Title = 'Теперь есть'", { empty }), 1);
}

// A catalogue written elsewhere may hold an item without text: it is no content, and the next text
// typed fills it instead of joining it.
void TestEditForm::blankItemIsNoContentAndIsFilled()
{
    const qint64 disk = TestSupport::addDisk(m_file, 7, "Пустой", { { "Cat0", 1 } });
    const qint64 blank = TestSupport::addContent(m_file, disk, "");
    const QString picture = m_fixture->dataFolder() + QStringLiteral("/Images/Content/Image%1.jpg").arg(blank);
    QVERIFY(QFile::copy(jpegFile("blank.jpg", Qt::green), picture));
    startProgram();
    openExistingDisk(disk);
    clickOk();
    QCOMPARE(m_fixture->messages.texts(),
             QStringList { QStringLiteral("Обнаружены следующие ошибки: \n- У диска должно быть содержимое.\n") });
    QVERIFY(m_editor->isVisible());
    addContent("Найдено");
    QCOMPARE(m_data->conTable()->rowCount(), 1);
    QCOMPARE(count("SELECT COUNT(*) FROM Содержимое WHERE LinkKey = ?", { disk }), 1);
    QCOMPARE(TestSupport::querySql(m_file, "SELECT Content FROM Содержимое WHERE Key = ?", { blank }).toString(),
             QStringLiteral("Найдено"));
    // The item keeps its picture: it is the same item, not a new one under a reused key.
    QVERIFY(QFileInfo::exists(picture));
    clickOk();
    QTRY_VERIFY(!m_editor->isVisible());
}

void TestEditForm::storedValuesTheChecksRefuseDoNotTrap_data()
{
    QTest::addColumn<QString>("column");
    QTest::addColumn<QVariant>("value");
    QTest::newRow("number -1") << "Number" << QVariant(-1);
    QTest::newRow("number 2^62") << "Number" << QVariant(qint64(1) << 62);
    QTest::newRow("lent without a borrower") << "Home" << QVariant(0);
    QTest::newRow("no category") << "Cat0" << QVariant(0);
}

// A catalogue written by another tool may hold values the editor's checks refuse. OK still refuses
// them, but the user can always close an unchanged disk, and nothing of it is rewritten.
void TestEditForm::storedValuesTheChecksRefuseDoNotTrap()
{
    QFETCH(QString, column);
    QFETCH(QVariant, value);
    TestSupport::execSql(m_file, QStringLiteral("UPDATE Диски SET %1 = ? WHERE Key = ?").arg(column),
                         { value, m_music });
    const QVariant before = TestSupport::querySql(m_file,
                                                  "SELECT quote(Number) || Home || Cat0 || ifnull(Who, '-') "
                                                  "FROM Диски WHERE Key = ?",
                                                  { m_music });
    startProgram();
    openExistingDisk(m_music);
    QVERIFY(!control<QPushButton>("CancelButton")->isEnabled());
    clickOk();
    QCOMPARE(m_fixture->messages.texts().size(), 1);
    QVERIFY(m_editor->isVisible());
    QTest::keyClick(m_editor.get(), Qt::Key_Escape);
    QTRY_VERIFY(!m_editor->isVisible());
    QCOMPARE(m_fixture->messages.texts().size(), 1);
    QCOMPARE(TestSupport::querySql(m_file,
                                   "SELECT quote(Number) || Home || Cat0 || ifnull(Who, '-') FROM Диски "
                                   "WHERE Key = ?",
                                   { m_music }),
             before);
    // A change made is checked as ever.
    openExistingDisk(m_music);
    typeText(control<QLineEdit>("TitleEdit"), "x");
    m_editor->close();
    QVERIFY(m_editor->isVisible());
    QCOMPARE(m_fixture->messages.texts().size(), 2);
}

void TestEditForm::duplicateNumbersOfOlderCatalogues()
{
    // A catalogue from before numbers were kept unique: it opens, and the editor names the clash.
    TestSupport::execSql(m_file, "DROP INDEX \"DiskNumberUnique\"");
    const qint64 twin = TestSupport::addDisk(m_file, 2, "Двойник", { { "Cat0", 1 } });
    TestSupport::addContent(m_file, twin, "Копия");
    startProgram();
    QCOMPARE(count("SELECT COUNT(*) FROM sqlite_master WHERE name = 'DiskNumberUnique'"), 0);
    openExistingDisk(twin);
    clickOk();
    QCOMPARE(m_fixture->messages.texts(),
             QStringList { "Обнаружены следующие ошибки: \n- Диск с таким номером уже есть в базе.\n" });
    auto* spin = control<QSpinBox>("NumSpinEdit");
    spin->selectAll();
    typeText(spin, "9");
    clickOk();
    QTRY_VERIFY(!m_editor->isVisible());
    QCOMPARE(count("SELECT Number FROM Диски WHERE Key = ?", { twin }), 9);
    // Opened again, the catalogue gets its index.
    m_editor.reset();
    m_app.reset();
    startProgram();
    QCOMPARE(count("SELECT COUNT(*) FROM sqlite_master WHERE name = 'DiskNumberUnique'"), 1);
}

void TestEditForm::titleDefaultsToFirstContent_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("stored");
    QTest::newRow("title left as typed along") << "-"
                                               << "Первый";
    QTest::newRow("title cleared") << ""
                                   << "Первый";
    QTest::newRow("own title") << "Сборник"
                               << "Сборник";
}

void TestEditForm::titleDefaultsToFirstContent()
{
    QFETCH(QString, title);
    QFETCH(QString, stored);
    startProgram();
    const qint64 key = openNewDisk();
    auto* titleEdit = control<QLineEdit>("TitleEdit");
    QVERIFY(!titleEdit->isEnabled());
    typeText(control<QLineEdit>("ConEdit"), "Первый");
    // Until the disk has an item, the title is what is typed as the first one.
    QCOMPARE(titleEdit->text(), QStringLiteral("Первый"));
    QTest::keyClick(control<QLineEdit>("ConEdit"), Qt::Key_Return);
    addContent("Второй");
    QCOMPARE(titleEdit->text(), QStringLiteral("Первый"));
    QVERIFY(titleEdit->isEnabled());
    if (title != "-") {
        titleEdit->selectAll();
        QTest::keyClick(titleEdit, Qt::Key_Delete);
        typeText(titleEdit, title);
    }
    checkCategory(0);
    clickOk();
    QTRY_VERIFY(!m_editor->isVisible());
    QCOMPARE(TestSupport::querySql(m_file, "SELECT Title FROM Диски WHERE Key = ?", { key }).toString(), stored);
}

// --- categories --------------------------------------------------------------------------------------

void TestEditForm::categoryColumns_data()
{
    QTest::addColumn<int>("categories");
    QTest::addColumn<int>("columns");
    QTest::addColumn<bool>("addEnabled");
    QTest::newRow("5 in one column") << 5 << 1 << true;
    QTest::newRow("6 in two columns") << 6 << 2 << true;
    QTest::newRow("10: no more can be added") << 10 << 2 << false;
}

void TestEditForm::categoryColumns()
{
    QFETCH(int, categories);
    QFETCH(int, columns);
    QFETCH(bool, addEnabled);
    for (int i = 2; i < categories; ++i)
        TestSupport::addRow(m_file, "Категории", { { "Category", QStringLiteral("Категория %1").arg(i) } });
    startProgram();
    openExistingDisk(m_film);
    auto* group = control<QGroupBox>("CatCheckGroup");
    const QList<QCheckBox*> boxes = group->findChildren<QCheckBox*>();
    QCOMPARE(boxes.size(), categories);
    // Laid out: the first two items are on different lines or in different columns.
    QTRY_VERIFY(boxes[0]->geometry() != boxes[1]->geometry() && boxes[0]->isVisible());
    QSet<int> lefts;
    for (QCheckBox* box : boxes)
        lefts.insert(box->geometry().left());
    QCOMPARE(lefts.size(), columns);
    QCOMPARE(control<QToolButton>("AddCatButton")->isEnabled(), addEnabled);
    QVERIFY(control<QToolButton>("EditCatButton")->isEnabled());
    // Item i stands for Cat<i>: the film disk has the second one.
    QVERIFY(!group->findChild<QCheckBox*>("CatCheckItem0")->isChecked());
    QVERIFY(group->findChild<QCheckBox*>("CatCheckItem1")->isChecked());
}

void TestEditForm::movieButtonsFollowFilmCategory()
{
    startProgram();
    openExistingDisk(m_music);
    auto* wizard = control<QPushButton>("MovieWizardBitBtn");
    auto* poster = control<QPushButton>("DlPosterBitBtn");
    QVERIFY(!wizard->isEnabled());
    checkCategory(1);
    QVERIFY(wizard->isEnabled());
    // Without a poster window the poster button is never offered.
    QVERIFY(!poster->isEnabled());
    QVERIFY(!control<QWidget>("DlPosterBevel")->isEnabled());
    QVERIFY(control<QWidget>("MovieWizardBevel")->isEnabled());
    int posterRuns = 0;
    m_editor->setPosterDownload([&posterRuns] { ++posterRuns; });
    addContent("Новое");
    QVERIFY(poster->isEnabled());
    QVERIFY(control<QWidget>("DlPosterBevel")->isEnabled());
    QTest::mouseClick(poster, Qt::LeftButton);
    QCOMPARE(posterRuns, 1);
    QTest::mouseClick(control<QToolButton>("DelConButton"), Qt::LeftButton);
    QTest::mouseClick(control<QToolButton>("DelConButton"), Qt::LeftButton);
    QVERIFY(!wizard->isEnabled());
    QVERIFY(!poster->isEnabled());
    QVERIFY(!control<QWidget>("DlPosterBevel")->isEnabled());
    addContent("Новое");
    QVERIFY(wizard->isEnabled());
}

// --- media type --------------------------------------------------------------------------------------

void TestEditForm::mediaTypeTypedIn_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("enter");
    QTest::addColumn<int>("newTypes");
    QTest::addColumn<QString>("stored");
    QTest::newRow("new name, Enter") << "Zip-диск" << true << 1 << "Zip-диск";
    QTest::newRow("new name, OK only") << "Кассета" << false << 1 << "Кассета";
    QTest::newRow("known name in other case") << "dvd9" << true << 0 << "DVD9";
    QTest::newRow("blanks add nothing") << "   " << true << 0 << "DVD9";
}

void TestEditForm::mediaTypeTypedIn()
{
    QFETCH(QString, typed);
    QFETCH(bool, enter);
    QFETCH(int, newTypes);
    QFETCH(QString, stored);
    startProgram();
    const int typesBefore = count("SELECT COUNT(*) FROM Носитель");
    openExistingDisk(m_film);
    auto* combo = control<QComboBox>("DiskTypeDBLookupComboBoxEh");
    QCOMPARE(combo->currentText(), QStringLiteral("DVD9"));
    combo->lineEdit()->selectAll();
    QTest::keyClick(combo->lineEdit(), Qt::Key_Delete);
    typeText(combo->lineEdit(), typed);
    if (enter)
        QTest::keyClick(combo->lineEdit(), Qt::Key_Return);
    clickOk();
    QTRY_VERIFY(!m_editor->isVisible());
    QCOMPARE(count("SELECT COUNT(*) FROM Носитель"), typesBefore + newTypes);
    QCOMPARE(TestSupport::querySql(m_file,
                                   "SELECT Носитель.DiskType FROM Диски JOIN Носитель ON Носитель.Key = "
                                   "Диски.DiskType WHERE Диски.Key = ?",
                                   { m_film })
                 .toString(),
             stored);
}

// --- lending -----------------------------------------------------------------------------------------

void TestEditForm::inStockBoxRecordsReturn()
{
    const qint64 lent = TestSupport::addDisk(
        m_file, 5, "Отданный", { { "Cat0", 1 }, { "Home", 0 }, { "Who", m_anna }, { "DateOut", "2024-03-01" } });
    TestSupport::addContent(m_file, lent, "Что-то");
    TestSupport::addRow(m_file, "История",
                        { { "DiskKey", lent }, { "PeopleKey", m_anna }, { "DateOut", "2024-03-01" } });
    startProgram();
    openExistingDisk(lent);
    auto* home = control<QCheckBox>("HomeCheckBox");
    QVERIFY(!home->isChecked());
    QVERIFY(control<QComboBox>("PeopleLookupCombobox")->isEnabled());
    QCOMPARE(control<QComboBox>("PeopleLookupCombobox")->currentText(), QStringLiteral("Анна"));
    QTest::mouseClick(home, Qt::LeftButton);
    // The return is in the history at once, before the window closes.
    QCOMPARE(TestSupport::querySql(m_file, "SELECT DateBack FROM История WHERE DiskKey = ?", { lent }).toString(),
             QStringLiteral("2024-06-15"));
    QVERIFY(!control<QComboBox>("PeopleLookupCombobox")->isEnabled());
    QVERIFY(!control<QDateEdit>("DateSelect")->isEnabled());
    QCOMPARE(control<QComboBox>("PeopleLookupCombobox")->currentText(), QString());
    clickOk();
    QTRY_VERIFY(!m_editor->isVisible());
    QCOMPARE(count("SELECT Home FROM Диски WHERE Key = ?", { lent }), 1);
    QCOMPARE(count("SELECT COUNT(*) FROM Диски WHERE Key = ? AND Who IS NULL AND DateOut IS NULL", { lent }), 1);
    QCOMPARE(count("SELECT COUNT(*) FROM История WHERE DiskKey = ?", { lent }), 1);
}

// Tab goes through the controls in the order they are shown: the categories before the media type,
// and OK at the end.
void TestEditForm::tabOrderFollowsTheLayout()
{
    startProgram();
    openExistingDisk(m_music);
    QStringList chain;
    QWidget* w = m_editor.get();
    do {
        w = w->nextInFocusChain();
        if ((w->focusPolicy() & Qt::TabFocus) && !w->objectName().isEmpty())
            chain << w->objectName();
    } while (w != m_editor.get());
    const auto at = [&](const char* name) {
        const int i = chain.indexOf(QString::fromLatin1(name));
        if (i < 0)
            qWarning("%s is not in the Tab order", name);
        return i;
    };
    QVERIFY(at("NumSpinEdit") < at("CatCheckItem0"));
    QVERIFY(at("CatCheckItem0") < at("CatCheckItem1"));
    QVERIFY(at("CatCheckItem1") < at("AddCatButton"));
    QVERIFY(at("AddCatButton") < at("DiskTypeDBLookupComboBoxEh"));
    QVERIFY(at("DiskTypeDBLookupComboBoxEh") < at("TitleEdit"));
    QVERIFY(at("TitleEdit") < at("OkButton"));
    QVERIFY(at("CatCheckItem1") < at("OkButton"));
}

void TestEditForm::f1OpensTheEditorsHelp()
{
    startProgram();
    openExistingDisk(m_music);
    QApplication::setActiveWindow(m_editor.get());
    QTest::keyClick(control<QLineEdit>("ConEdit"), Qt::Key_F1);
    auto* help = m_editor->findChild<HelpForm*>();
    QVERIFY(help);
    QTRY_VERIFY(help->isVisible());
    QCOMPARE(help->currentPage(), QUrl(HelpForm::EditorPage));
    QVERIFY(help->findChild<QTextBrowser*>("HelpBrowser")
                ->toPlainText()
                .startsWith(QStringLiteral("Редактирование диска")));
    // The main window's help is another matter.
    QVERIFY(!m_form->findChild<HelpForm*>("HelpForm", Qt::FindDirectChildrenOnly));
    help->close();
}

void TestEditForm::calendarTodayAndClear()
{
    const qint64 disk = TestSupport::addDisk(
        m_file, 5, "Диск", { { "Cat0", 1 }, { "Home", 0 }, { "Who", 1 }, { "DateOut", "2024-01-10" } });
    TestSupport::addContent(m_file, disk, "Что-то");
    startProgram();
    openExistingDisk(disk);
    auto* date = control<QDateEdit>("DateSelect");
    QCOMPARE(date->date(), QDate(2024, 1, 10));
    auto* clear = date->calendarWidget()->findChild<QPushButton*>("ClearDateButton");
    QVERIFY(clear);
    QCOMPARE(clear->text(), QStringLiteral("Очистить"));
    clear->click();
    QCOMPARE(date->date(), date->minimumDate());
    QVERIFY(!m_data->diskTable()->value("DateOut").isValid());
    date->calendarWidget()->findChild<QPushButton*>("TodayButton")->click();
    QCOMPARE(m_data->diskTable()->value("DateOut").toDate(), QDate(2024, 6, 15));
}

void TestEditForm::lendingRecordedOnClose_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("lentOn");
    QTest::addColumn<QString>("rows");
    // История rows of the disk after OK: borrower, lent, returned.
    QTest::newRow("lent in the editor") << "lend"
                                        << ""
                                        << "Иван 2024-06-15 -";
    QTest::newRow("returned and lent again to the same") << "return-relend"
                                                         << "2024-03-01"
                                                         << "Анна 2024-03-01 2024-06-15;Анна 2024-06-15 -";
    // Same borrower and same date as at opening: only the return in between tells a new lending.
    QTest::newRow("returned and lent again the same day") << "return-relend"
                                                          << "2024-06-15"
                                                          << "Анна 2024-06-15 2024-06-15;Анна 2024-06-15 -";
    QTest::newRow("borrower changed") << "change"
                                      << "2024-03-01"
                                      << "Иван 2024-03-01 -";
    QTest::newRow("nothing changed") << "none"
                                     << "2024-03-01"
                                     << "Анна 2024-03-01 -";
}

void TestEditForm::lendingRecordedOnClose()
{
    QFETCH(QString, action);
    QFETCH(QString, lentOn);
    QFETCH(QString, rows);
    const qint64 disk = TestSupport::addDisk(m_file, 5, "Диск", { { "Cat0", 1 } });
    TestSupport::addContent(m_file, disk, "Что-то");
    if (!lentOn.isEmpty()) {
        TestSupport::execSql(m_file, "UPDATE Диски SET Home = 0, Who = ?, DateOut = ? WHERE Key = ?",
                             { m_anna, lentOn, disk });
        TestSupport::addRow(m_file, "История", { { "DiskKey", disk }, { "PeopleKey", m_anna }, { "DateOut", lentOn } });
    }
    startProgram();
    openExistingDisk(disk);
    auto* home = control<QCheckBox>("HomeCheckBox");
    auto* people = control<QComboBox>("PeopleLookupCombobox");
    if (action == "lend") {
        QTest::mouseClick(home, Qt::LeftButton);
        QCOMPARE(control<QDateEdit>("DateSelect")->date(), QDate(2024, 6, 15));
        people->setCurrentIndex(people->findText("Иван"));
    } else if (action == "return-relend") {
        QTest::mouseClick(home, Qt::LeftButton);
        QTest::mouseClick(home, Qt::LeftButton);
        people->setCurrentIndex(people->findText("Анна"));
    } else if (action == "change") {
        people->setCurrentIndex(people->findText("Иван"));
    }
    clickOk();
    QTRY_VERIFY(!m_editor->isVisible());
    const QString found
        = TestSupport::querySql(m_file,
                                "SELECT GROUP_CONCAT(Row, ';') FROM (SELECT Люди.Name || ' ' || История.DateOut "
                                "|| ' ' || IFNULL(История.DateBack, '-') AS Row FROM История JOIN Люди ON "
                                "Люди.Key = История.PeopleKey WHERE DiskKey = ? ORDER BY История.Key)",
                                { disk })
              .toString();
    QCOMPARE(found, rows);
}

void TestEditForm::failedReturnIsReported()
{
    const qint64 lent = TestSupport::addDisk(
        m_file, 5, "Отданный", { { "Cat0", 1 }, { "Home", 0 }, { "Who", m_anna }, { "DateOut", "2024-03-01" } });
    TestSupport::addContent(m_file, lent, "Что-то");
    startProgram();
    // The history refuses every write.
    TestSupport::execSql(m_file,
                         "CREATE TRIGGER NoHistory BEFORE INSERT ON История BEGIN SELECT RAISE(ABORT, "
                         "'история закрыта'); END");
    openExistingDisk(lent);
    auto* home = control<QCheckBox>("HomeCheckBox");
    QTest::mouseClick(home, Qt::LeftButton);
    QCOMPARE(m_fixture->messages.texts(), QStringList { "Не удалось записать возврат диска в историю." });
    QCOMPARE(m_fixture->messages.shown().first().icon, MessageService::Icon::Error);
    // The disk stays lent, as the history says.
    QVERIFY(!home->isChecked());
    QCOMPARE(control<QComboBox>("PeopleLookupCombobox")->currentText(), QStringLiteral("Анна"));
    clickOk();
    QTRY_VERIFY(!m_editor->isVisible());
    QCOMPARE(count("SELECT COUNT(*) FROM Диски WHERE Key = ? AND Home = 0 AND Who = ?", { lent, m_anna }), 1);
}

// --- text and comments ---------------------------------------------------------------------------------

void TestEditForm::textIsCutToColumnSize()
{
    startProgram();
    const qint64 key = openNewDisk();
    const QString longText = QString(60, QChar(u'д')) + QString(41, QChar(u'z'));
    QCOMPARE(longText.size(), 101);
    addContent(longText);
    auto* title = control<QLineEdit>("TitleEdit");
    title->selectAll();
    typeText(title, longText);
    checkCategory(0);
    clickOk();
    QTRY_VERIFY(!m_editor->isVisible());
    QCOMPARE(TestSupport::querySql(m_file, "SELECT Content FROM Содержимое WHERE LinkKey = ?", { key }).toString(),
             longText.left(100));
    QCOMPARE(TestSupport::querySql(m_file, "SELECT Title FROM Диски WHERE Key = ?", { key }).toString(),
             longText.left(100));
}

void TestEditForm::commentsAreStoredAsRtf()
{
    startProgram();
    openExistingDisk(m_film);
    auto* tabs = control<QTabBar>("RichEditTabControl");
    auto* box = control<QTextEdit>("ComRichEdit");
    QCOMPARE(tabs->currentIndex(), 1);
    typeText(box, "Режиссёр Тарковский");
    tabs->setCurrentIndex(0);
    QCOMPARE(box->toPlainText(), QString());
    typeText(box, "Полка 3");
    clickOk();
    QTRY_VERIFY(!m_editor->isVisible());
    const QString diskComment
        = TestSupport::querySql(m_file, "SELECT Comment FROM Диски WHERE Key = ?", { m_film }).toString();
    const QString itemComment
        = TestSupport::querySql(m_file, "SELECT Comment FROM Содержимое WHERE Key = ?", { m_filmItem }).toString();
    QVERIFY2(RtfReader::looksLikeRtf(diskComment), qPrintable(diskComment));
    QVERIFY2(RtfReader::looksLikeRtf(itemComment), qPrintable(itemComment));
    QCOMPARE(RtfReader::toPlainText(diskComment).trimmed(), QStringLiteral("Полка 3"));
    QCOMPARE(RtfReader::toPlainText(itemComment).trimmed(), QStringLiteral("Режиссёр Тарковский"));
    // Shown again, the editor reads them back.
    openExistingDisk(m_film);
    QCOMPARE(control<QTextEdit>("ComRichEdit")->toPlainText(), QStringLiteral("Режиссёр Тарковский"));
}

void TestEditForm::contentListCommands()
{
    startProgram();
    openExistingDisk(m_film);
    auto* grid = control<DataGrid>("ConGrid");
    QCOMPARE(grid->model()->headerData(0, Qt::Horizontal).toString(), QStringLiteral("Содержимое (1)"));
    addContent("Солярис");
    QCOMPARE(grid->model()->headerData(0, Qt::Horizontal).toString(), QStringLiteral("Содержимое (2)"));
    QCOMPARE(m_data->conTable()->value("Content").toString(), QStringLiteral("Солярис"));
    // Edit the current item through its dialog; an empty text is refused.
    QTimer::singleShot(0, this, [this] {
        QWidget* dialog = QApplication::activeModalWidget();
        QVERIFY(dialog && dialog->objectName() == "EditConForm");
        auto* edit = dialog->findChild<QLineEdit*>("ConDBEdit");
        QCOMPARE(edit->text(), QStringLiteral("Солярис"));
        edit->clear();
        QTest::mouseClick(dialog->findChild<QPushButton*>("OkConButton"), Qt::LeftButton);
        QCOMPARE(m_fixture->messages.texts(), QStringList { "Содержимое не может быть пустым!" });
        typeText(edit, "Солярис (1972)");
        QTest::mouseClick(dialog->findChild<QPushButton*>("OkConButton"), Qt::LeftButton);
    });
    QTest::mouseClick(control<QToolButton>("EditConButton"), Qt::LeftButton);
    QCOMPARE(TestSupport::querySql(m_file, "SELECT COUNT(*) FROM Содержимое WHERE Content = 'Солярис (1972)'").toInt(),
             1);
    // Delete takes the current item with its picture file.
    const qint64 item = m_data->conTable()->value("Key").toLongLong();
    const QString picture = m_fixture->dataFolder() + QStringLiteral("/Images/Content/Image%1.jpg").arg(item);
    QVERIFY(QFile::copy(jpegFile("x.jpg", Qt::green), picture));
    QTest::mouseClick(control<QToolButton>("DelConButton"), Qt::LeftButton);
    QVERIFY(!QFileInfo::exists(picture));
    QCOMPARE(count("SELECT COUNT(*) FROM Содержимое WHERE Key = ?", { item }), 0);
    QCOMPARE(grid->model()->headerData(0, Qt::Horizontal).toString(), QStringLiteral("Содержимое (1)"));
    clickOk();
    QTRY_VERIFY(!m_editor->isVisible());
}

// --- pictures ------------------------------------------------------------------------------------------

void TestEditForm::pictureFileNamesByKey_data()
{
    QTest::addColumn<int>("tab");
    QTest::addColumn<bool>("png");
    QTest::addColumn<bool>("imagesFolder");
    QTest::newRow("disk") << 0 << false << true;
    QTest::newRow("content item") << 1 << false << true;
    QTest::newRow("no Images folder yet") << 1 << false << false;
    QTest::newRow("PNG becomes JPEG") << 0 << true << true;
}

void TestEditForm::pictureFileNamesByKey()
{
    QFETCH(int, tab);
    QFETCH(bool, png);
    QFETCH(bool, imagesFolder);
    if (!imagesFolder)
        QVERIFY(QDir(m_fixture->dataFolder() + "/Images").removeRecursively());
    startProgram();
    openExistingDisk(m_film);
    QString source = jpegFile("cover.jpg", QColor(200, 30, 30));
    if (png) {
        source = m_files->path() + "/cover.png";
        QImage image(40, 40, QImage::Format_ARGB32);
        image.fill(QColor(30, 30, 200));
        QVERIFY(image.save(source, "PNG"));
    }
    control<QTabBar>("ImageTabControl")->setCurrentIndex(tab);
    auto* picture = control<QLabel>("DVDEditImage");
    QVERIFY(picture->isHidden());
    QVERIFY(!control<QToolButton>("DeleteImageButton")->isEnabled());
    m_fixture->messages.setNextFileName(source);
    QTest::mouseClick(control<QToolButton>("LoadImageButton"), Qt::LeftButton);
    QVERIFY2(m_fixture->messages.texts().isEmpty(), qPrintable(m_fixture->messages.texts().join('|')));
    const QString target = m_fixture->dataFolder()
        + (tab == 0 ? QStringLiteral("/Images/Image%1.jpg").arg(m_film)
                    : QStringLiteral("/Images/Content/Image%1.jpg").arg(m_filmItem));
    QFile stored(target);
    QVERIFY2(stored.open(QIODevice::ReadOnly), qPrintable(target));
    const QByteArray bytes = stored.readAll();
    QFile original(source);
    QVERIFY(original.open(QIODevice::ReadOnly));
    if (png) {
        QVERIFY(bytes.startsWith("\xFF\xD8\xFF"));
        QCOMPARE(QImage::fromData(bytes).size(), QSize(40, 40));
    } else {
        QCOMPARE(bytes, original.readAll());
    }
    QVERIFY(!picture->isHidden());
    QVERIFY(control<QToolButton>("DeleteImageButton")->isEnabled());
    // Only this one file is there.
    QCOMPARE(TestSupport::treeDigest(m_fixture->dataFolder() + "/Images").size(), 1);
}

void TestEditForm::badPictureFiles_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("message");
    QTest::newRow("text file named .jpg") << "text"
                                          << "Не удалось открыть файл ";
    QTest::newRow("missing file") << "missing"
                                  << "Не удалось открыть файл ";
    QTest::newRow("GIF picture") << "gif"
                                 << "Не удалось открыть файл ";
    QTest::newRow("Images is a file") << "images-file"
                                      << "Не удалось сохранить изображение в базе данных!";
    QTest::newRow("read-only folder") << "read-only"
                                      << "Не удалось сохранить изображение в базе данных!";
}

void TestEditForm::badPictureFiles()
{
    QFETCH(QString, kind);
    QFETCH(QString, message);
    if (kind == "read-only" && geteuid() == 0)
        QSKIP("the superuser writes into read-only folders");
    const QString old = m_fixture->dataFolder() + QStringLiteral("/Images/Image%1.jpg").arg(m_film);
    QString source = jpegFile("good.jpg", Qt::red);
    if (kind == "text") {
        source = m_files->path() + "/notes.jpg";
        QFile text(source);
        QVERIFY(text.open(QIODevice::WriteOnly));
        text.write("not a picture at all\n");
    } else if (kind == "missing") {
        source = m_files->path() + "/gone.jpg";
    } else if (kind == "gif") {
        source = m_files->path() + "/pic.gif";
        QFile gif(source);
        QVERIFY(gif.open(QIODevice::WriteOnly));
        gif.write(QByteArray::fromBase64("R0lGODlhAQABAIAAAP///wAAACH5BAEAAAAALAAAAAABAAEAAAICRAEAOw=="));
    } else if (kind == "images-file") {
        QVERIFY(QDir(m_fixture->dataFolder() + "/Images").removeRecursively());
        QFile blocker(m_fixture->dataFolder() + "/Images");
        QVERIFY(blocker.open(QIODevice::WriteOnly));
    } else if (kind == "read-only") {
        QVERIFY(QFile::copy(jpegFile("old.jpg", Qt::green), old));
        QFile::setPermissions(m_fixture->dataFolder() + "/Images", QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    }
    const QString before = pictureDigest();
    startProgram();
    openExistingDisk(m_film);
    control<QTabBar>("ImageTabControl")->setCurrentIndex(0);
    m_fixture->messages.setNextFileName(source);
    QTest::mouseClick(control<QToolButton>("LoadImageButton"), Qt::LeftButton);
    QFile::setPermissions(m_fixture->dataFolder() + "/Images",
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QCOMPARE(m_fixture->messages.shown().size(), 1);
    QCOMPARE(m_fixture->messages.shown().first().icon, MessageService::Icon::Error);
    QCOMPARE(m_fixture->messages.shown().first().caption, QStringLiteral("Ошибка!"));
    const QString expected = message.endsWith(' ') ? message + source : message;
    QCOMPARE(m_fixture->messages.texts().first(), expected);
    QVERIFY(control<QLabel>("DVDEditImage")->isHidden());
    // Nothing half-written: the folder is as it was.
    QCOMPARE(pictureDigest(), before);
}

void TestEditForm::largeOrUnreadablePicture_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("readable");
    QTest::newRow("large scan in the folder") << "large" << true;
    QTest::newRow("large scan loaded from a file") << "load large" << true;
    QTest::newRow("text named .jpg") << "text" << false;
}

void TestEditForm::largeOrUnreadablePicture()
{
    QFETCH(QString, kind);
    QFETCH(bool, readable);
    const QString path = m_fixture->dataFolder() + QStringLiteral("/Images/Image%1.jpg").arg(m_film);
    if (kind == "large")
        QVERIFY(QFile::copy(m_largeScan, path));
    else if (kind == "text")
        TestSupport::writeFile(path, "not a picture at all\n");
    startProgram();
    openExistingDisk(m_film);
    control<QTabBar>("ImageTabControl")->setCurrentIndex(0);
    if (kind == "load large") {
        m_fixture->messages.setNextFileName(m_largeScan);
        QTest::mouseClick(control<QToolButton>("LoadImageButton"), Qt::LeftButton);
        QVERIFY2(m_fixture->messages.texts().isEmpty(), qPrintable(m_fixture->messages.texts().join('|')));
        QCOMPARE(TestSupport::readFile(path), TestSupport::readFile(m_largeScan));
    }
    auto* image = control<QLabel>("DVDEditImage");
    QVERIFY(!image->isHidden());
    // The file is there either way, so it can be deleted.
    QVERIFY(control<QToolButton>("DeleteImageButton")->isEnabled());
    if (readable) {
        const QImage shown = image->pixmap().toImage();
        QVERIFY(!shown.isNull());
        QVERIFY(shown.width() <= image->width() && shown.height() <= image->height());
        QVERIFY(shown.width() == image->width() || shown.height() == image->height());
        QVERIFY(qAbs(double(shown.width()) / shown.height() - double(LargeScan.width()) / LargeScan.height()) < 0.05);
        QVERIFY(shown.pixelColor(shown.width() / 2, shown.height() / 2).blue() > 150);
    } else {
        QVERIFY(image->pixmap().isNull());
        QCOMPARE(image->text(), QStringLiteral("Не удалось открыть изображение"));
        QVERIFY2(image->toolTip().contains(QDir::toNativeSeparators(path)), qPrintable(image->toolTip()));
    }
}

void TestEditForm::deletePictureAsks_data()
{
    QTest::addColumn<int>("tab");
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("fileThere");
    QTest::addColumn<bool>("deleted");
    QTest::newRow("disk, OK") << 0 << int(QMessageBox::Ok) << true << true;
    QTest::newRow("disk, Cancel") << 0 << int(QMessageBox::Cancel) << true << false;
    QTest::newRow("content item, OK") << 1 << int(QMessageBox::Ok) << true << true;
    QTest::newRow("file already gone") << 0 << int(QMessageBox::Ok) << false << true;
}

void TestEditForm::deletePictureAsks()
{
    QFETCH(int, tab);
    QFETCH(int, answer);
    QFETCH(bool, fileThere);
    QFETCH(bool, deleted);
    const QString path = m_fixture->dataFolder()
        + (tab == 0 ? QStringLiteral("/Images/Image%1.jpg").arg(m_film)
                    : QStringLiteral("/Images/Content/Image%1.jpg").arg(m_filmItem));
    QVERIFY(QFile::copy(jpegFile("p.jpg", Qt::red), path));
    startProgram();
    openExistingDisk(m_film);
    control<QTabBar>("ImageTabControl")->setCurrentIndex(tab);
    QVERIFY(!control<QLabel>("DVDEditImage")->isHidden());
    if (!fileThere)
        QVERIFY(QFile::remove(path));
    m_fixture->messages.setNextAnswer(QMessageBox::StandardButton(answer));
    QTest::mouseClick(control<QToolButton>("DeleteImageButton"), Qt::LeftButton);
    const QString question = tab == 0
        ? QStringLiteral("Вы уверены, что хотите удалить изображение для диска №2")
        : QStringLiteral("Вы уверены, что хотите удалить изображение для текущего содержимого диска №2");
    QCOMPARE(m_fixture->messages.texts(), QStringList { question });
    QCOMPARE(m_fixture->messages.shown().first().icon, MessageService::Icon::Warning);
    QCOMPARE(QFileInfo::exists(path), fileThere && !deleted);
    QCOMPARE(control<QLabel>("DVDEditImage")->isHidden(), deleted);
    QCOMPARE(control<QToolButton>("DeleteImageButton")->isEnabled(), !deleted);
}

void TestEditForm::picturesWhileEditorHidden_data()
{
    QTest::addColumn<bool>("contentsPage");
    QTest::addColumn<QString>("target");
    QTest::newRow("disks page: the disk") << false << "Images/Image%disk.jpg";
    QTest::newRow("contents page: the item") << true << "Images/Content/Image%item.jpg";
}

void TestEditForm::picturesWhileEditorHidden()
{
    QFETCH(bool, contentsPage);
    QFETCH(QString, target);
    startProgram();
    if (contentsPage) {
        triggerAction(m_form, "ContentButton");
        QVERIFY(m_data->conQuery()->locate("Key", m_filmItem));
    }
    QVERIFY(m_data->diskQuery()->locate("Key", m_film));
    QVERIFY(!m_editor->isVisible());
    const QString path = m_fixture->dataFolder() + "/"
        + QString(target).replace("%disk", QString::number(m_film)).replace("%item", QString::number(m_filmItem));
    const QString source = jpegFile("menu.jpg", Qt::yellow);
    m_fixture->messages.setNextFileName(source);
    triggerAction(m_form, "LoadImageButton");
    QVERIFY2(QFileInfo::exists(path), qPrintable(path));
    QCOMPARE(TestSupport::treeDigest(m_fixture->dataFolder() + "/Images").size(), 1);
    // The main window's panel shows it at once.
    QVERIFY(!m_form->findChild<QGroupBox*>("ImageGroupBox")->isHidden());
    m_fixture->messages.setNextAnswer(QMessageBox::Ok);
    QVERIFY(m_form->pictureCommands()->deleteImage(m_form, m_form->infoPanel()->pictureTarget(true)));
    QVERIFY(m_fixture->messages.texts().last().endsWith(QStringLiteral("диска №2")));
    QVERIFY(!QFileInfo::exists(path));
}

void TestEditForm::staleDiskPictureOfNewKeyIsDropped()
{
    startProgram();
    // The key the next disk gets: a picture file under it belongs to no record.
    const qint64 next
        = TestSupport::querySql(m_file, "SELECT seq FROM sqlite_sequence WHERE name = 'Диски'").toLongLong() + 1;
    const QString stale = m_fixture->dataFolder() + QStringLiteral("/Images/Image%1.jpg").arg(next);
    QVERIFY(QFile::copy(jpegFile("stale.jpg", Qt::black), stale));
    const qint64 key = openNewDisk();
    QCOMPARE(key, next);
    QVERIFY(!QFileInfo::exists(stale));
    control<QTabBar>("ImageTabControl")->setCurrentIndex(0);
    QVERIFY(control<QLabel>("DVDEditImage")->isHidden());
    QTest::mouseClick(control<QPushButton>("CancelButton"), Qt::LeftButton);
    QTRY_VERIFY(!m_editor->isVisible());
}

// --- drive scanner -------------------------------------------------------------------------------------

void TestEditForm::driveMenu_data()
{
    QTest::addColumn<int>("remembered");
    QTest::addColumn<QString>("checked");
    QTest::newRow("first") << 0 << "D1";
    QTest::newRow("second") << 1 << "D2";
    QTest::newRow("beyond the list") << 2 << "D1";
}

void TestEditForm::driveMenu()
{
    QFETCH(int, remembered);
    QFETCH(QString, checked);
    startProgram();
    m_app->settings()->setDrive(remembered);
    fakeMachine({ { "sr1", "PIONEER|BD-RW BDR-209" }, { "sr0", "TSSTcorp|CDDVDW SH-224DB" } },
                "/dev/sr1 /media/user/Мой\\040диск iso9660 ro 0 0\n");
    openExistingDisk(m_film);
    const QString first = "D1=/dev/sr0 TSSTcorp CDDVDW SH-224DB";
    const QString second = "D2=/media/user/Мой диск PIONEER BD-RW BDR-209";
    QCOMPARE(driveCaptions(),
             (QStringList { first + (checked == "D1" ? " *" : ""), second + (checked == "D2" ? " *" : ""), "-",
                            "FolderItem=Папка..." }));
    const QString root = checked == "D1" ? "/dev/sr0" : "/media/user/Мой диск";
    QCOMPARE(control<QToolButton>("ScanDriveButton")->toolTip(),
             "Сканировать диск " + root + "\nСодержимое диска будет автоматически записано в базу");
}

void TestEditForm::noOpticalDrive()
{
    startProgram();
    fakeMachine({}, "");
    openExistingDisk(m_film);
    QCOMPARE(driveCaptions(), (QStringList { "=(дисководы не найдены)", "-", "FolderItem=Папка..." }));
    auto* button = control<QToolButton>("ScanDriveButton");
    QVERIFY(button->isEnabled());
    // Nothing to scan: no question about the items the disk has, nothing added.
    QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(6, button->height() / 2));
    QVERIFY(m_fixture->messages.shown().isEmpty());
    QCOMPARE(contentsOf(m_film), QStringList { "Сталкер" });
}

void TestEditForm::clearBeforeScan_data()
{
    QTest::addColumn<QMessageBox::StandardButton>("answer");
    QTest::newRow("No keeps the old items") << QMessageBox::No;
    QTest::newRow("Yes deletes them first") << QMessageBox::Yes;
}

void TestEditForm::clearBeforeScan()
{
    QFETCH(QMessageBox::StandardButton, answer);
    TestSupport::addRow(m_file, "Кино", { { "ConKey", m_filmItem }, { "Title", "Stalker" } });
    const qint64 second = TestSupport::addContent(m_file, m_film, "Солярис");
    const QString pictures = m_fixture->dataFolder() + "/Images/Content/";
    TestSupport::writeFile(pictures + QStringLiteral("Image%1.jpg").arg(m_filmItem), "jpeg");
    TestSupport::writeFile(pictures + QStringLiteral("Image%1.jpg").arg(second), "jpeg");
    const QString medium = m_files->path() + "/disc";
    TestSupport::writeFile(medium + "/VIDEO_TS/VTS_01_1.VOB", "v");
    TestSupport::writeFile(medium + "/AUDIO_TS/.keep", "");
    TestSupport::writeFile(medium + "/Фильм.mkv", "v");
    startProgram();
    fakeMachine({ { "sr0", "A|Empty" }, { "sr1", "B|Loaded" } }, "/dev/sr1 " + medium.toUtf8() + " udf ro 0 0\n");
    openExistingDisk(m_film);

    m_fixture->messages.setNextAnswer(answer);
    control<QAction>("D2")->trigger();

    const QList<ScriptedMessageService::Shown> shown = m_fixture->messages.shown();
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown[0].icon, MessageService::Icon::Question);
    QCOMPARE(shown[0].caption, QStringLiteral("Внимание!"));
    QCOMPARE(shown[0].text, QStringLiteral("Очистить содержимое перед сканированием?"));
    const QStringList scanned { "AUDIO_TS", "VIDEO_TS", "Фильм.mkv" };
    const bool kept = answer == QMessageBox::No;
    const QStringList expected = kept ? QStringList { "Сталкер", "Солярис" } + scanned : scanned;
    QCOMPARE(contentsOf(m_film), expected);
    QCOMPARE(count("SELECT COUNT(*) FROM Кино WHERE ConKey = ?", { m_filmItem }), kept ? 1 : 0);
    QCOMPARE(QFileInfo::exists(pictures + QStringLiteral("Image%1.jpg").arg(m_filmItem)), kept);
    QCOMPARE(QFileInfo::exists(pictures + QStringLiteral("Image%1.jpg").arg(second)), kept);
    // The list, its tabs and buttons are those of a typed item; the drive is remembered.
    QCOMPARE(control<DataGrid>("ConGrid")->model()->headerData(0, Qt::Horizontal).toString(),
             QStringLiteral("Содержимое (%1)").arg(kept ? 5 : 3));
    QCOMPARE(m_data->conTable()->value("Content").toString(), QStringLiteral("Фильм.mkv"));
    QCOMPARE(control<QTabBar>("RichEditTabControl")->currentIndex(), 1);
    QVERIFY(control<QTabBar>("ImageTabControl")->isTabEnabled(1));
    QVERIFY(control<QToolButton>("DelConButton")->isEnabled());
    QVERIFY(control<QAction>("D2")->isChecked());
    QCOMPARE(m_app->settings()->drive(), 1);
    QCOMPARE(control<QToolButton>("ScanDriveButton")->toolTip(),
             "Сканировать диск " + medium + "\nСодержимое диска будет автоматически записано в базу");
    clickOk();
    QTRY_VERIFY(!m_editor->isVisible());
    QCOMPARE(TestSupport::querySql(m_file, "SELECT Title FROM Диски WHERE Key = ?", { m_film }).toString(),
             QStringLiteral("Кино"));
}

void TestEditForm::folderScanAddsRootEntriesOnly()
{
    const QString medium = m_files->path() + "/stick";
    TestSupport::writeFile(medium + "/photo.jpg", "p");
    TestSupport::writeFile(medium + "/Документы/отчёт.odt", "d");
    TestSupport::writeFile(medium + "/Документы/Архив/старое.txt", "d");
    TestSupport::writeFile(medium + "/.Trash-1000/files/x", "t");
    TestSupport::writeFile(medium + "/.hidden", "h");
    QVERIFY(QDir(medium).mkdir("Пустая папка"));
    startProgram();
    m_app->settings()->setDrive(0);
    fakeMachine({ { "sr0", "A|Drive" } }, "");
    const qint64 key = openNewDisk();
    QVERIFY(key > 0);
    checkCategory(0);

    // A new disk has no items: no question, the folder dialog names the medium.
    m_fixture->messages.setNextFileName(medium);
    control<QAction>("FolderItem")->trigger();
    QVERIFY2(m_fixture->messages.shown().isEmpty(), qPrintable(m_fixture->messages.texts().join('|')));
    QVERIFY(!m_fixture->messages.answersLeft());
    const QStringList roots { ".hidden", ".Trash-1000", "photo.jpg", "Документы", "Пустая папка" };
    QCOMPARE(contentsOf(key), roots);
    QCOMPARE(control<DataGrid>("ConGrid")->model()->headerData(0, Qt::Horizontal).toString(),
             QStringLiteral("Содержимое (5)"));
    // The title is left to the closing; the remembered drive is not a folder's business.
    QCOMPARE(control<QLineEdit>("TitleEdit")->text(), QString());
    QVERIFY(control<QLineEdit>("TitleEdit")->isEnabled());
    QCOMPARE(m_app->settings()->drive(), 0);
    clickOk();
    QTRY_VERIFY(!m_editor->isVisible());
    QCOMPARE(TestSupport::querySql(m_file, "SELECT Title FROM Диски WHERE Key = ?", { key }).toString(),
             QStringLiteral(".hidden"));
}

void TestEditForm::driveWithoutMedium_data()
{
    QTest::addColumn<bool>("newDisk");
    QTest::addColumn<QMessageBox::StandardButton>("answer");
    QTest::addColumn<QStringList>("left");
    QTest::newRow("new disk") << true << QMessageBox::NoButton << QStringList();
    QTest::newRow("No keeps") << false << QMessageBox::No << QStringList { "Сталкер" };
    // The user wanted the old items gone before the drive was read.
    QTest::newRow("Yes clears") << false << QMessageBox::Yes << QStringList();
}

void TestEditForm::driveWithoutMedium()
{
    QFETCH(bool, newDisk);
    QFETCH(QMessageBox::StandardButton, answer);
    QFETCH(QStringList, left);
    startProgram();
    m_app->settings()->setDrive(0);
    fakeMachine({ { "sr0", "A|Empty" }, { "sr1", "B|Loaded" } }, "/dev/sr1 /media/cdrom1 udf ro 0 0\n");
    const qint64 key = newDisk ? openNewDisk() : m_film;
    if (!newDisk)
        openExistingDisk(m_film);
    if (answer != QMessageBox::NoButton)
        m_fixture->messages.setNextAnswer(answer);
    auto* button = control<QToolButton>("ScanDriveButton");
    QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(6, button->height() / 2));

    const QList<ScriptedMessageService::Shown> shown = m_fixture->messages.shown();
    QVERIFY(!shown.isEmpty());
    QCOMPARE(shown.last().icon, MessageService::Icon::Information);
    QCOMPARE(shown.last().caption, QStringLiteral("Внимание!"));
    QCOMPARE(shown.last().text, QStringLiteral("Диск /dev/sr0 не готов"));
    QCOMPARE(shown.size(), newDisk ? 1 : 2);
    QCOMPARE(contentsOf(key), left);
    QCOMPARE(m_app->settings()->drive(), 0);
    QVERIFY(control<QAction>("D1")->isChecked());
    QCOMPARE(control<QToolButton>("DelConButton")->isEnabled(), !left.isEmpty());
}

void TestEditForm::discInsertedWhileEditorIsUp()
{
    const QString medium = m_files->path() + "/disc";
    TestSupport::writeFile(medium + "/Фильм.mkv", "v");
    startProgram();
    m_app->settings()->setDrive(0);
    const QString sys = fakeMachine({ { "sr0", "A|Drive" } }, "");
    openExistingDisk(m_film);
    QCOMPARE(control<QToolButton>("ScanDriveButton")->toolTip(),
             "Сканировать диск /dev/sr0\nСодержимое диска будет автоматически записано в базу");
    // The disc goes in and is mounted after the editor came up; a second drive is plugged in.
    TestSupport::writeFile(m_files->path() + "/mounts", "/dev/sr0 " + medium.toUtf8() + " udf ro 0 0\n");
    TestSupport::writeFile(sys + "/sr1/device/type", "5\n");
    m_fixture->messages.setNextAnswer(QMessageBox::No);
    auto* button = control<QToolButton>("ScanDriveButton");
    QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(6, button->height() / 2));
    QCOMPARE(m_fixture->messages.texts(), QStringList { "Очистить содержимое перед сканированием?" });
    QCOMPARE(contentsOf(m_film), (QStringList { "Сталкер", "Фильм.mkv" }));
    QCOMPARE(button->toolTip(),
             "Сканировать диск " + medium + "\nСодержимое диска будет автоматически записано в базу");
    openingMenu(m_editor.get(), "DrivesPopupMenu");
    QCOMPARE(driveCaptions(),
             (QStringList { "D1=" + medium + " A Drive *", "D2=/dev/sr1 ", "-", "FolderItem=Папка..." }));
}

QTEST_MAIN(TestEditForm)
#include "TestEditForm.moc"
