// The poster window in the running program, fed by a fake gateway and a fake picture server on
// 127.0.0.1: previews in numeric order with their captions, the film drop-down, the search bar's
// percentages, the download folder's life, the chosen poster stored as the target's picture with its
// address in ImgURL, and posters that cannot be fetched or read.

#include "BaseDataModule.h"
#include "CatalogueModel.h"
#include "Dataset.h"
#include "DlPosterForm.h"
#include "EditForm.h"
#include "FilmProgram.h"
#include "GatewayClient.h"
#include "GuiTestSupport.h"
#include "InfoPanel.h"
#include "MovieCommands.h"
#include "PosterPreviews.h"
#include "RecordCommands.h"
#include "TestSupport.h"

#include <QBuffer>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QTabBar>

namespace {
// Drives the poster window of a running program whose gateway replies each test sets. The pictures
// come from a local HTTP server that serves generated JPEG previews and posters by number. Each
// test sets replies, calls startProgram, opens the window and searches, then checks captions, the
// progress bar, the download folder, the stored picture file and the ImgURL column read by SQL.
// jpeg, previewBytes and posterBytes make a distinct image per number, so a saved file can be
// compared byte for byte with what the server sent. Widgets are found by object name, so the tests
// depend on those names.
QByteArray jpeg(const QColor& colour, const QSize& size)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPG");
    return bytes;
}
// Hue 29·n mod 360 gives each number its own colour (3 gives 87). Previews and posters differ in
// size, saturation and brightness, so a saved file compares equal only to the image of the right
// kind and number.
QByteArray previewBytes(int n)
{
    return jpeg(QColor::fromHsv((n * 29) % 360, 200, 220), QSize(100, 150));
}
QByteArray posterBytes(int n)
{
    return jpeg(QColor::fromHsv((n * 29) % 360, 255, 160), QSize(300, 450));
}
} // namespace

class TestDlPoster : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void previewRules();
    void twelvePostersInNumericOrder();
    void progressOfFourPosters();
    void failedSearches_data();
    void failedSearches();
    void closingRemovesTheDownloadFolder();
    void posterGoesToFocusedContentItem();
    void posterForDiskFromEditorButton();
    void posterThatIsNoPictureKeepsTheOldOne_data();
    void posterThatIsNoPictureKeepsTheOldOne();
    void doubleClickWithoutSelectionDoesNothing();
    void previewThatCannotBeFetchedLeavesAGap();
    void enterInTheTitleBoxSearches();

private:
    void startProgram();
    /// A "kpGetPosters" reply of count posters, each with its preview and poster on the picture server.
    QByteArray postersReply(int count, const QString& posterPath = QString()) const;
    void search(const QString& title);
    QStringList captions() const;
    QString downloadFolder() const { return m_fixture->dataFolder() + "/temp"; }
    QVariant imgUrl(const char* table, qint64 key) const
    {
        return TestSupport::querySql(
            m_fixture->databaseFile(),
            QStringLiteral("SELECT ImgURL FROM %1 WHERE Key = ?").arg(QString::fromUtf8(table)), { key });
    }
    QByteArray fileBytes(const QString& path) const
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    // Owns the fixture, gateway and application that the raw pointers below point into; it is
    // reset in cleanup.
    std::unique_ptr<FilmProgram> m_program;
    ProgramFixture* m_fixture = nullptr;
    FakeGateway* m_gateway = nullptr;
    // Owned here and deleted in cleanup after the program.
    LocalHttpServer* m_pictures = nullptr;
    Application* m_app = nullptr;
    MainForm* m_form = nullptr;
    BaseDataModule* m_data = nullptr;
    DlPosterForm* m_window = nullptr;
    QString m_file;
    // Keys of the disk and of two of its content items, as the program set them up.
    qint64 m_film = 0, m_matrix = 0, m_stalker = 0;
};

void TestDlPoster::init()
{
    // A new program per test, so each test starts without a window, search results or download
    // folder.
    m_program = std::make_unique<FilmProgram>();
    m_fixture = &m_program->fixture;
    m_gateway = &m_program->gateway;
    QVERIFY(m_gateway->isListening());
    m_file = m_program->file;
    m_film = m_program->film;
    m_matrix = m_program->matrix;
    m_stalker = m_program->stalker;
    m_pictures = new LocalHttpServer;
    QVERIFY(m_pictures->isListening());
    m_pictures->setHandler([](const LocalHttpServer::Request& request) {
        const QString path = QString::fromLatin1(request.path);
        // The number is the last path part up to its first dot: "/preview/10.jpg" gives 10.
        const int n = path.section('/', -1).section('.', 0, 0).toInt();
        if (path.startsWith("/preview/"))
            return LocalHttpServer::answer(200, previewBytes(n), "image/jpeg");
        if (path.startsWith("/poster/"))
            return LocalHttpServer::answer(200, posterBytes(n), "image/jpeg");
        if (path == "/page.jpg")
            return LocalHttpServer::answer(200, "<html><body>Кончился трафик</body></html>", "image/jpeg");
        // Any other path, such as "/nothing.jpg", gets a 404.
        return LocalHttpServer::answer(404, "not found", "text/plain");
    });
}

void TestDlPoster::cleanup()
{
    // Any message shown that a test did not expect fails it here, with the texts listed.
    QVERIFY2(m_fixture->messages.unexpected().isEmpty(), qPrintable(m_fixture->messages.unexpected().join('\n')));
    // The window is closed while the program still exists; the program and then the picture server
    // are destroyed after it.
    if (m_window && m_window->isVisible())
        m_window->close();
    m_program.reset();
    m_app = nullptr;
    m_gateway = nullptr;
    delete m_pictures;
    m_pictures = nullptr;
    m_fixture = nullptr;
    m_window = nullptr;
}

void TestDlPoster::startProgram()
{
    m_program->start();
    m_app = m_program->app.get();
    m_form = m_app->mainForm();
    m_data = m_app->dataModule();
    QVERIFY(m_data->isConnected());
    // The poster window is the one the movie commands hold; it exists before it is shown.
    m_window = m_form->movieCommands()->dlPosterForm();
}

// The items as the gateway lists them (Internet.h: width, height, size, previewURL, url, all read as text).
QByteArray TestDlPoster::postersReply(int count, const QString& posterPath) const
{
    QJsonArray list;
    for (int i = 1; i <= count; ++i) {
        // Item i gets height 800+i and size 100+i, so a caption such as "3. 600x803 103 Kb" tells
        // which item it is.
        list.append(QJsonObject { { "width", 600 },
                                  { "height", 800 + i },
                                  { "size", QString::number(100 + i) },
                                  { "previewURL", m_pictures->base() + QStringLiteral("/preview/%1.jpg").arg(i) },
                                  { "url",
                                    posterPath.isEmpty() || i != 3
                                        ? m_pictures->base() + QStringLiteral("/poster/%1.jpg").arg(i)
                                        : posterPath } });
    }
    return QJsonDocument(QJsonObject { { "success", true }, { "list", list } }).toJson(QJsonDocument::Compact);
}

void TestDlPoster::search(const QString& title)
{
    // Opens the window through the main form's action only when it is hidden. A null title keeps
    // whatever the title box holds.
    if (!m_window->isVisible())
        triggerAction(m_form, "LoadPosterButton");
    QTRY_VERIFY(m_window->isVisible());
    auto* box = m_window->findChild<QComboBox*>("TitleComboBox");
    if (!title.isNull())
        box->setEditText(title);
    // The window's own search button shares its object name with the main form's action.
    QTest::mouseClick(m_window->findChild<QPushButton*>("LoadPosterButton"), Qt::LeftButton);
}

QStringList TestDlPoster::captions() const
{
    QStringList texts;
    auto* viewer = m_window->findChild<QListWidget*>("PostersViewer");
    for (int i = 0; i < viewer->count(); ++i)
        texts << viewer->item(i)->text();
    return texts;
}

void TestDlPoster::previewRules()
{
    // Height is given as text and size as a number; both are read as text.
    const QJsonObject item { { "width", 600 }, { "height", "885" }, { "size", 124 } };
    QCOMPARE(PosterPreviews::previewFileName(3, item), QStringLiteral("3. 600x885 124 Kb.jpg"));
    // Members come from another site: a path separator must not lead out of the folder.
    QCOMPARE(PosterPreviews::previewFileName(1, { { "width", "../../x" }, { "height", 1 }, { "size", 2 } }),
             QStringLiteral("1. .._.._xx1 2 Kb.jpg"));
    // Numbers compare as numbers, so 10 comes after 9, where plain text would put "10." first.
    QVERIFY(PosterPreviews::comparePreviews("10. 1x1 1 Kb.jpg", "9. 1x1 1 Kb.jpg") > 0);
    QCOMPARE(PosterPreviews::previewCaption("3. 600x885 124 Kb.jpg"), QStringLiteral("3. 600x885 124 Kb"));
    // From 10 to 100 in four equal parts of 22.5, rounded: 32, 55, 78, 100. No posters gives no
    // steps.
    QCOMPARE(PosterPreviews::progressSteps(10, 4), (QList<int> { 32, 55, 78, 100 }));
    QCOMPARE(PosterPreviews::progressSteps(10, 0), QList<int>());
}

// Twelve posters stand 1 to 12, not in the order of their names; the drop-down offers the films,
// and choosing another one fetches its posters without a new search.
void TestDlPoster::twelvePostersInNumericOrder()
{
    m_gateway->setReply("kpGetPosters", "301", postersReply(12));
    m_gateway->setReply("kpGetPosters", "302", postersReply(2));
    startProgram();
    // Choosing the disk and its content item gives the window that item's title when it opens.
    QVERIFY(m_data->diskQuery()->locate("Key", m_film));
    QVERIFY(m_data->conTable()->locate("Key", m_matrix));
    triggerAction(m_form, "LoadPosterButton");
    QTRY_VERIFY(m_window->isVisible());
    auto* box = m_window->findChild<QComboBox*>("TitleComboBox");
    QCOMPARE(box->currentText(), QStringLiteral("Матрица"));
    // The window stays compact until posters are shown, and is tall after.
    QCOMPARE(m_window->height(), DlPosterForm::CompactHeight);
    search(QString());

    QStringList expected;
    for (int i = 1; i <= 12; ++i)
        expected << QStringLiteral("%1. 600x%2 %3 Kb").arg(i).arg(800 + i).arg(100 + i);
    QCOMPARE(captions(), expected);
    QCOMPARE(m_window->findChild<QLabel*>("NumPostersLabel")->text(), QStringLiteral("Найдено постеров: 12"));
    QCOMPARE(m_window->height(), DlPosterForm::TallHeight);
    // One preview file per poster, named as its caption with ".jpg".
    QCOMPARE(QDir(downloadFolder()).entryList(QDir::Files).size(), 12);
    QCOMPARE(fileBytes(downloadFolder() + "/10. 600x810 110 Kb.jpg"), previewBytes(10));
    QCOMPARE(box->count(), 3);
    QCOMPARE(box->itemText(0), QStringLiteral("Матрица/The Matrix (1999)"));
    QCOMPARE(box->itemText(2), QStringLiteral("Матрица: Революция"));
    QCOMPARE(box->currentIndex(), 0);
    // One film search, then the posters of the first film found, 301.
    QCOMPARE(m_gateway->calls, (QStringList { "kpSearch Матрица", "kpGetPosters 301" }));

    // Picking the second film and searching with the same text asks only for its posters, and the
    // folder is refilled with its two previews.
    box->setCurrentIndex(1);
    search(QString());
    QCOMPARE(m_gateway->calls, (QStringList { "kpSearch Матрица", "kpGetPosters 301", "kpGetPosters 302" }));
    QCOMPARE(captions().size(), 2);
    QCOMPARE(QDir(downloadFolder()).entryList(QDir::Files).size(), 2);

    // A new text searches again.
    search("Сталкер");
    QCOMPARE(m_gateway->calls.last(), QStringLiteral("kpGetPosters 401"));
    QVERIFY(m_gateway->calls.contains("kpSearch Сталкер"));
    QVERIFY(m_fixture->messages.texts().contains("Ошибка парсинга.")); // no posters for 401
    QVERIFY(!QDir(downloadFolder()).exists());
}

void TestDlPoster::progressOfFourPosters()
{
    m_gateway->setReply("kpGetPosters", "401", postersReply(4));
    startProgram();
    QList<int> values;
    auto* bar = m_window->findChild<QProgressBar*>("DlPosterProgressBar");
    // Records every value and checks that the bar is shown whenever the value is not 0.
    connect(bar, &QProgressBar::valueChanged, this, [&](int value) {
        values << value;
        if (value != 0)
            QVERIFY(bar->isVisible());
    });
    search("Сталкер");
    // Two values come before the previews, then the four steps from progressSteps(10, 4), then 0
    // as the bar hides.
    QCOMPARE(values, (QList<int> { 5, 10, 32, 55, 78, 100, 0 }));
    QVERIFY(!bar->isVisible());
    QVERIFY(m_window->findChild<QComboBox*>("TitleComboBox")->isVisible());
    QCOMPARE(captions().size(), 4);
}

void TestDlPoster::failedSearches_data()
{
    QTest::addColumn<QString>("method");
    QTest::addColumn<QString>("argument");
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<QStringList>("messages");
    // Each row sets one gateway reply to a failure after a good search has been done.
    QTest::newRow("search's gateway error") << "kpSearch"
                                            << "Сталкер" << QByteArray(R"({"success":false,"errno":1})")
                                            << QStringList { "Не удалось соединиться с сайтом www.kinopoisk.ru!" };
    QTest::newRow("posters not a reply") << "kpGetPosters"
                                         << "401" << QByteArray("<html>")
                                         << QStringList { "Не удалось соединиться с сервером!" };
    QTest::newRow("no film") << "kpSearch"
                             << "Сталкер" << QByteArray(R"({"success":true,"list":[]})")
                             << QStringList { "Постеров по вашему запросу не найдено!" };
    QTest::newRow("no posters") << "kpGetPosters"
                                << "401" << QByteArray(R"({"success":true,"list":[]})")
                                << QStringList { "Постеров по вашему запросу не найдено!" };
}

// A failed search shows one message, leaves the window compact and no download folder.
void TestDlPoster::failedSearches()
{
    QFETCH(QString, method);
    QFETCH(QString, argument);
    QFETCH(QByteArray, reply);
    QFETCH(QStringList, messages);
    // A good search comes first, so the failure must clear captions and a folder that really
    // exist.
    m_gateway->setReply("kpGetPosters", "401", postersReply(3));
    startProgram();
    search("Сталкер");
    QCOMPARE(captions().size(), 3);
    QVERIFY(QDir(downloadFolder()).exists());
    m_gateway->setReply(method, argument, reply);
    // Cleared so that only messages from the failed search are compared.
    m_fixture->messages.clear();
    search("Сталкер");
    QCOMPARE(m_fixture->messages.texts(), messages);
    QCOMPARE(m_window->height(), DlPosterForm::CompactHeight);
    QVERIFY(captions().isEmpty());
    QVERIFY(m_window->findChild<QLabel*>("NumPostersLabel")->text().isEmpty());
    QVERIFY(!QDir(downloadFolder()).exists());
}

void TestDlPoster::closingRemovesTheDownloadFolder()
{
    m_gateway->setReply("kpGetPosters", "301", postersReply(2));
    startProgram();
    search("Матрица");
    QVERIFY(QDir(downloadFolder()).exists());
    QCOMPARE(m_window->findChild<QComboBox*>("TitleComboBox")->count(), 3);
    // Closing removes the folder, empties the film drop-down and returns the window to the compact
    // height.
    m_window->close();
    QVERIFY(!m_window->isVisible());
    QVERIFY(!QDir(downloadFolder()).exists());
    QCOMPARE(m_window->findChild<QComboBox*>("TitleComboBox")->count(), 0);
    QCOMPARE(m_window->height(), DlPosterForm::CompactHeight);
}

// Poster 3 while the content grid holds the focus: the content item's picture and ImgURL.
void TestDlPoster::posterGoesToFocusedContentItem()
{
    m_gateway->setReply("kpGetPosters", "401", postersReply(4));
    startProgram();
    QVERIFY(m_data->diskQuery()->locate("Key", m_film));
    QVERIFY(m_data->conTable()->locate("Key", m_stalker));
    auto* grid = m_form->findChild<QWidget*>("ConGrid");
    // A FocusIn sent straight to the content grid makes the info panel target the content item's
    // picture without real window focus.
    QFocusEvent in(QEvent::FocusIn, Qt::MouseFocusReason);
    QApplication::sendEvent(grid, &in);
    QVERIFY(m_form->infoPanel()->contentPictureTarget());
    triggerAction(m_form, "LoadPosterButton");
    QTRY_VERIFY(m_window->isVisible());
    QCOMPARE(m_window->findChild<QComboBox*>("TitleComboBox")->currentText(), QStringLiteral("Сталкер"));
    search(QString());
    auto* viewer = m_window->findChild<QListWidget*>("PostersViewer");
    QCOMPARE(viewer->count(), 4);
    // Row 2 holds poster 3, since previews stand in numeric order.
    viewer->setCurrentRow(2);
    QVERIFY(viewer->currentItem()->text().startsWith("3. "));
    // The double-click slot is called directly on the current item.
    m_window->postersViewerDblClick();

    const QString url = m_pictures->base() + "/poster/3.jpg";
    // The poster is stored as Image<key>.jpg under Images/Content, and ImgURL is set for that item
    // only. The other item, the disk and the disk's picture stay untouched.
    QCOMPARE(fileBytes(m_fixture->dataFolder() + QStringLiteral("/Images/Content/Image%1.jpg").arg(m_stalker)),
             posterBytes(3));
    QCOMPARE(imgUrl("Содержимое", m_stalker).toString(), url);
    QVERIFY(imgUrl("Содержимое", m_matrix).isNull());
    QVERIFY(imgUrl("Диски", m_film).isNull());
    QVERIFY(!QFile::exists(m_fixture->dataFolder() + QStringLiteral("/Images/Image%1.jpg").arg(m_film)));
    // After storing, the window closes and the download folder is gone.
    QVERIFY(!m_window->isVisible());
    QVERIFY(!QDir(downloadFolder()).exists());
    QVERIFY(m_fixture->messages.texts().isEmpty());
    QVERIFY(m_form->findChild<QWidget*>("DVDImage")->isVisible());
}

// From the disk editor's button on the disk tab: the disk's picture and ImgURL.
void TestDlPoster::posterForDiskFromEditorButton()
{
    m_gateway->setReply("kpGetPosters", "301", postersReply(3));
    startProgram();
    EditForm* editor = m_form->recordCommands()->editForm();
    // openEditorOnDisk opens the editor on the film disk, and tab 0 of ImageTabControl makes the
    // disk the target.
    openEditorOnDisk(editor, m_data, m_film);
    QVERIFY(m_data->conTable()->locate("Key", m_matrix));
    auto* tabs = editor->findChild<QTabBar*>("ImageTabControl");
    tabs->setCurrentIndex(0);
    auto* button = editor->findChild<QPushButton*>("DlPosterBitBtn");
    QVERIFY(button->isEnabled());
    QTest::mouseClick(button, Qt::LeftButton);
    QTRY_VERIFY(m_window->isVisible());
    search(QString());
    auto* viewer = m_window->findChild<QListWidget*>("PostersViewer");
    viewer->setCurrentRow(0);
    m_window->postersViewerDblClick();
    QCOMPARE(m_fixture->messages.texts(), QStringList());
    QCOMPARE(fileBytes(m_fixture->dataFolder() + QStringLiteral("/Images/Image%1.jpg").arg(m_film)), posterBytes(1));
    QCOMPARE(imgUrl("Диски", m_film).toString(), m_pictures->base() + "/poster/1.jpg");
    // Once the disk has a picture, its delete button is enabled.
    QVERIFY(editor->findChild<QWidget*>("DeleteImageButton")->isEnabled());
    QVERIFY(!QFile::exists(m_fixture->dataFolder() + QStringLiteral("/Images/Content/Image%1.jpg").arg(m_matrix)));

    // On the content tab the poster goes to the content item.
    tabs->setCurrentIndex(1);
    QTest::mouseClick(button, Qt::LeftButton);
    QTRY_VERIFY(m_window->isVisible());
    search(QString());
    viewer->setCurrentRow(1);
    m_window->postersViewerDblClick();
    QCOMPARE(fileBytes(m_fixture->dataFolder() + QStringLiteral("/Images/Content/Image%1.jpg").arg(m_matrix)),
             posterBytes(2));
    QCOMPARE(imgUrl("Содержимое", m_matrix).toString(), m_pictures->base() + "/poster/2.jpg");
    QCOMPARE(imgUrl("Диски", m_film).toString(), m_pictures->base() + "/poster/1.jpg");
    editor->close();
}

void TestDlPoster::posterThatIsNoPictureKeepsTheOldOne_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("message");
    // Each address becomes item 3's poster url; those starting with '/' are put on the picture
    // server.
    QTest::newRow("error page") << "/page.jpg"
                                << "Не удалось открыть файл!";
    QTest::newRow("not found page") << "/nothing.jpg"
                                    << "Не удалось открыть файл!";
    QTest::newRow("no server") << "http://127.0.0.1:1/poster.jpg"
                               << "Не удалось загрузить постер!";
    // A file address is not fetched and gives the same message as an unreachable server.
    QTest::newRow("file address") << "file:///etc/hostname"
                                  << "Не удалось загрузить постер!";
}

void TestDlPoster::posterThatIsNoPictureKeepsTheOldOne()
{
    QFETCH(QString, address);
    QFETCH(QString, message);
    const QString url = address.startsWith('/') ? m_pictures->base() + address : address;
    m_gateway->setReply("kpGetPosters", "301", postersReply(3, url));
    const QString picture = m_fixture->dataFolder() + QStringLiteral("/Images/Image%1.jpg").arg(m_film);
    // An old picture is written before the program starts, to show that a failed fetch leaves it
    // as it was.
    QDir().mkpath(QFileInfo(picture).absolutePath());
    const QByteArray old = jpeg(Qt::red, QSize(20, 30));
    {
        QFile f(picture);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(old);
    }
    startProgram();
    search("Матрица");
    auto* viewer = m_window->findChild<QListWidget*>("PostersViewer");
    viewer->setCurrentRow(2);
    m_window->postersViewerDblClick();
    QCOMPARE(m_fixture->messages.texts(), QStringList { message });
    QCOMPARE(fileBytes(picture), old);
    // The Images folder holds only the old picture and no other file.
    QCOMPARE(QDir(QFileInfo(picture).absolutePath()).entryList(QDir::Files),
             QStringList { QFileInfo(picture).fileName() });
    QVERIFY(imgUrl("Диски", m_film).isNull());
    // The window closes even when the poster could not be stored.
    QVERIFY(!m_window->isVisible());
}

void TestDlPoster::doubleClickWithoutSelectionDoesNothing()
{
    m_gateway->setReply("kpGetPosters", "301", postersReply(2));
    startProgram();
    search("Матрица");
    auto* viewer = m_window->findChild<QListWidget*>("PostersViewer");
    // With no current item, the slot must leave the window open with its list and drop-down.
    viewer->clearSelection();
    viewer->setCurrentItem(nullptr);
    m_window->postersViewerDblClick();
    QVERIFY(m_window->isVisible());
    QCOMPARE(m_window->findChild<QComboBox*>("TitleComboBox")->count(), 3);
    QCOMPARE(captions().size(), 2);
}

// Only http and https are fetched: a preview at another address leaves no file, the count stays that
// of the list, and each preview still leads to the poster of its own number.
void TestDlPoster::previewThatCannotBeFetchedLeavesAGap()
{
    // A four-item reply whose second preview gets a file address.
    QJsonObject reply = QJsonDocument::fromJson(postersReply(4)).object();
    QJsonArray list = reply.value("list").toArray();
    QJsonObject second = list.at(1).toObject();
    second.insert("previewURL", "file:///etc/hostname");
    list.replace(1, second);
    reply.insert("list", list);
    m_gateway->setReply("kpGetPosters", "401", QJsonDocument(reply).toJson());
    startProgram();
    search("Сталкер");
    // The label counts list items (4), though only three previews are shown. "3." in second place
    // shows that each preview keeps its own number.
    QCOMPARE(m_window->findChild<QLabel*>("NumPostersLabel")->text(), QStringLiteral("Найдено постеров: 4"));
    const QStringList shown = captions();
    QCOMPARE(shown.size(), 3);
    QVERIFY(shown.at(1).startsWith("3. "));
    // Only the three http previews reached the picture server.
    QCOMPARE(m_pictures->requests.size(), 3);
    QVERIFY(m_fixture->messages.texts().isEmpty());
}

void TestDlPoster::enterInTheTitleBoxSearches()
{
    m_gateway->setReply("kpGetPosters", "401", postersReply(2));
    startProgram();
    triggerAction(m_form, "LoadPosterButton");
    QTRY_VERIFY(m_window->isVisible());
    auto* box = m_window->findChild<QComboBox*>("TitleComboBox");
    // Return with empty text shows a message and calls nothing on the gateway.
    box->setEditText(QString());
    QTest::keyClick(box->lineEdit(), Qt::Key_Return);
    QCOMPARE(m_fixture->messages.texts(), QStringList { "Задайте строку поиска!" });
    QVERIFY(m_gateway->calls.isEmpty());
    box->setEditText("Сталкер");
    QTest::keyClick(box->lineEdit(), Qt::Key_Return);
    QCOMPARE(m_gateway->calls, (QStringList { "kpSearch Сталкер", "kpGetPosters 401" }));
    QCOMPARE(captions().size(), 2);
    // The drop-down then holds the one film found for this text.
    QCOMPARE(box->count(), 1);
}

QTEST_MAIN(TestDlPoster)
#include "TestDlPoster.moc"
