// The export commands of the running program: which list they export, the dialog each one shows,
// the files they write (office files read back by python-docx and openpyxl), cancelling, failures,
// the progress window, and that an export neither moves the lists nor leaves their notifications off.

#include "AppSettings.h"
#include "Application.h"
#include "BaseDataModule.h"
#include "Dataset.h"
#include "ExportCommands.h"
#include "MainForm.h"
#include "MessageService.h"
#include "ProgressForm.h"
#include "TestConfig.h"
#include "TestSupport.h"

#include <QAction>
#include <QDir>
#include <QMenu>
#include <QGuiApplication>
#include <QFileInfo>
#include <QClipboard>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QProcess>
#include <QProgressBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace {
// Records the title and filter of every save dialog besides answering it from the script.
class RecordingMessageService : public ScriptedMessageService
{
public:
    QString getSaveFileName(QWidget* parent, const QString& caption, const QString& dir, const QString& filter) override
    {
        dialogs << caption + QLatin1Char('|') + filter;
        return ScriptedMessageService::getSaveFileName(parent, caption, dir, filter);
    }
    QStringList dialogs;
};

const QString DiskCsv = QStringLiteral("Номер;Название;Наличие;Когда отдан;Кому отдан;Носитель\r\n"
                                       "1;Alpha;Да;;;DVD;\r\n"
                                       "2;Beta;Нет;12.05.2013;Guest;CD;\r\n");
const QString ContentCsv = QStringLiteral("Номер диска;Содержимое\r\n"
                                          "1;Alpha film.avi;\r\n"
                                          "2;Beta song.mp3;\r\n");
} // namespace

class TestExportCommands : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void commandWritesTheListOnShow_data();
    void commandWritesTheListOnShow();
    void defaultExtensionIsAdded_data();
    void defaultExtensionIsAdded();
    void cancelledDialogWritesNothing_data();
    void cancelledDialogWritesNothing();
    void failureIsReported_data();
    void failureIsReported();
    void exportLeavesListsAlone();
    void excelReportsCutCells();
    void progressWindowFollowsReports_data();
    void progressWindowFollowsReports();
    void movieCardCommands();

private:
    void start();
    void trigger(const QString& action);
    QString readText(const QString& file) const;
    QJsonObject readOffice(const QString& kind, const QString& file) const;

    QTemporaryDir* m_dir = nullptr;
    QString m_dataFolder;
    QString m_out;
    RecordingMessageService m_messages;
    std::unique_ptr<Application> m_app;
    ExportCommands* m_commands = nullptr;
};

void TestExportCommands::init()
{
    m_dir = new QTemporaryDir;
    m_dataFolder = m_dir->path() + "/data";
    m_out = m_dir->path() + "/out";
    QDir().mkpath(m_dataFolder);
    QDir().mkpath(m_out);
    m_messages.clear();
    m_messages.dialogs.clear();
    MessageService::setInstance(&m_messages);

    const QString file = TestSupport::createCatalogue(m_dataFolder);
    const qint64 dvd = TestSupport::addRow(file, "Носитель", { { "DiskType", "DVD" } });
    const qint64 guest = TestSupport::addRow(file, "Люди", { { "Name", "Guest" } });
    const qint64 beta = TestSupport::addDisk(
        file, 2, "Beta", { { "Home", 0 }, { "DateOut", "2013-05-12" }, { "Who", guest }, { "DiskType", 1 } });
    const qint64 alpha = TestSupport::addDisk(file, 1, "Alpha", { { "Home", 1 }, { "DiskType", dvd } });
    TestSupport::addContent(file, beta, "Beta song.mp3");
    TestSupport::addContent(file, alpha, "Alpha film.avi");
    start();
}

void TestExportCommands::cleanup()
{
    m_commands = nullptr;
    if (m_app)
        m_app->mainForm()->close();
    m_app.reset();
    MessageService::setInstance(nullptr);
    QVERIFY2(m_messages.unexpected().isEmpty(), qPrintable(m_messages.unexpected().join('\n')));
    delete m_dir;
    m_dir = nullptr;
}

void TestExportCommands::start()
{
    m_app = std::make_unique<Application>(QStringList { "-basepath=" + m_dataFolder },
                                          std::make_unique<AppSettings>(m_dir->path() + "/settings.ini"));
    MainForm* form = m_app->mainForm();
    form->show();
    QVERIFY(QTest::qWaitFor([&] { return form->isStarted(); }, 5000));
    QVERIFY(m_app->dataModule()->isConnected());
    m_commands = form->exportCommands();
    QVERIFY(m_commands);
}

void TestExportCommands::trigger(const QString& name)
{
    QAction* action = m_app->mainForm()->action(name);
    QVERIFY(action);
    QVERIFY(action->isEnabled());
    action->trigger();
}

QString TestExportCommands::readText(const QString& file) const
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return QStringLiteral("<missing %1>").arg(file);
    return QString::fromUtf8(f.readAll());
}

QJsonObject TestExportCommands::readOffice(const QString& kind, const QString& file) const
{
    QProcess python;
    python.start(DISKARIUM_PYTHON, { QString(DISKARIUM_SOURCE_DIR) + "/tests/office_reader.py", kind, file });
    if (!python.waitForFinished(60000) || python.exitCode() != 0) {
        qWarning("reader failed: %s", python.readAllStandardError().constData());
        return QJsonObject();
    }
    return QJsonDocument::fromJson(python.readAllStandardOutput()).object();
}

void TestExportCommands::commandWritesTheListOnShow_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<bool>("contentsPage");
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QString>("dialog"); // title|filter

    QTest::newRow("csv, disks") << "CSVButton" << false << "list.csv"
                                << "Экспорт таблицы \"Диски\" в файл *.csv|Файл *.csv (*.csv)";
    QTest::newRow("csv, contents") << "CSVButton" << true << "list.csv"
                                   << "Экспорт таблицы \"Содержимое\" в файл *.csv|Файл *.csv (*.csv)";
    QTest::newRow("html, disks") << "HTMLButton" << false << "list.html"
                                 << "Экспорт таблицы \"Диски\" в файл *.html|Файл *.html (*.html)";
    QTest::newRow("html, contents") << "HTMLButton" << true << "list.html"
                                    << "Экспорт таблицы \"Содержимое\" в файл *.html|Файл *.html (*.html)";
    QTest::newRow("word, disks") << "WordButton" << false << "list.docx"
                                 << "Экспорт таблицы \"Диски\" в Microsoft Word|Документ Microsoft Word (*.docx)";
    QTest::newRow("word, contents")
        << "WordButton" << true << "list.docx"
        << "Экспорт таблицы \"Содержимое\" в Microsoft Word|Документ Microsoft Word (*.docx)";
    QTest::newRow("excel, disks") << "ExcelButton" << false << "list.xlsx"
                                  << "Экспорт таблицы \"Диски\" в Microsoft Excel|Документ Microsoft Excel (*.xlsx)";
    QTest::newRow("excel, contents")
        << "ExcelButton" << true << "list.xlsx"
        << "Экспорт таблицы \"Содержимое\" в Microsoft Excel|Документ Microsoft Excel (*.xlsx)";
}

void TestExportCommands::commandWritesTheListOnShow()
{
    QFETCH(QString, action);
    QFETCH(bool, contentsPage);
    QFETCH(QString, fileName);
    QFETCH(QString, dialog);
    if (contentsPage)
        trigger("ContentButton");
    QCOMPARE(m_app->mainForm()->isDiskPage(), !contentsPage);
    const QString target = m_out + "/" + fileName;
    m_messages.setNextFileName(target);
    trigger(action);
    QCOMPARE(m_messages.dialogs, QStringList { dialog });
    QVERIFY2(m_messages.shown().isEmpty(), qPrintable(m_messages.texts().join('\n')));
    QVERIFY(!m_commands->progressForm()->isVisible());

    const QStringList titles = contentsPage
        ? QStringList { "Номер диска", "Содержимое" }
        : QStringList { "Номер", "Название", "Наличие", "Когда отдан", "Кому отдан", "Носитель" };
    const QStringList second = contentsPage ? QStringList { "2", "Beta song.mp3" }
                                            : QStringList { "2", "Beta", "Нет", "12.05.2013", "Guest", "CD" };
    if (action == "CSVButton") {
        QCOMPARE(readText(target), contentsPage ? ContentCsv : DiskCsv);
    } else if (action == "HTMLButton") {
        const QString page = readText(target);
        QVERIFY(page.contains(contentsPage ? "<title>Список содержимого</title>" : "<title>Список дисков</title>"));
        QVERIFY(page.contains("charset=utf-8"));
        for (const QString& title : titles)
            QVERIFY2(page.contains(">" + title + "</font></th>"), qPrintable(title));
        QCOMPARE(page.count("<tr><td"), 2);
        QVERIFY(page.contains(">" + second[1] + "</td>"));
    } else if (action == "WordButton") {
        const QJsonArray rows = readOffice("docx", target)["tables"].toArray()[0].toObject()["rows"].toArray();
        QCOMPARE(rows.size(), 3);
        QCOMPARE(rows[0].toArray(), QJsonArray::fromStringList(titles));
        QCOMPARE(rows[2].toArray(), QJsonArray::fromStringList(second));
    } else {
        const QJsonObject cells = readOffice("xlsx", target)["sheets"].toArray()[0].toObject()["cells"].toObject();
        QCOMPARE(cells["A1"].toString(), "s:" + titles[0]);
        QCOMPARE(cells["B1"].toString(), "s:" + titles[1]);
        QCOMPARE(cells["A3"].toString(), "n:2");
        QCOMPARE(cells["B3"].toString(), "s:" + second[1]);
    }
}

void TestExportCommands::defaultExtensionIsAdded_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("extension");
    QTest::newRow("csv") << "CSVButton"
                         << "csv";
    QTest::newRow("html") << "HTMLButton"
                          << "html";
    QTest::newRow("word") << "WordButton"
                          << "docx";
    QTest::newRow("excel") << "ExcelButton"
                           << "xlsx";
}

void TestExportCommands::defaultExtensionIsAdded()
{
    QFETCH(QString, action);
    QFETCH(QString, extension);
    m_messages.setNextFileName(m_out + "/list");
    trigger(action);
    QVERIFY(QFile::exists(m_out + "/list." + extension));
    QVERIFY(!QFile::exists(m_out + "/list"));

    // The name the extension completes is an existing file now: the user is asked, and "Нет" keeps it.
    QFile::resize(m_out + "/list." + extension, 3);
    m_messages.setNextFileName(m_out + "/list");
    m_messages.setNextAnswer(QMessageBox::No);
    trigger(action);
    QCOMPARE(QFileInfo(m_out + "/list." + extension).size(), 3);
    QCOMPARE(m_messages.shown().size(), 1);
    QCOMPARE(m_messages.shown().first().text, "Файл list." + extension + " уже существует.\nЗаменить его?");
    m_messages.setNextFileName(m_out + "/list");
    m_messages.setNextAnswer(QMessageBox::Yes);
    trigger(action);
    QVERIFY(QFileInfo(m_out + "/list." + extension).size() > 3);
}

void TestExportCommands::cancelledDialogWritesNothing_data()
{
    defaultExtensionIsAdded_data();
}

void TestExportCommands::cancelledDialogWritesNothing()
{
    QFETCH(QString, action);
    m_messages.setNextFileName(QString());
    trigger(action);
    QCOMPARE(m_messages.dialogs.size(), 1);
    QVERIFY(m_messages.shown().isEmpty());
    QVERIFY(QDir(m_out).isEmpty());
    QVERIFY(m_app->dataModule()->queryNotificationsAttached());
    QVERIFY(!m_commands->progressForm()->isVisible());
}

void TestExportCommands::failureIsReported_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("text");
    QTest::newRow("word") << "WordButton"
                          << "Не удалось экспортировать таблицу в файл *.docx";
    QTest::newRow("excel") << "ExcelButton"
                           << "Не удалось экспортировать таблицу в файл *.xlsx";
    QTest::newRow("csv") << "CSVButton"
                         << "Не удалось экспортировать таблицу в файл *.csv";
    QTest::newRow("html") << "HTMLButton"
                          << "Не удалось экспортировать таблицу в файл *.html";
}

void TestExportCommands::failureIsReported()
{
    QFETCH(QString, action);
    QFETCH(QString, text);
    // A folder that does not exist (the dialog would refuse it; a vanished USB stick does the same).
    const QString target = m_out + "/gone/list.file";
    m_messages.setNextFileName(target);
    trigger(action);
    QCOMPARE(m_messages.shown().size(), 1);
    QCOMPARE(m_messages.shown().first().text, text);
    QCOMPARE(m_messages.shown().first().caption, "Ошибка!");
    QCOMPARE(m_messages.shown().first().icon, MessageService::Icon::Error);
    // The reason names the file and why, all in Russian, in the layout of every export and backup failure.
    QCOMPARE(m_messages.shown().first().details,
             QStringLiteral("Причина: не удалось создать файл %1: Файл или каталог не существует").arg(target));
    QVERIFY(!m_commands->progressForm()->isVisible());
    QVERIFY(m_app->dataModule()->queryNotificationsAttached());
    QVERIFY(QDir(m_out).isEmpty());
}

void TestExportCommands::exportLeavesListsAlone()
{
    BaseDataModule* data = m_app->dataModule();
    QVERIFY(data->diskQuery()->moveTo(1));
    const int disk = data->diskQuery()->currentRow();
    QSignalSpy panel(data, &BaseDataModule::diskQueryScrolled);
    QSignalSpy contents(data, &BaseDataModule::conTableScrolled);
    for (const char* action : { "CSVButton", "HTMLButton", "WordButton", "ExcelButton" }) {
        m_messages.setNextFileName(m_out + "/" + action);
        trigger(action);
    }
    QCOMPARE(QDir(m_out).entryList(QDir::Files).size(), 4);
    QCOMPARE(data->diskQuery()->currentRow(), disk);
    QCOMPARE(panel.count(), 0);
    QCOMPARE(contents.count(), 0);
    QVERIFY(data->queryNotificationsAttached());
}

void TestExportCommands::excelReportsCutCells()
{
    // Written by another tool while the program runs: longer than a cell holds.
    const QString file = m_dataFolder + "/KVRBase.kvd";
    TestSupport::execSql(file, "UPDATE Диски SET Title = ? WHERE Number = 1", { QString(40000, QLatin1Char('a')) });
    TestSupport::execSql(file, "UPDATE Диски SET Title = ? WHERE Number = 2", { QString(32768, QLatin1Char('b')) });
    QVERIFY(m_app->dataModule()->diskQuery()->reopen());
    const QString target = m_out + "/list.xlsx";
    m_messages.setNextFileName(target);
    trigger("ExcelButton");
    QCOMPARE(m_messages.texts(),
             QStringList { "Таблица экспортирована. Значений, обрезанных до 32 767 символов (больше ячейка Microsoft "
                           "Excel не вмещает): 2." });
    QCOMPARE(m_messages.shown().first().icon, MessageService::Icon::Information);
    const QJsonObject cells = readOffice("xlsx", target)["sheets"].toArray()[0].toObject()["cells"].toObject();
    QStringList titles { cells["B2"].toString(), cells["B3"].toString() };
    titles.sort();
    QCOMPARE(titles,
             (QStringList { "s:" + QString(32766, QLatin1Char('a')) + QChar(0x2026),
                            "s:" + QString(32766, QLatin1Char('b')) + QChar(0x2026) }));
}

void TestExportCommands::progressWindowFollowsReports_data()
{
    QTest::addColumn<uint>("max");
    QTest::addColumn<uint>("position");
    QTest::addColumn<int>("percent");
    QTest::newRow("first report shows the bar") << 3u << 0u << 0;
    QTest::newRow("one of three rounds down") << 3u << 1u << 33;
    QTest::newRow("two of three rounds up") << 3u << 2u << 67;
    QTest::newRow("last report") << 3u << 3u << 100;
    QTest::newRow("empty list") << 0u << 0u << 0;
}

void TestExportCommands::progressWindowFollowsReports()
{
    QFETCH(uint, max);
    QFETCH(uint, position);
    QFETCH(int, percent);
    ProgressForm* form = m_commands->progressForm();
    auto* bar = form->findChild<QProgressBar*>("ExportProgressBar");
    auto* label = form->findChild<QLabel*>("InitLabel");
    QVERIFY(bar && label);
    QCOMPARE(form->windowTitle(), "Выполняется экспорт...");
    form->start();
    QVERIFY(form->isVisible());
    QVERIFY(bar->isHidden());
    QCOMPARE(label->text(), "Инициализация...");
    bool aContinue = true;
    form->wordExportProgress(0, max, 0, QString(), aContinue);
    QVERIFY(!bar->isHidden());
    QVERIFY(label->isHidden());
    form->wordExportProgress(0, max, position, QString(), aContinue);
    QCOMPARE(bar->value(), percent);
    QVERIFY(aContinue);
    QVERIFY(form->isVisible());
    form->finish();
    QVERIFY(!form->isVisible());
}

// The movie card goes to an HTML file or to the clipboard; both commands are offered only with the
// movie page.
void TestExportCommands::movieCardCommands()
{
    m_app->mainForm()->close();
    m_app.reset();
    const QString file = m_dataFolder + "/KVRBase.kvd";
    TestSupport::addRow(file, "Категории", { { "Category", "Кино" }, { "Movie", 1 } });
    TestSupport::execSql(file, "UPDATE Диски SET Cat0 = 1 WHERE Number = 1");
    const qint64 item
        = TestSupport::querySql(file, "SELECT Key FROM Содержимое WHERE Content = 'Alpha film.avi'").toLongLong();
    TestSupport::addRow(
        file, "Кино", { { "ConKey", item }, { "Title", "Сталкер <1979>" }, { "Year", "1979" }, { "Genre", "драма" } });
    start();
    MainForm* form = m_app->mainForm();
    Dataset* disks = m_app->dataModule()->diskQuery();

    QVERIFY(disks->locate("Number", 2));
    emit form->findChild<QMenu*>("ExportItem")->aboutToShow();
    QVERIFY(!form->action("HTMLMovieButton")->isEnabled());
    QVERIFY(!form->action("BBMovieButton")->isEnabled());
    QVERIFY(disks->locate("Number", 1));
    emit form->findChild<QMenu*>("ExportItem")->aboutToShow();
    QVERIFY(form->action("HTMLMovieButton")->isEnabled());
    QCOMPARE(form->action("BBMovieButton")->statusTip(),
             QStringLiteral("Экспорт карточки фильма в буфер обмена в формате BBCode"));

    QGuiApplication::clipboard()->clear();
    trigger("BBMovieButton");
    const QString bbcode = QGuiApplication::clipboard()->text();
    QVERIFY2(bbcode.startsWith("[size=20][b]Сталкер <1979>[/b][/size]\r\n\r\n[b]Год выпуска: [/b]1979\r\n"),
             qPrintable(bbcode));
    QCOMPARE(m_messages.texts(), QStringList { QStringLiteral("Результаты экспорта скопированы в буфер обмена!") });

    // The default extension is added; the page is UTF-8 with the text escaped, ending in CR LF.
    m_messages.setNextFileName(m_out + "/card");
    trigger("HTMLMovieButton");
    QCOMPARE(m_messages.dialogs.last(),
             QStringLiteral("Экспорт информации о фильме Сталкер <1979>  в файл *.html|Файл *.html (*.html)"));
    const QString html = readText(m_out + "/card.html");
    QVERIFY(html.contains("<title>Карточка фильма Сталкер &lt;1979&gt;</title>"));
    QVERIFY(html.contains("charset=utf-8"));
    QVERIFY(html.endsWith("</body></html>\r\n"));
    QCOMPARE(m_messages.texts().size(), 1);

    // A year that is not a number fails the export and writes nothing.
    TestSupport::execSql(file, "UPDATE Кино SET Year = '19x9'");
    m_app->dataModule()->movieTable()->reopen();
    m_messages.setNextFileName(m_out + "/bad.html");
    trigger("HTMLMovieButton");
    QCOMPARE(m_messages.texts().last(), QStringLiteral("Во время экспорта произошла ошибка!"));
    QVERIFY(!QFileInfo::exists(m_out + "/bad.html"));
}

QTEST_MAIN(TestExportCommands)
#include "TestExportCommands.moc"
