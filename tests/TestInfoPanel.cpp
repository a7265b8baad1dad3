// The information panel: the picture fall-backs, the comment viewer, and the movie page rules.

#include "BaseDataModule.h"
#include "Dataset.h"
#include "GuiTestSupport.h"
#include "InfoPanel.h"
#include "TestSupport.h"

#include <QAction>
#include <QFocusEvent>
#include <QGroupBox>
#include <QImage>
#include <QImageReader>
#include <QLabel>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTextBrowser>

class TestInfoPanel : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void contentTargetSurvivesItsMenu_data();
    void contentTargetSurvivesItsMenu();
    void panelRestsWhileEditorIsUp();
    void pictureFallbacks_data();
    void pictureFallbacks();
    void contentsPagePictureFallsBackToDisk();
    void savePictureWritesJpeg();
    void largePictureIsShownScaled();
    void unreadablePictureSaysSo_data();
    void unreadablePictureSaysSo();
    void commentViewerFollowsTheList();
    void largeCommentShowsItsBeginning_data();
    void largeCommentShowsItsBeginning();
    void moviePageOnlyForOneFilmRow_data();
    void moviePageOnlyForOneFilmRow();
    void premieres_data();
    void premieres();
    void audioAndOptionalLabels();
    void moviePageFitsTheDefaultPanel();

private:
    void picture(const QString& relative, const QColor& colour);
    void startProgram();
    QLabel* label(const QString& name) const { return m_form->findChild<QLabel*>(name); }
    bool shown(const QString& name) const { return !label(name)->isHidden(); }

    ProgramFixture* m_fixture = nullptr;
    std::unique_ptr<Application> m_app;
    MainForm* m_form = nullptr;
    BaseDataModule* m_data = nullptr;
    QString m_file;
    QTemporaryDir m_scans;
    QString m_largeScan;
    qint64 m_disk = 0, m_first = 0, m_second = 0, m_other = 0;
};

// Larger than Qt's default decoding limit of 128 MB at 32 bits a pixel: a 58-megapixel scan.
static const QSize LargeScan(9000, 6500);

void TestInfoPanel::initTestCase()
{
    QVERIFY(qint64(LargeScan.width()) * LargeScan.height() * 4 > 128LL * 1024 * 1024);
    m_largeScan = m_scans.path() + "/scan.jpg";
    TestSupport::writeFile(m_largeScan, TestSupport::jpegPicture(LargeScan, QColor(200, 20, 20)));
    QCOMPARE(QImageReader(m_largeScan).size(), LargeScan);
}

void TestInfoPanel::init()
{
    m_fixture = new ProgramFixture;
    m_fixture->markWasRun();
    m_file = TestSupport::createCatalogue(m_fixture->dataFolder());
    TestSupport::addRow(m_file, "Категории", { { "Category", "Музыка" } });
    TestSupport::addRow(m_file, "Категории", { { "Category", "Кино" }, { "Movie", 1 } });
    m_disk = TestSupport::addDisk(
        m_file, 1, "Фильмы", { { "Cat1", 1 }, { "Comment", "{\\rtf1\\ansi\\ansicpg1251 \\'c4\\'e8\\'f1\\'ea\\par}" } });
    m_first
        = TestSupport::addContent(m_file, m_disk, "Первый", { { "Comment", "{\\rtf1\\ansi Item \\b one\\b0\\par}" } });
    m_second = TestSupport::addContent(m_file, m_disk, "Второй");
    m_other = TestSupport::addDisk(m_file, 2, "Другой");
    TestSupport::addContent(m_file, m_other, "Третий");
    QDir().mkpath(m_fixture->dataFolder() + "/Images/Content");
}

void TestInfoPanel::cleanup()
{
    QVERIFY2(m_fixture->messages.unexpected().isEmpty(), qPrintable(m_fixture->messages.unexpected().join('\n')));
    m_app.reset();
    delete m_fixture;
    m_fixture = nullptr;
}

void TestInfoPanel::picture(const QString& relative, const QColor& colour)
{
    QImage image(40, 30, QImage::Format_RGB32);
    image.fill(colour);
    QVERIFY(image.save(m_fixture->dataFolder() + "/" + relative, "JPG"));
}

void TestInfoPanel::startProgram()
{
    m_app = m_fixture->start();
    m_form = m_app->mainForm();
    m_data = m_app->dataModule();
    QVERIFY(m_data->isConnected());
}

void TestInfoPanel::contentTargetSurvivesItsMenu_data()
{
    QTest::addColumn<int>("reason");
    QTest::addColumn<bool>("kept");
    QTest::newRow("its pop-up menu") << int(Qt::PopupFocusReason) << true;
    QTest::newRow("another program") << int(Qt::ActiveWindowFocusReason) << true;
    QTest::newRow("Tab to another control") << int(Qt::TabFocusReason) << false;
    QTest::newRow("a click elsewhere") << int(Qt::MouseFocusReason) << false;
}

// Right-clicking a content item's picture opens the grid's menu, which takes the focus for a while;
// the menu must still act on the item, not on the disk.
void TestInfoPanel::contentTargetSurvivesItsMenu()
{
    QFETCH(int, reason);
    QFETCH(bool, kept);
    picture(QStringLiteral("Images/Content/Image%1.jpg").arg(m_first), Qt::blue);
    picture(QStringLiteral("Images/Image%1.jpg").arg(m_disk), Qt::red);
    startProgram();
    auto* grid = m_form->findChild<QWidget*>("ConGrid");
    QFocusEvent in(QEvent::FocusIn, Qt::MouseFocusReason);
    QApplication::sendEvent(grid, &in);
    QVERIFY(m_form->infoPanel()->contentPictureTarget());
    QCOMPARE(m_form->findChild<QGroupBox*>("ImageGroupBox")->title(), QStringLiteral("Изображение"));
    QFocusEvent out(QEvent::FocusOut, Qt::FocusReason(reason));
    QApplication::sendEvent(grid, &out);
    QCOMPARE(m_form->infoPanel()->contentPictureTarget(), kept);
    QCOMPARE(m_form->findChild<QGroupBox*>("ImageGroupBox")->title(),
             kept ? QStringLiteral("Изображение") : QStringLiteral("Изображение для диска"));
}

// The disk editor edits the record the panel shows: while it is up, the panel shows no picture and
// offers no lend or return, whatever the editor does to the pictures.
void TestInfoPanel::panelRestsWhileEditorIsUp()
{
    picture(QStringLiteral("Images/Image%1.jpg").arg(m_disk), Qt::red);
    startProgram();
    auto* box = m_form->findChild<QGroupBox*>("ImageGroupBox");
    QVERIFY(!box->isHidden());
    QVERIFY(m_form->action("InOutButton")->isEnabled());
    auto editor = makeEditor(m_app.get());
    openEditorOnDisk(editor.get(), m_data, m_disk);
    QVERIFY(box->isHidden());
    QVERIFY(!m_form->action("InOutButton")->isEnabled());
    // The editor's picture commands change the file, not the resting panel.
    editor->findChild<QTabBar*>("ImageTabControl")->setCurrentIndex(0);
    m_fixture->messages.setNextAnswer(QMessageBox::Ok);
    editor->deleteImageButtonClick();
    QVERIFY(box->isHidden());
    QTest::keyClick(editor.get(), Qt::Key_Escape);
    QTRY_VERIFY(!editor->isVisible());
    QVERIFY(m_form->action("InOutButton")->isEnabled());
    // The picture is gone now, so the panel shows none when it comes back.
    QVERIFY(box->isHidden());
}

void TestInfoPanel::pictureFallbacks_data()
{
    QTest::addColumn<bool>("diskPicture");
    QTest::addColumn<bool>("secondItemPicture");
    QTest::addColumn<bool>("visible");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QColor>("colour");
    QTest::newRow("disk picture") << true << true << true << "Изображение для диска" << QColor(Qt::red);
    QTest::newRow("first item with a picture") << false << true << true << "Изображение" << QColor(Qt::blue);
    QTest::newRow("no picture at all") << false << false << false << "" << QColor();
}

void TestInfoPanel::pictureFallbacks()
{
    QFETCH(bool, diskPicture);
    QFETCH(bool, secondItemPicture);
    QFETCH(bool, visible);
    QFETCH(QString, caption);
    QFETCH(QColor, colour);
    if (diskPicture)
        picture(QStringLiteral("Images/Image%1.jpg").arg(m_disk), Qt::red);
    if (secondItemPicture)
        picture(QStringLiteral("Images/Content/Image%1.jpg").arg(m_second), Qt::blue);
    startProgram();
    auto* box = m_form->findChild<QGroupBox*>("ImageGroupBox");
    QCOMPARE(!box->isHidden(), visible);
    QCOMPARE(m_form->action("SaveImageButton")->isEnabled(), visible);
    // Where no picture is shown the area says so and how to load one.
    QCOMPARE(shown("NoImageLabel"), !visible);
    if (!visible) {
        QVERIFY(label("NoImageLabel")->text().startsWith(QStringLiteral("Нет изображения")));
        QVERIFY(label("NoImageLabel")->isVisible());
        return;
    }
    QCOMPARE(box->title(), caption);
    const QImage shown = label("DVDImage")->pixmap().toImage();
    QVERIFY(!shown.isNull());
    const QColor centre = shown.pixelColor(shown.width() / 2, shown.height() / 2);
    QVERIFY2(qAbs(centre.red() - colour.red()) < 40 && qAbs(centre.blue() - colour.blue()) < 40,
             qPrintable(centre.name()));
    // Another disk without pictures shows none.
    QVERIFY(m_data->diskQuery()->locate("Key", m_other));
    QVERIFY(box->isHidden());
    QVERIFY(!label("NoImageLabel")->isHidden());
}

void TestInfoPanel::contentsPagePictureFallsBackToDisk()
{
    picture(QStringLiteral("Images/Image%1.jpg").arg(m_disk), Qt::red);
    picture(QStringLiteral("Images/Content/Image%1.jpg").arg(m_first), Qt::blue);
    startProgram();
    triggerAction(m_form, "ContentButton");
    QVERIFY(m_data->conQuery()->locate("Key", m_first));
    auto* box = m_form->findChild<QGroupBox*>("ImageGroupBox");
    QCOMPARE(box->title(), QStringLiteral("Изображение"));
    QVERIFY(m_data->conQuery()->locate("Key", m_second));
    QCOMPARE(box->title(), QStringLiteral("Изображение для диска"));
    QVERIFY(!box->isHidden());
    QVERIFY(m_data->conQuery()->locate("LinkKey", m_other));
    QVERIFY(box->isHidden());
}

void TestInfoPanel::savePictureWritesJpeg()
{
    picture(QStringLiteral("Images/Image%1.jpg").arg(m_disk), Qt::green);
    startProgram();
    const QString target = m_fixture->dataFolder() + "/../saved";
    m_fixture->messages.setNextFileName(target);
    triggerAction(m_form, "SaveImageButton");
    QImage saved(target + ".jpg");
    QVERIFY(!saved.isNull());
    QVERIFY(saved.pixelColor(saved.width() / 2, saved.height() / 2).green() > 200);
}

void TestInfoPanel::largePictureIsShownScaled()
{
    QVERIFY(QFile::copy(m_largeScan, m_fixture->dataFolder() + QStringLiteral("/Images/Image%1.jpg").arg(m_disk)));
    startProgram();
    auto* box = m_form->findChild<QGroupBox*>("ImageGroupBox");
    QVERIFY(!box->isHidden());
    QLabel* image = label("DVDImage");
    // Scaled into the box whole, keeping the proportions of the scan.
    const auto fitsTheBox = [image] {
        const QImage shown = image->pixmap().toImage();
        const QSize room = image->size().expandedTo(QSize(120, 120));
        return !shown.isNull() && shown.width() <= room.width() && shown.height() <= room.height()
            && (shown.width() == room.width() || shown.height() == room.height());
    };
    QTRY_VERIFY(fitsTheBox());
    const QImage shown = image->pixmap().toImage();
    QVERIFY(qAbs(double(shown.width()) / shown.height() - double(LargeScan.width()) / LargeScan.height()) < 0.05);
    QVERIFY(shown.pixelColor(shown.width() / 2, shown.height() / 2).red() > 150);
    // A box resized, as by a splitter, gets the picture read again to its new size.
    image->resize(image->width() / 2, image->height());
    QTRY_VERIFY(fitsTheBox());

    // Saving writes the scan itself, not the picture as the panel shows it.
    const QString target = m_fixture->dataFolder() + "/../saved.jpg";
    m_fixture->messages.setNextFileName(target);
    triggerAction(m_form, "SaveImageButton");
    QCOMPARE(TestSupport::readFile(target), TestSupport::readFile(m_largeScan));
}

void TestInfoPanel::unreadablePictureSaysSo_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("text named .jpg") << QByteArray("not a picture at all\n");
    QTest::newRow("empty file") << QByteArray();
    QTest::newRow("JPEG header only") << QByteArray("\xFF\xD8\xFF\xE0\x00\x10JFIF\x00", 11);
}

void TestInfoPanel::unreadablePictureSaysSo()
{
    QFETCH(QByteArray, bytes);
    const QString path = m_fixture->dataFolder() + QStringLiteral("/Images/Image%1.jpg").arg(m_disk);
    TestSupport::writeFile(path, bytes);
    startProgram();
    auto* box = m_form->findChild<QGroupBox*>("ImageGroupBox");
    QVERIFY(!box->isHidden());
    QCOMPARE(box->title(), QStringLiteral("Изображение для диска"));
    QLabel* image = label("DVDImage");
    QVERIFY(!image->isHidden());
    QVERIFY(image->pixmap().isNull());
    QCOMPARE(image->text(), QStringLiteral("Не удалось открыть изображение"));
    QVERIFY2(image->toolTip().contains(QDir::toNativeSeparators(path)), qPrintable(image->toolTip()));
    // Nothing is shown, so there is nothing to save.
    QVERIFY(!m_form->action("SaveImageButton")->isEnabled());

    // A readable picture on the next disk replaces the text.
    picture(QStringLiteral("Images/Image%1.jpg").arg(m_other), Qt::blue);
    QVERIFY(m_data->diskQuery()->locate("Key", m_other));
    QVERIFY(!image->pixmap().isNull());
    QVERIFY(image->text().isEmpty());
    QCOMPARE(image->toolTip(), QStringLiteral("Картинка для диска"));
    QVERIFY(m_form->action("SaveImageButton")->isEnabled());
}

void TestInfoPanel::commentViewerFollowsTheList()
{
    startProgram();
    auto* viewer = m_form->findChild<QTextBrowser*>("ComRichEdit");
    QCOMPARE(viewer->toPlainText(), QStringLiteral("Диск"));
    QVERIFY(m_data->diskQuery()->locate("Key", m_other));
    QVERIFY(viewer->toPlainText().isEmpty());
    triggerAction(m_form, "ContentButton");
    QVERIFY(m_data->conQuery()->locate("Key", m_first));
    QCOMPARE(viewer->toPlainText(), QStringLiteral("Item one"));
    QCOMPARE(viewer->toolTip(), QStringLiteral("Комментарии для содержимого"));
    triggerAction(m_form, "DisksButton");
    QCOMPARE(viewer->toPlainText(), QStringLiteral("Диск"));
    QCOMPARE(viewer->toolTip(), QStringLiteral("Комментарии для диска"));
}

void TestInfoPanel::largeCommentShowsItsBeginning_data()
{
    QTest::addColumn<int>("paragraphs");
    QTest::addColumn<bool>("cut");
    // About 30 characters of RTF a paragraph: the limit lies between the two.
    QTest::newRow("under the limit: whole") << 8000 << false;
    QTest::newRow("over the limit: its beginning") << 12000 << true;
}

// A comment of megabytes would take seconds to read and lay out on every move onto its disk.
void TestInfoPanel::largeCommentShowsItsBeginning()
{
    QFETCH(int, paragraphs);
    QFETCH(bool, cut);
    QString rtf = QStringLiteral("{\\rtf1\\ansi ");
    for (int i = 0; i < paragraphs; ++i)
        rtf += QStringLiteral("\\b %1\\b0  абзац\\par ").arg(i, 5, 10, QLatin1Char('0'));
    rtf += QLatin1Char('}');
    TestSupport::execSql(m_file, "UPDATE Диски SET Comment = ? WHERE Key = ?", { rtf, m_other });
    startProgram();
    auto* viewer = m_form->findChild<QTextBrowser*>("ComRichEdit");
    QVERIFY(m_data->diskQuery()->locate("Key", m_other));
    const QString shown = viewer->toPlainText();
    QVERIFY(shown.startsWith(QStringLiteral("00000 абзац\n00001 абзац")));
    const QString last = QStringLiteral("%1 абзац").arg(paragraphs - 1, 5, 10, QLatin1Char('0'));
    QCOMPARE(shown.contains(last), !cut);
    QCOMPARE(shown.contains(QStringLiteral("Комментарий длинный")), cut);
    if (cut) {
        // Whole paragraphs only, and the rest of the list follows as usual.
        QVERIFY(shown.section('\n', -2, -2).endsWith(QStringLiteral(" абзац")));
        QVERIFY(m_data->diskQuery()->locate("Key", m_disk));
        QCOMPARE(viewer->toPlainText(), QStringLiteral("Диск"));
    }
}

void TestInfoPanel::moviePageOnlyForOneFilmRow_data()
{
    QTest::addColumn<bool>("filmCategory");
    QTest::addColumn<int>("movieRows");
    QTest::addColumn<bool>("shown");
    QTest::newRow("film disk, one movie row") << true << 1 << true;
    QTest::newRow("film disk, two movie rows") << true << 2 << false;
    QTest::newRow("film disk, no movie row") << true << 0 << false;
    QTest::newRow("not a film disk") << false << 1 << false;
}

void TestInfoPanel::moviePageOnlyForOneFilmRow()
{
    QFETCH(bool, filmCategory);
    QFETCH(int, movieRows);
    QFETCH(bool, shown);
    if (!filmCategory)
        TestSupport::execSql(m_file, "UPDATE Диски SET Cat1 = 0, Cat0 = 1 WHERE Key = ?", { m_disk });
    for (int i = 0; i < movieRows; ++i)
        TestSupport::addRow(m_file, "Кино", { { "ConKey", m_first }, { "Title", "Солярис" }, { "MPAA", "pg" } });
    startProgram();
    auto* info = m_form->findChild<QTabWidget*>("InfoControl");
    const int movieIndex = info->indexOf(m_form->findChild<QWidget*>("MovieTabSheet"));
    QCOMPARE(info->isTabVisible(movieIndex), shown);
    QCOMPARE(info->currentIndex(), shown ? movieIndex : 0);
    // The poster command is offered for film disks, and only while the poster window runs it.
    QCOMPARE(m_form->action("LoadPosterButton")->isEnabled(), filmCategory);
    QCOMPARE(m_form->action("MovieInfoButton")->isVisible(), shown);
    QCOMPARE(m_form->action("MovieEditButton")->isEnabled(), filmCategory);
    m_form->infoPanel()->setPosterCommandAvailable(false);
    m_form->infoPanel()->updateMovieTab();
    QVERIFY(!m_form->action("LoadPosterButton")->isEnabled());
    if (shown) {
        QCOMPARE(label("TitleDBLabel")->text(), QStringLiteral("Солярис"));
        QVERIFY(label("MPAADBLabel")->toolTip().startsWith(QStringLiteral("G — ")));
    }
    // The second item has no movie row: the page goes.
    QVERIFY(m_data->conTable()->locate("Key", m_second));
    QVERIFY(!info->isTabVisible(movieIndex));
}

void TestInfoPanel::premieres_data()
{
    QTest::addColumn<QVariant>("world");
    QTest::addColumn<QVariant>("russian");
    QTest::addColumn<QString>("visibleBrackets");
    QTest::addColumn<QString>("middle");
    QTest::newRow("both") << QVariant("1972-03-20") << QVariant("1972-02-05") << "123"
                          << "/";
    QTest::newRow("world only") << QVariant("1972-03-20") << QVariant() << "12"
                                << ")";
    QTest::newRow("russian only") << QVariant() << QVariant("1972-02-05") << "23"
                                  << "(";
    QTest::newRow("none") << QVariant() << QVariant() << ""
                          << "";
}

void TestInfoPanel::premieres()
{
    QFETCH(QVariant, world);
    QFETCH(QVariant, russian);
    QFETCH(QString, visibleBrackets);
    QFETCH(QString, middle);
    TestSupport::addRow(
        m_file, "Кино",
        { { "ConKey", m_first }, { "Year", "1972" }, { "WorldPremiere", world }, { "RusPremiere", russian } });
    startProgram();
    QString visible;
    for (int i = 1; i <= 3; ++i) {
        if (shown(QStringLiteral("YLabel%1").arg(i)))
            visible += QString::number(i);
    }
    QCOMPARE(visible, visibleBrackets);
    if (!middle.isEmpty())
        QCOMPARE(label("YLabel2")->text(), middle);
    if (world.isValid())
        QCOMPARE(label("WorldPrDBLabel")->text(), QStringLiteral("20.03.1972"));
}

void TestInfoPanel::audioAndOptionalLabels()
{
    TestSupport::addRow(m_file, "Кино",
                        { { "ConKey", m_first },
                          { "AudioStreams", 2 },
                          { "Audio1Language", "русский" },
                          { "Audio1Bitrate", 448 },
                          { "Audio2Language", "english" },
                          { "Audio2Bitrate", 0 },
                          { "VideoBitrate", 0 },
                          { "Duration", 0 },
                          { "Signature", "" },
                          { "BonusExist", 1 },
                          { "Bonus", "клипы" },
                          { "Tagline", "Слоган" },
                          { "MPAA", "PG-13" } });
    TestSupport::addRow(m_file, "Кино",
                        { { "ConKey", m_second },
                          { "AudioStreams", 0 },
                          { "Duration", 95 },
                          { "Subtitles", "русские" },
                          { "Signature", "Крупный план" },
                          { "VideoBitrate", 7000 } });
    startProgram();
    auto* audio = m_form->findChild<QWidget*>("AudioPanel");
    QCOMPARE(audio->height(), 62);
    QVERIFY(shown("ABt1DBLabel"));
    QVERIFY(shown("AKbps1Label"));
    QVERIFY(!shown("ABt2DBLabel"));
    QVERIFY(!shown("AKbps2Label"));
    QVERIFY(!shown("VideoBitrateDBLabel"));
    QVERIFY(!shown("VKbpsLabel"));
    QVERIFY(!shown("MinLabel"));
    QVERIFY(!shown("SignLabel"));
    QVERIFY(shown("BonusLabel"));
    QVERIFY(shown("TaglineLabel"));
    QCOMPARE(label("SubtitlesDBLabel")->text(), QStringLiteral("нет"));
    QCOMPARE(label("MPAADBLabel")->toolTip(), QStringLiteral("Детям до 13 лет просмотр не желателен"));

    QVERIFY(m_data->conTable()->locate("Key", m_second));
    QCOMPARE(audio->height(), 0);
    QVERIFY(shown("VideoBitrateDBLabel"));
    QVERIFY(shown("VKbpsLabel"));
    QVERIFY(shown("MinLabel"));
    QVERIFY(shown("SignLabel"));
    QVERIFY(!shown("BonusLabel"));
    QVERIFY(!shown("TaglineLabel"));
    QCOMPARE(label("SubtitlesDBLabel")->text(), QStringLiteral("русские"));
    QCOMPARE(m_form->findChild<QPlainTextEdit*>("StarringDBMemo")->toPlainText(), QString());
}

void TestInfoPanel::moviePageFitsTheDefaultPanel()
{
    TestSupport::addRow(m_file, "Кино",
                        { { "ConKey", m_first },
                          { "Title", "Москва слезам не верит" },
                          { "OrigTitle", "Moskva slezam ne verit" },
                          { "Year", "1979" },
                          { "WorldPremiere", QDate(1980, 2, 11) },
                          { "RusPremiere", QDate(1980, 2, 12) },
                          { "Country", "СССР" },
                          { "Genre", "драма, мелодрама, комедия" },
                          { "Director", "Владимир Меньшов" },
                          { "Producer", "Владимир Меньшов, Иван Иванов" },
                          { "Duration", 150 },
                          { "MPAA", "PG" },
                          { "RatingIMDB", 8.1 },
                          { "RatingKinoPoisk", 8.3 },
                          { "Tagline", "Фильм о любви, дружбе и о Москве" },
                          { "Quality", "DVDRip" },
                          { "Format", "AVI" },
                          { "Subtitles", "русские, английские" },
                          { "VideoCodec", "XviD" },
                          { "Resolution", "720x400" },
                          { "VideoBitrate", 1800 },
                          { "AudioStreams", 2 },
                          { "Audio1Language", "Русский" },
                          { "Audio1Translation", "Оригинал" },
                          { "Audio1Codec", "AC3 5.1" },
                          { "Audio1Bitrate", 448 },
                          { "Audio2Language", "Английский" },
                          { "Audio2Translation", "Дублированный" },
                          { "Audio2Codec", "MP3" },
                          { "Audio2Bitrate", 128 },
                          { "Signature", "Релиз группы" },
                          { "Starring", "Вера Алентова, Алексей Баталов" },
                          { "Description", "Москва, 1958 год." } });
    startProgram();
    m_form->resize(970, 752);
    auto* info = m_form->findChild<QTabWidget*>("InfoControl");
    QTRY_COMPARE(info->currentWidget()->objectName(), QStringLiteral("MovieTabSheet"));
    QTest::qWait(50);

    auto* scroll = m_form->findChild<QScrollArea*>("MovieScroll");
    QWidget* page = m_form->findChild<QWidget*>("MoviePage");
    QVERIFY2(page->width() <= scroll->viewport()->width(),
             qPrintable(QStringLiteral("page %1 in %2").arg(page->width()).arg(scroll->viewport()->width())));
    QVERIFY(!scroll->horizontalScrollBar()->isVisible());
    // Every box shows its whole title, and every shown value lies inside the page, whole: a short
    // value on one line and as wide as its text, a long one wrapped within its height.
    for (QGroupBox* box : page->findChildren<QGroupBox*>())
        QVERIFY2(box->fontMetrics().horizontalAdvance(box->title()) < box->width(), qPrintable(box->title()));
    for (QLabel* label : page->findChildren<QLabel*>()) {
        if (!label->isVisibleTo(page) || label->text().isEmpty())
            continue;
        const QRect inPage(label->mapTo(page, QPoint(0, 0)), label->size());
        const QString what = label->objectName() + " \"" + label->text() + "\"";
        QVERIFY2(inPage.right() < page->width(), qPrintable(what));
        if (label->wordWrap()) {
            // (the tagline keeps to its three lines)
            QVERIFY2(qMin(label->heightForWidth(label->width()), label->maximumHeight()) <= label->height(),
                     qPrintable(what));
        } else {
            QVERIFY2(label->fontMetrics().horizontalAdvance(label->text()) <= label->width(), qPrintable(what));
            QVERIFY2(label->height() < label->fontMetrics().lineSpacing() * 2, qPrintable(what));
        }
    }
}

QTEST_MAIN(TestInfoPanel)
#include "TestInfoPanel.moc"
