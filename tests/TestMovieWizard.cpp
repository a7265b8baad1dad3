// The movie information editor in the running program, fed by a fake gateway on 127.0.0.1: the
// hand-overs from the disk editor and from the main window's movie page, search with the first result
// fetched and the others offered in the results menu, what a confirmed, cancelled or emptied record
// leaves in the catalogue, the gateway's failures, a gateway that hangs (time-out, "Отмена", the
// window kept moving), the genre list, audio tracks, bonus, clearing; the gateway's address in
// "Параметры..."; the progress window following a download; and the movie commands a film disk offers.

#include "BaseDataModule.h"
#include "CatalogueModel.h"
#include "Dataset.h"
#include "EditForm.h"
#include "FilmProgram.h"
#include "FileDownload.h"
#include "GatewayClient.h"
#include "GatewayOptionsForm.h"
#include "GatewayPaths.h"
#include "LocalGateway.h"
#include "GuiTestSupport.h"
#include "InfoPanel.h"
#include "MovieCommands.h"
#include "MovieWizardForm.h"
#include "ProgressAnimation.h"
#include "ProgressDlForm.h"
#include "RecordCommands.h"
#include "TestSupport.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QNetworkAccessManager>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QToolButton>

namespace {
// Time-out, in milliseconds, given to the gateway client when the gateway is made silent. It keeps
// the failure well inside the default five-second wait of the QTRY macros, so the time-out can be
// observed before they give up.
constexpr int ShortTimeoutMs = 400;
}

// Each private slot is one test case. QtTest runs init before every case and cleanup after it, so
// every case gets a freshly built program, database file and fake gateway, and no state carries
// over between cases.
class TestMovieWizard : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void searchFillsFirstResultAndOffersAll();
    void oneResultAttachesNoMenu();
    void confirmedNewRecordIsPosted();
    void newRecordDiscarded_data();
    void newRecordDiscarded();
    void existingRecordCannotBeDiscarded();
    void moviePageDoubleClickEditsAndShowsRecord();
    void searchFailures_data();
    void searchFailures();
    void fillFailureKeepsWhatCameBefore();
    void hungGatewayTimesOutWhileWindowMoves();
    void cancelEndsTheCall();
    void genreListTicksAndRewrites();
    void audioTracks();
    void bonusFollowsItsBox();
    void clearFormDeletesStoredRecord();
    void yearZeroShowsEmpty();
    void gatewayOptions();
    void progressFollowsDownload();
    void movieCommandsOfferedOnFilmDisks();

private:
    void startProgram();
    // Looks up a named child of the wizard. When the name is absent it logs a warning and returns
    // null, so a wrong name shows in the output before the caller's dereference fails.
    template <typename T> T* control(const QString& name) const
    {
        T* widget = m_wizard->findChild<T*>(name);
        if (!widget)
            qWarning("no control %s", qPrintable(name));
        return widget;
    }
    // Dereferences the found line edit directly, so it expects the name to exist and to be a
    // QLineEdit.
    QString text(const char* name) const { return control<QLineEdit>(name)->text(); }
    /// The disk editor's hand-over on one content item of the film disk.
    void openFromDiskEditor(qint64 item);
    /// The main window's command on one content item of the film disk.
    void openFromMainWindow(qint64 item);
    void search();
    void clickOk();
    int movieRows(qint64 item) const;
    QVariant stored(const QString& field, qint64 item) const;
    QStringList messageTexts() const { return m_fixture->messages.texts(); }

    // Owns the fixture, the gateway and the application. The raw pointers below point into it and
    // are cleared in cleanup once it is reset.
    std::unique_ptr<FilmProgram> m_program;
    ProgramFixture* m_fixture = nullptr;
    FakeGateway* m_gateway = nullptr;
    Application* m_app = nullptr;
    MainForm* m_form = nullptr;
    BaseDataModule* m_data = nullptr;
    MovieWizardForm* m_wizard = nullptr;
    ProgressDlForm* m_progress = nullptr;
    QString m_file;
    // Keys of the film disk and of its content items. m_solaris is added in init without a movie
    // record, while m_stalker gets one there; the tests use the two to tell the new-record path
    // from the existing-record path.
    qint64 m_film = 0, m_matrix = 0, m_stalker = 0, m_solaris = 0;
};

// Builds the program without starting it. This lets a test set gateway replies or silence before
// startProgram, since those must be in place before the first call is made.
void TestMovieWizard::init()
{
    m_program = std::make_unique<FilmProgram>();
    m_fixture = &m_program->fixture;
    m_gateway = &m_program->gateway;
    QVERIFY(m_gateway->isListening());
    m_file = m_program->file;
    m_film = m_program->film;
    m_matrix = m_program->matrix;
    m_stalker = m_program->stalker;
    // A content item that never gets a movie record, used wherever a new record must be created
    // and then discarded.
    m_solaris = TestSupport::addContent(m_file, m_film, "Солярис");
    // Gives Сталкер a stored record whose values later cases rely on. Year "0" must show as an
    // empty box. Only the first two genres end up ticked, and rewriting the genre text drops the
    // third. The KinoPoisk 7.9 is replaced by a search. One audio stream gives the "(1)" title.
    // BonusExist 0 leaves the bonus box unticked.
    TestSupport::addRow(m_file, "Кино",
                        { { "ConKey", m_stalker },
                          { "Title", "Сталкер" },
                          { "Year", "0" },
                          { "Country", "СССР" },
                          { "Genre", "драма, комедия, арт-хаус" },
                          { "RatingKinoPoisk", 7.9 },
                          { "RatingIMDB", 8.1 },
                          { "Quality", "DVDRip" },
                          { "AudioStreams", 1 },
                          { "BonusExist", 0 } });
}

void TestMovieWizard::cleanup()
{
    // Fails the case if any message box appeared that the fixture was not told to expect. The
    // offending texts are joined into the failure message.
    QVERIFY2(m_fixture->messages.unexpected().isEmpty(), qPrintable(m_fixture->messages.unexpected().join('\n')));
    // Closes a wizard still on screen while its owning program is alive. The program and its
    // windows are destroyed only on the reset that follows.
    if (m_wizard && m_wizard->isVisible())
        m_wizard->close();
    m_program.reset();
    m_app = nullptr;
    m_gateway = nullptr;
    m_fixture = nullptr;
    m_wizard = nullptr;
}

void TestMovieWizard::startProgram()
{
    // Starts the application. The application, main window and data module pointers are read only
    // after this. A failing QVERIFY here returns from this helper only, not from the calling case.
    m_program->start();
    m_app = m_program->app.get();
    m_form = m_app->mainForm();
    m_data = m_app->dataModule();
    QVERIFY(m_data->isConnected());
    // Both the wizard and the progress window are owned by the movie commands, so the same objects
    // are reused by every opening within one case.
    MovieCommands* movies = m_form->movieCommands();
    m_wizard = movies->movieWizardForm();
    m_progress = movies->progressDlForm();
}

void TestMovieWizard::openFromDiskEditor(qint64 item)
{
    // The item is used only to position the content table. The wizard opens on whatever content
    // row is current, so the locate must come before the button click, and the button must already
    // be enabled by then.
    EditForm* editor = m_form->recordCommands()->editForm();
    openEditorOnDisk(editor, m_data, m_film);
    QVERIFY(m_data->conTable()->locate("Key", item));
    auto* button = editor->findChild<QPushButton*>("MovieWizardBitBtn");
    QVERIFY(button->isEnabled());
    QTest::mouseClick(button, Qt::LeftButton);
    QTRY_VERIFY(m_wizard->isVisible());
}

void TestMovieWizard::openFromMainWindow(qint64 item)
{
    // The main-window command needs both the disk query and the content table positioned: first
    // the film disk, then the item on it.
    QVERIFY(m_data->diskQuery()->locate("Key", m_film));
    QVERIFY(m_data->conTable()->locate("Key", item));
    triggerAction(m_form, "MovieEditButton");
    QTRY_VERIFY(m_wizard->isVisible());
}

void TestMovieWizard::search()
{
    // A search is asynchronous. It is finished only when the wizard is no longer busy and the
    // progress window has closed, which covers both the search call and the fetch of a result.
    QTest::mouseClick(control<QToolButton>("LoadInfoMenuButton"), Qt::LeftButton);
    QTRY_VERIFY(!m_wizard->isBusy() && !m_progress->isVisible());
}

void TestMovieWizard::clickOk()
{
    // Waits for the window to close, since the record is written as part of closing.
    QTest::mouseClick(control<QPushButton>("OkButton"), Qt::LeftButton);
    QTRY_VERIFY(!m_wizard->isVisible());
}

int TestMovieWizard::movieRows(qint64 item) const
{
    // Counts rows directly in the database file, bypassing the program's dataset. This shows only
    // what was actually posted, not pending edits.
    return TestSupport::querySql(m_fixture->databaseFile(), "SELECT COUNT(*) FROM Кино WHERE ConKey = ?", { item })
        .toInt();
}

QVariant TestMovieWizard::stored(const QString& field, qint64 item) const
{
    // The column name is quoted into the SQL text while the item key is bound as a parameter. A
    // missing row yields a null QVariant, which some cases check for.
    return TestSupport::querySql(m_fixture->databaseFile(),
                                 QStringLiteral("SELECT \"%1\" FROM Кино WHERE ConKey = ?").arg(field), { item });
}

// --- search ----------------------------------------------------------------------------------------

void TestMovieWizard::searchFillsFirstResultAndOffersAll()
{
    startProgram();
    openFromDiskEditor(m_matrix);
    // A new record starts with the content item's text as its title, and may be cancelled.
    QCOMPARE(text("TitleDBEdit"), QStringLiteral("Матрица"));
    QVERIFY(control<QPushButton>("CancelButton")->isEnabled());
    // A new record opened from the disk editor can be discarded, so the window's close mode is
    // "Cancel".
    QCOMPARE(m_wizard->closeMode(), QStringLiteral("Cancel"));
    search();
    // The gateway returns three results for Матрица, but only the first one (id 301) is fetched;
    // the other two are merely listed.
    QCOMPARE(m_gateway->calls, QStringList({ "kpSearch Матрица", "kpGetMovie 301" }));
    QVERIFY2(messageTexts().isEmpty(), qPrintable(messageTexts().join('|')));

    QCOMPARE(text("TitleDBEdit"), QStringLiteral("Матрица"));
    QCOMPARE(text("OrigTitleDBEdit"), QStringLiteral("The Matrix"));
    QCOMPARE(text("YearDBNumericEdit"), QStringLiteral("1999"));
    QCOMPARE(text("CountryDBEdit"), QStringLiteral("США, Австралия"));
    QCOMPARE(text("GenreDBButtonEdit"), QStringLiteral("фантастика, боевик"));
    QCOMPARE(text("KPDBEdit"), QStringLiteral("8.5"));
    QCOMPARE(text("IMDBDBEdit"), QStringLiteral("8.7"));
    QCOMPARE(text("DurationDBNumericEdit"), QStringLiteral("136"));
    QCOMPARE(control<QDateEdit>("WorldDateDBDateTimeEdit")->date(), QDate(1999, 3, 24));
    QCOMPARE(control<QDateEdit>("RusDateDBDateTimeEdit")->date(), QDate(1999, 10, 14));
    QVERIFY(control<QPlainTextEdit>("StarringDBMemo")->toPlainText().startsWith(QStringLiteral("Киану Ривз")));
    QCOMPARE(control<QLineEdit>("MPAADBEdit")->toolTip(),
             QStringLiteral("Лицам до 17 лет обязательно присутствие взрослого"));
    // Genres are ticked in the list's own order. So the box text "фантастика, боевик" yields the
    // ticked list "боевик", "фантастика".
    auto* genres = control<QListWidget>("GenreCheckList");
    QStringList ticked;
    for (int i = 0; i < genres->count(); ++i) {
        if (genres->item(i)->checkState() == Qt::Checked)
            ticked << genres->item(i)->text();
    }
    QCOMPARE(ticked, QStringList({ "боевик", "фантастика" }));

    // Three results: the menu offers all three, the first included.
    QVERIFY(m_wizard->isResultsMenuAttached());
    QMenu* menu = m_wizard->resultsMenu();
    QCOMPARE(menu->objectName(), QStringLiteral("SearchResultsPopupMenu"));
    const QList<QAction*> items = menu->actions();
    QCOMPARE(items.size(), 3);
    QStringList captions, names;
    for (QAction* item : items) {
        captions << item->text();
        names << item->objectName();
    }
    // Each caption joins the title, a slash, the original title and the year in parentheses. The
    // third result carries only its title and shows just that.
    QCOMPARE(captions,
             QStringList({ "Матрица/The Matrix (1999)", "Матрица: Перезагрузка/The Matrix Reloaded (2003)",
                           "Матрица: Революция" }));
    // Menu items are named N1, N2, N3 in result order, and each one's data holds the id to fetch;
    // the second holds 302.
    QCOMPARE(names, QStringList({ "N1", "N2", "N3" }));
    QCOMPARE(items[1]->data().toLongLong(), 302);

    // Another result: fetched, and the title's change takes the menu away.
    items[1]->trigger();
    // Picking a menu item starts its own fetch, so the case waits for the progress window to close
    // again.
    QTRY_VERIFY(!m_progress->isVisible());
    QCOMPARE(m_gateway->calls.last(), QStringLiteral("kpGetMovie 302"));
    QCOMPARE(text("TitleDBEdit"), QStringLiteral("Матрица: Перезагрузка"));
    QCOMPARE(text("YearDBNumericEdit"), QStringLiteral("2003"));
    QVERIFY(!m_wizard->isResultsMenuAttached());
    QVERIFY(menu->actions().isEmpty());
    // The next click searches again, with the title as it now is.
    search();
    // The search with the new title adds exactly one call. Nothing is found, so no fetch follows,
    // and the count goes from three to four.
    QCOMPARE(m_gateway->calls.size(), 4);
    QCOMPARE(m_gateway->calls[3], QStringLiteral("kpSearch Матрица: Перезагрузка"));
    QCOMPARE(messageTexts(), QStringList({ "По вашему запросу ничего не найдено!" }));
}

void TestMovieWizard::oneResultAttachesNoMenu()
{
    startProgram();
    openFromDiskEditor(m_stalker);
    search();
    // A single result is still fetched (id 401), but with nothing else to offer the menu stays
    // detached and empty.
    QCOMPARE(m_gateway->calls, QStringList({ "kpSearch Сталкер", "kpGetMovie 401" }));
    QVERIFY(!m_wizard->isResultsMenuAttached());
    QVERIFY(m_wizard->resultsMenu()->actions().isEmpty());
    QCOMPARE(text("DirectorDBEdit"), QStringLiteral("Андрей Тарковский"));
}

// --- what closing leaves ------------------------------------------------------------------------------

void TestMovieWizard::confirmedNewRecordIsPosted()
{
    startProgram();
    openFromDiskEditor(m_matrix);
    search();
    // Searching alone writes nothing: the row appears only once OK posts it.
    QCOMPARE(movieRows(m_matrix), 0);
    clickOk();
    QCOMPARE(movieRows(m_matrix), 1);
    QCOMPARE(stored("Title", m_matrix).toString(), QStringLiteral("Матрица"));
    QCOMPARE(stored("OrigTitle", m_matrix).toString(), QStringLiteral("The Matrix"));
    QCOMPARE(stored("WorldPremiere", m_matrix).toString(), QStringLiteral("1999-03-24"));
    // The Oscars count and the other fetched fields arrive with the fetched record. AudioStreams
    // and BonusExist hold 1 and 0 for the new record.
    QCOMPARE(stored("Oscars", m_matrix).toInt(), 4);
    QCOMPARE(stored("AudioStreams", m_matrix).toInt(), 1);
    QCOMPARE(stored("BonusExist", m_matrix).toInt(), 0);
    // Browse state shows the edit was posted and not left open on the dataset.
    QCOMPARE(m_data->movieTable()->state(), Dataset::State::Browse);
}

// Four ways of closing a new record without keeping it. The "empty" row clears the preset title so
// that every box is empty; then even OK discards the record.
void TestMovieWizard::newRecordDiscarded_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("Отмена") << "cancel";
    QTest::newRow("close box") << "close";
    QTest::newRow("Escape") << "escape";
    QTest::newRow("OK with every box empty") << "empty";
}

void TestMovieWizard::newRecordDiscarded()
{
    QFETCH(QString, how);
    startProgram();
    openFromDiskEditor(m_solaris);
    if (how == "empty") {
        control<QLineEdit>("TitleDBEdit")->clear();
        QVERIFY(m_wizard->isMovieFormEmpty());
        clickOk();
    } else {
        // Typing a country makes the form non-empty, so the first three ways discard real input,
        // not an empty record.
        typeText(control<QLineEdit>("CountryDBEdit"), QStringLiteral("СССР"));
        QVERIFY(!m_wizard->isMovieFormEmpty());
        if (how == "cancel")
            QTest::mouseClick(control<QPushButton>("CancelButton"), Qt::LeftButton);
        else if (how == "close")
            m_wizard->close();
        else
            QTest::keyClick(m_wizard, Qt::Key_Escape);
        QTRY_VERIFY(!m_wizard->isVisible());
    }
    QVERIFY2(messageTexts().isEmpty(), qPrintable(messageTexts().join('|')));
    QCOMPARE(movieRows(m_solaris), 0);
    // One row in the whole table is Сталкер's from init, so no row for Солярис was left behind by
    // any of the four ways.
    QCOMPARE(TestSupport::querySql(m_fixture->databaseFile(), "SELECT COUNT(*) FROM Кино").toInt(), 1);
    QCOMPARE(m_data->movieTable()->state(), Dataset::State::Browse);
}

void TestMovieWizard::existingRecordCannotBeDiscarded()
{
    startProgram();
    openFromDiskEditor(m_stalker);
    // A stored record cannot be cancelled: Cancel is disabled and the close mode is "Ok".
    QVERIFY(!control<QPushButton>("CancelButton")->isEnabled());
    QCOMPARE(m_wizard->closeMode(), QStringLiteral("Ok"));
    control<QLineEdit>("CountryDBEdit")->clear();
    typeText(control<QLineEdit>("CountryDBEdit"), QStringLiteral("Россия"));
    // Closing with the close box keeps the edited country, which the database then shows.
    m_wizard->close();
    QTRY_VERIFY(!m_wizard->isVisible());
    QCOMPARE(movieRows(m_stalker), 1);
    QCOMPARE(stored("Country", m_stalker).toString(), QStringLiteral("Россия"));
}

void TestMovieWizard::moviePageDoubleClickEditsAndShowsRecord()
{
    startProgram();
    QVERIFY(m_data->diskQuery()->locate("Key", m_film));
    QVERIFY(m_data->conTable()->locate("Key", m_stalker));
    auto* info = m_form->findChild<QTabWidget*>("InfoControl");
    // The double click is only meaningful once the main window's info panel has switched to the
    // movie page for the current item.
    QTRY_COMPARE(info->currentWidget()->objectName(), QStringLiteral("MovieTabSheet"));
    auto* page = m_form->findChild<QWidget*>("MoviePage");
    QTest::mouseDClick(page, Qt::LeftButton);
    QTRY_VERIFY(m_wizard->isVisible());
    // The wizard opened by the double click edits the stored Сталкер record, which cannot be
    // cancelled.
    QVERIFY(!control<QPushButton>("CancelButton")->isEnabled());
    search();
    QCOMPARE(text("IMDBDBEdit"), QString());
    // A KinoPoisk rating arrived (8.1): it replaces the old one; IMDb's 0 emptied the old 8.1.
    QCOMPARE(text("KPDBEdit"), QStringLiteral("8.1"));
    clickOk();
    QVERIFY(stored("RatingIMDB", m_stalker).isNull());
    // A field absent from the fetched movie is stored as NULL rather than keeping its old value;
    // Oscars is NULL here.
    QVERIFY(stored("Oscars", m_stalker).isNull());
    QCOMPARE(stored("Director", m_stalker).toString(), QStringLiteral("Андрей Тарковский"));
    // The main window's movie page shows the record as stored.
    QTRY_COMPARE(info->currentWidget()->objectName(), QStringLiteral("MovieTabSheet"));
    QCOMPARE(m_form->findChild<QLabel*>("DirectorDBLabel")->text(), QStringLiteral("Андрей Тарковский"));
    // The year label shows 1979 after the fetch, although the stored year before it was "0".
    QCOMPARE(m_form->findChild<QLabel*>("YearDBLabel")->text(), QStringLiteral("1979"));
    QCOMPARE(m_form->findChild<QLabel*>("DurationDBLabel")->text(), QStringLiteral("163"));
    // An item without a record gets a new one from the same command, kept when filled.
    openFromMainWindow(m_matrix);
    // Opened from the main window, even a new record has Cancel disabled, unlike the same item
    // opened from the disk editor.
    QVERIFY(!control<QPushButton>("CancelButton")->isEnabled());
    search();
    clickOk();
    QCOMPARE(movieRows(m_matrix), 1);
    // The title label follows the newly stored record once the main window refreshes, hence the
    // wait.
    QTRY_COMPARE(m_form->findChild<QLabel*>("TitleDBLabel")->text(), QStringLiteral("Матрица"));
}

// --- failures ----------------------------------------------------------------------------------------

void TestMovieWizard::searchFailures_data()
{
    // Columns: the title typed before searching, the kpSearch reply to install (empty keeps the
    // gateway's own answer), the expected message text and caption, and the expected number of
    // gateway calls.
    QTest::addColumn<QString>("title");
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<int>("calls");
    // A title of spaces counts as empty: a warning is shown and no call is made.
    QTest::newRow("empty title") << "  " << QByteArray() << "Введите заголовок фильма для поиска!"
                                 << "Внимание!" << 0;
    QTest::newRow("nothing found") << "Гамлет" << QByteArray() << "По вашему запросу ничего не найдено!"
                                   << "Внимание!" << 1;
    QTest::newRow("errno 13") << "Гамлет" << QByteArray(R"({"success":false,"errno":13})")
                              << "Версия программы устарела. Необходимо обновление."
                              << "Внимание!" << 1;
    QTest::newRow("errno 1") << "Гамлет" << QByteArray(R"({"success":false,"errno":1})")
                             << "Не удалось соединиться с сайтом www.kinopoisk.ru!"
                             << "Ошибка!" << 1;
    // Error number 5 ends the search without any message.
    QTest::newRow("errno 5 is silent") << "Гамлет" << QByteArray(R"({"success":false,"errno":5})") << ""
                                       << "" << 1;
    // Neither an HTML page nor a result lacking an id is accepted as a search answer. Both give
    // the generic server message.
    QTest::newRow("HTML page") << "Гамлет" << QByteArray("<html>503</html>") << "Не удалось соединиться с сервером!"
                               << "Ошибка!" << 1;
    QTest::newRow("result without id") << "Гамлет" << QByteArray(R"({"success":true,"list":[{"title":"Гамлет"}]})")
                                       << "Не удалось соединиться с сервером!"
                                       << "Ошибка!" << 1;
}

void TestMovieWizard::searchFailures()
{
    QFETCH(QString, title);
    QFETCH(QByteArray, reply);
    QFETCH(QString, message);
    QFETCH(QString, caption);
    QFETCH(int, calls);
    // The reply is installed before the program starts, keyed by the call name and the exact title
    // that will be typed.
    if (!reply.isEmpty())
        m_gateway->setReply("kpSearch", title, reply);
    startProgram();
    openFromDiskEditor(m_solaris);
    auto* titleBox = control<QLineEdit>("TitleDBEdit");
    titleBox->clear();
    typeText(titleBox, title);
    search();
    QCOMPARE(m_gateway->calls.size(), calls);
    const auto& shown = m_fixture->messages.shown();
    if (message.isEmpty()) {
        QVERIFY2(shown.isEmpty(), qPrintable(messageTexts().join('|')));
    } else {
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown.first().text, message);
        QCOMPARE(shown.first().caption, caption);
    }
    // After any of these failures no results menu is attached. The country box stays empty because
    // nothing was filled.
    QVERIFY(!m_wizard->isResultsMenuAttached());
    QCOMPARE(text("CountryDBEdit"), QString());
}

void TestMovieWizard::fillFailureKeepsWhatCameBefore()
{
    // The fetched movie for id 301 carries a title, original title, year, world premiere and
    // country, yet filling it fails partway.
    m_gateway->setReply("kpGetMovie", "301",
                        R"({"success":true,"movie":{"title":"Matrix","origTitle":"M","year":1999,)"
                        R"("premiereWorld":"24 Марта 1999","country":"США"}})");
    startProgram();
    openFromDiskEditor(m_matrix);
    search();
    QCOMPARE(messageTexts(), QStringList({ "Ошибка заполнения базы!" }));
    QCOMPARE(m_fixture->messages.shown().first().caption, QStringLiteral("Ошибка!"));
    // The title and year from the failing reply are shown, while the country that the reply also
    // carries is not. Filling stopped before reaching it.
    QCOMPARE(text("TitleDBEdit"), QStringLiteral("Matrix"));
    QCOMPARE(text("YearDBNumericEdit"), QStringLiteral("1999"));
    QCOMPARE(text("CountryDBEdit"), QString());
    // The menu is still built after a failed fill.
    QVERIFY(m_wizard->isResultsMenuAttached());
}

void TestMovieWizard::hungGatewayTimesOutWhileWindowMoves()
{
    m_gateway->setSilent(true);
    startProgram();
    // Limits are set after startProgram because the gateway client belongs to the started program.
    // The silence was set earlier, before start.
    m_form->movieCommands()->gateway()->setLimits({ ShortTimeoutMs, Internet::DefaultMaxBytes });
    openFromDiskEditor(m_matrix);
    QTest::mouseClick(control<QToolButton>("LoadInfoMenuButton"), Qt::LeftButton);
    // Right after the click the wizard is busy and the progress window is up. The call does not
    // block the event loop.
    QVERIFY(m_wizard->isBusy());
    QVERIFY(m_progress->isVisible());
    ProgressAnimation* animation = m_progress->animation();
    QVERIFY(animation->isVisible());
    // With no known size the progress window shows the animation instead of the progress bar.
    QVERIFY(!m_progress->progressBar()->isVisible());
    // The event loop runs on while the gateway is silent: the animation moves frame by frame.
    const int frame = animation->frame();
    // The wait ends on whichever comes first: three more frames or the window closing. The next
    // check then insists the frames did advance before the time-out closed it.
    QTRY_VERIFY(animation->frame() >= frame + 3 || !m_progress->isVisible());
    QVERIFY(animation->frame() >= frame + 3);
    QTRY_VERIFY(!m_progress->isVisible());
    QVERIFY(!m_wizard->isBusy());
    QCOMPARE(messageTexts(), QStringList({ "Не удалось соединиться с сервером!" }));
    // The shown message is the generic one; the details say the server does not answer.
    QVERIFY(m_fixture->messages.shown().first().details.contains("не отвечает"));
    // The timed-out search makes no fetch, so only the one call was made.
    QCOMPARE(m_gateway->calls.size(), 1);
}

void TestMovieWizard::cancelEndsTheCall()
{
    m_gateway->setSilent(true);
    startProgram();
    openFromDiskEditor(m_matrix);
    QTest::mouseClick(control<QToolButton>("LoadInfoMenuButton"), Qt::LeftButton);
    // Waits until the silent gateway has actually received the search before cancelling it.
    QTRY_COMPARE(m_gateway->calls.size(), 1);
    QVERIFY(m_progress->isVisible());
    QTest::mouseClick(m_progress->findChild<QPushButton*>("DlCancelButton"), Qt::LeftButton);
    // Cancelling hides the progress window and frees the wizard at once, without waiting, and
    // shows no message.
    QVERIFY(!m_progress->isVisible());
    QVERIFY(!m_wizard->isBusy());
    QVERIFY(messageTexts().isEmpty());
    // The window is usable again: OK confirms.
    clickOk();
    // The preset title keeps the record non-empty, so OK after a cancelled search still posts a
    // row.
    QCOMPARE(movieRows(m_matrix), 1);
}

// --- controls -------------------------------------------------------------------------------------------

void TestMovieWizard::genreListTicksAndRewrites()
{
    startProgram();
    openFromDiskEditor(m_stalker);
    auto* list = control<QListWidget>("GenreCheckList");
    // The genre list starts hidden and holds 24 genres at a fixed 310 by 154 size.
    QVERIFY(!list->isVisible());
    QCOMPARE(list->count(), 24);
    QCOMPARE(list->size(), QSize(310, 154));
    auto checked = [list] {
        QStringList names;
        for (int i = 0; i < list->count(); ++i) {
            if (list->item(i)->checkState() == Qt::Checked)
                names << list->item(i)->text();
        }
        return names;
    };
    // Ticks come from the stored genre text. Only драма and комедия match list entries, so the
    // third stored genre is not ticked.
    QCOMPARE(checked(), QStringList({ "драма", "комедия" }));
    auto* dropDown = m_wizard->findChild<QAction*>("GenreDropDownButton");
    // The drop-down action toggles the list: a trigger opens it, and a second trigger closes it
    // and rewrites the text.
    dropDown->trigger();
    QVERIFY(list->isVisible());
    // A click in the genre box closes the list and writes the ticked genres, in list order.
    QTest::mouseClick(control<QLineEdit>("GenreDBButtonEdit"), Qt::LeftButton);
    QVERIFY(!list->isVisible());
    QCOMPARE(text("GenreDBButtonEdit"), QStringLiteral("драма, комедия"));
    // Ticking another and closing with the drop-down button.
    dropDown->trigger();
    list->item(0)->setCheckState(Qt::Checked);
    dropDown->trigger();
    // Item 0 is биография. The rewritten text follows list order, so it comes before the genres
    // ticked earlier.
    QCOMPARE(text("GenreDBButtonEdit"), QStringLiteral("биография, драма, комедия"));
    // A click on a label closes it too.
    dropDown->trigger();
    list->item(0)->setCheckState(Qt::Unchecked);
    // The click lands at point (5, 5) of the technical group box, outside the list, which also
    // closes the list and rewrites the text.
    QTest::mouseClick(m_wizard->findChild<QGroupBox*>("TechGroupBox"), Qt::LeftButton, {}, QPoint(5, 5));
    QVERIFY(!list->isVisible());
    QCOMPARE(text("GenreDBButtonEdit"), QStringLiteral("драма, комедия"));
    clickOk();
    QCOMPARE(stored("Genre", m_stalker).toString(), QStringLiteral("драма, комедия"));
}

void TestMovieWizard::audioTracks()
{
    startProgram();
    openFromDiskEditor(m_stalker);
    // "Shown" means not explicitly hidden, which holds even while the wizard window is off screen.
    auto shown = [this](const char* name) { return !control<QToolButton>(name)->isHidden(); };
    auto* group = control<QGroupBox>("AudioGroupBox");
    QCOMPARE(group->title(), QStringLiteral("Аудио дорожки (1)"));
    QVERIFY(shown("AddBitBtn1"));
    // Each Add button appends the next track: Add 1 makes track 2 and Add 2 makes track 3.
    QTest::mouseClick(control<QToolButton>("AddBitBtn1"), Qt::LeftButton);
    QTest::mouseClick(control<QToolButton>("AddBitBtn2"), Qt::LeftButton);
    QCOMPARE(group->title(), QStringLiteral("Аудио дорожки (3)"));
    // Each track row is 36 pixels high, so three tracks give a 108-pixel panel.
    QCOMPARE(control<QWidget>("AudioPanel")->height(), 3 * 36);
    QStringList visible;
    for (const char* name : { "AddBitBtn1", "AddBitBtn2", "AddBitBtn3", "AddBitBtn4", "DelBitBtn2", "DelBitBtn3",
                              "DelBitBtn4", "DelBitBtn5" }) {
        if (shown(name))
            visible << name;
    }
    // Only the last track's Add and Delete buttons stay shown. With three tracks that is
    // AddBitBtn3 and DelBitBtn3.
    QCOMPARE(visible, QStringList({ "AddBitBtn3", "DelBitBtn3" }));
    // The track count reaches the dataset at once, before OK.
    QCOMPARE(m_data->movieTable()->value("AudioStreams").toInt(), 3);
    control<QComboBox>("Audio3LanguageDBComboBox")->setEditText(QStringLiteral("Английский"));
    control<QComboBox>("Audio3CodecDBComboBox")->setEditText(QStringLiteral("DTS"));
    typeText(control<QLineEdit>("Audio3BitrateDBEdit"), "768");
    QCOMPARE(m_data->movieTable()->value("Audio3Bitrate").toInt(), 768);
    // Deleting track 3 drops the count to 2 and brings back row 2's buttons.
    QTest::mouseClick(control<QToolButton>("DelBitBtn3"), Qt::LeftButton);
    QCOMPARE(group->title(), QStringLiteral("Аудио дорожки (2)"));
    QVERIFY(shown("AddBitBtn2"));
    QVERIFY(shown("DelBitBtn2"));
    clickOk();
    QCOMPARE(stored("AudioStreams", m_stalker).toInt(), 2);
    QCOMPARE(stored("Audio3Language", m_stalker).toString(), QString());
    QCOMPARE(stored("Audio3Codec", m_stalker).toString(), QString());
    // The deleted track's language, codec and bitrate are cleared when stored, the bitrate to 0.
    QCOMPARE(stored("Audio3Bitrate", m_stalker).toInt(), 0);
}

void TestMovieWizard::bonusFollowsItsBox()
{
    startProgram();
    openFromDiskEditor(m_stalker);
    auto* bonus = control<QLineEdit>("BonusDBEdit");
    auto* check = control<QCheckBox>("BonusDBCheckBox");
    QVERIFY(!check->isChecked());
    // Typing into the bonus text ticks the box, and the dataset's BonusExist follows immediately.
    QTest::keyClicks(bonus, "Clips");
    QVERIFY(check->isChecked());
    QVERIFY(m_data->movieTable()->value("BonusExist").toBool());
    bonus->selectAll();
    // Emptying the text unticks the box again.
    QTest::keyClick(bonus, Qt::Key_Backspace);
    QVERIFY(!check->isChecked());
    // Text in the box with the box unticked does not stay.
    QTest::keyClicks(bonus, "Interview");
    // The click lands 4 pixels in from the left, at mid-height, so it hits the box itself and
    // unticks it after "Interview" had ticked it.
    QTest::mouseClick(check, Qt::LeftButton, {}, QPoint(4, check->height() / 2));
    QVERIFY(!check->isChecked());
    clickOk();
    // An unticked box drops the text on OK, leaving Bonus empty and BonusExist 0.
    QVERIFY(stored("Bonus", m_stalker).toString().isEmpty());
    QCOMPARE(stored("BonusExist", m_stalker).toInt(), 0);
}

void TestMovieWizard::clearFormDeletesStoredRecord()
{
    startProgram();
    openFromMainWindow(m_stalker);
    QVERIFY(!text("CountryDBEdit").isEmpty());
    // The clear button deletes the stored row at once, before OK, and empties every box including
    // the title.
    QTest::mouseClick(control<QToolButton>("ClearToolButton"), Qt::LeftButton);
    QCOMPARE(movieRows(m_stalker), 0);
    QCOMPARE(text("CountryDBEdit"), QString());
    QCOMPARE(text("TitleDBEdit"), QString());
    QVERIFY(m_wizard->isMovieFormEmpty());
    // The main window's panel no longer offers the movie page.
    auto* info = m_form->findChild<QTabWidget*>("InfoControl");
    // With no record left, the movie tab of the info panel is hidden.
    QVERIFY(!info->isTabVisible(info->indexOf(m_form->findChild<QWidget*>("MovieTabSheet"))));
    clickOk();
    QCOMPARE(movieRows(m_stalker), 0);
    // OK on the cleared form writes no new row and leaves the dataset in Browse.
    QCOMPARE(m_data->movieTable()->state(), Dataset::State::Browse);
}

void TestMovieWizard::yearZeroShowsEmpty()
{
    startProgram();
    openFromDiskEditor(m_stalker);
    // A stored year of "0" is shown as an empty box, and it is stored back as "0" after OK.
    QCOMPARE(text("YearDBNumericEdit"), QString());
    QCOMPARE(text("KPDBEdit"), QStringLiteral("7.9"));
    // Typed with a comma, kept as the number.
    auto* kp = control<QLineEdit>("KPDBEdit");
    kp->clear();
    // A decimal comma is accepted and kept as 6.5 in the dataset before OK.
    typeText(kp, "6,5");
    QCOMPARE(m_data->movieTable()->value("RatingKinoPoisk").toDouble(), 6.5);
    clickOk();
    QCOMPARE(stored("RatingKinoPoisk", m_stalker).toDouble(), 6.5);
    QCOMPARE(stored("Year", m_stalker).toString(), QStringLiteral("0"));
}

// --- options, progress, commands ----------------------------------------------------------------------

void TestMovieWizard::gatewayOptions()
{
    startProgram();
    auto* view = m_form->findChild<QMenu*>("ViewItem");
    // The options command sits in the View menu.
    QVERIFY(view->actions().contains(m_form->action("OptionsItem")));
    GatewayOptionsForm* options = m_form->movieCommands()->optionsForm();
    triggerAction(m_form, "OptionsItem");
    QTRY_VERIFY(options->isVisible());
    auto* address = options->findChild<QLineEdit*>("GatewayEdit");
    // The address box opens with the configured gateway address.
    QCOMPARE(address->text(), QStringLiteral("http://127.0.0.1:8150"));
    QCOMPARE(options->findChild<QLabel*>("GatewayConfigLabel")->text(),
             "Файл настроек шлюза: " + GatewayPaths::defaultConfigFile());
    QVERIFY(GatewayPaths::defaultConfigFile().endsWith("/Orbelt/diskarium-gateway.ini"));
    // The status line asks the local gateway's port: one where a gateway listens, then one where none does.
    auto* status = options->findChild<QLabel*>("LocalGatewayLabel");
    LocalGateway* local = m_form->movieCommands()->gateway()->localGateway();
    // Points the local gateway status check at the fake gateway, where a server listens.
    local->setBaseAddress(m_gateway->base());
    options->refreshLocalGatewayStatus();
    QTRY_COMPARE(status->text(), QStringLiteral("Локальный шлюз: запущен"));
    QTcpServer closed;
    // Port 0 lets the system pick a free port. Closing the server right away leaves that port with
    // nothing listening, which is the "not running" case.
    QVERIFY(closed.listen(QHostAddress::LocalHost, 0));
    const quint16 closedPort = closed.serverPort();
    closed.close();
    local->setBaseAddress(QStringLiteral("http://127.0.0.1:%1").arg(closedPort));
    options->refreshLocalGatewayStatus();
    QTRY_COMPARE(status->text(), QStringLiteral("Локальный шлюз: не запущен"));

    address->setText(m_gateway->base());
    options->checkButtonClick();
    QTRY_COMPARE(messageTexts(), QStringList({ "Шлюз ответил." }));
    // The check sends one kpSearch with the form's own check title.
    QCOMPARE(m_gateway->calls, QStringList({ "kpSearch " + GatewayOptionsForm::checkTitle() }));

    m_fixture->messages.clear();
    m_gateway->setSilent(true);
    m_form->movieCommands()->gateway()->setLimits({ ShortTimeoutMs, Internet::DefaultMaxBytes });
    options->checkButtonClick();
    // With the gateway silent and the short time-out, the check reports no answer.
    QTRY_COMPARE(messageTexts(), QStringList({ "Шлюз не ответил." }));

    m_fixture->messages.clear();
    address->setText("file:///etc");
    options->checkButtonClick();
    // A file address is refused with one warning. The call count stays at two, the two earlier
    // checks, so it never reached the gateway.
    QCOMPARE(m_fixture->messages.shown().size(), 1);
    QCOMPARE(m_fixture->messages.shown().first().icon, MessageService::Icon::Warning);
    QCOMPARE(m_gateway->calls.size(), 2);

    address->setText("http://127.0.0.1:8999");
    QTest::mouseClick(options->findChild<QPushButton*>("OkButton"), Qt::LeftButton);
    QTRY_VERIFY(!options->isVisible());
    QCOMPARE(m_app->settings()->gatewayAddress(), QStringLiteral("http://127.0.0.1:8999"));
    // OK stores the new address both in the settings and in the running gateway client.
    QCOMPARE(m_form->movieCommands()->gateway()->baseAddress(), QStringLiteral("http://127.0.0.1:8999"));
}

void TestMovieWizard::progressFollowsDownload()
{
    startProgram();
    LocalHttpServer server;
    // 40000 bytes of generated data served as a JPEG.
    const QByteArray data = TestSupport::noise(40000, 5);
    server.setHandler(
        [data](const LocalHttpServer::Request&) { return LocalHttpServer::answer(200, data, "image/jpeg", false); });
    QTemporaryDir dir;
    QNetworkAccessManager network;
    QList<int> percents;
    m_progress->start(false, false);
    // The download is told to expect twice the real size, 80000 bytes. So the last progress it
    // reports is 40000 of 80000, which is 50 percent.
    auto* download = new FileDownload(&network, server.url("/p.jpg"), dir.filePath("p.jpg"), data.size() * 2,
                                      NetworkTransfer::Limits(), this);
    m_progress->follow(download);
    // Following a download with a known size shows the progress bar, starting at 0.
    QVERIFY(m_progress->progressBar()->isVisible());
    QCOMPARE(m_progress->progressBar()->value(), 0);
    connect(download, &FileDownload::progressChanged, this,
            [this, &percents] { percents << m_progress->progressBar()->value(); });
    QSignalSpy finished(download, &FileDownload::finished);
    QVERIFY(finished.wait(10000));
    QVERIFY(download->result().ok());
    QVERIFY(!percents.isEmpty());
    QCOMPARE(percents.last(), 50);
    // On completion the bar is set to 100 and hidden, although the last reported progress was 50.
    QCOMPARE(m_progress->progressBar()->value(), 100);
    QVERIFY(!m_progress->progressBar()->isVisible());
    m_progress->finish();
    QVERIFY(!m_progress->isVisible());
    QCOMPARE(m_progress->windowTitle(), QStringLiteral("Загрузка..."));
}

void TestMovieWizard::movieCommandsOfferedOnFilmDisks()
{
    startProgram();
    // With Сталкер current on the film disk, both the edit and poster commands are enabled.
    QVERIFY(m_data->conTable()->locate("Key", m_stalker));
    QVERIFY(m_form->action("MovieEditButton")->isEnabled());
    QVERIFY(m_form->action("LoadPosterButton")->isEnabled());
    // The movie page's card button is offered exactly when the movie card command is.
    auto* card = m_form->findChild<QToolButton*>("MovieCardButton");
    QVERIFY(card->isEnabled());
    // The card button follows the enabled state of the MovieInfoButton action in both directions.
    m_form->action("MovieInfoButton")->setEnabled(false);
    QVERIFY(!card->isEnabled());
    m_form->action("MovieInfoButton")->setEnabled(true);
    QVERIFY(card->isEnabled());
    EditForm* editor = m_form->recordCommands()->editForm();
    openEditorOnDisk(editor, m_data, m_film);
    // The disk editor on the film disk offers both the wizard and the poster download buttons.
    QVERIFY(editor->findChild<QPushButton*>("MovieWizardBitBtn")->isEnabled());
    QVERIFY(editor->findChild<QPushButton*>("DlPosterBitBtn")->isEnabled());
    editor->reject();
}

QTEST_MAIN(TestMovieWizard)
#include "TestMovieWizard.moc"
