// The list exporters: CSV and HTML compared whole with the text they must give; the document and
// the workbook read back by python-docx and openpyxl; the record walk's progress and stop rule;
// targets that fail, lists that change underneath, and values that cannot be written.

#include "BaseDataModule.h"
#include "Clock.h"
#include "Database.h"
#include "Dataset.h"
#include "DatasetModel.h"
#include "FailDevice.h"
#include "GridCSVExport.h"
#include "GridExcelExport.h"
#include "GridHTMLExport.h"
#include "GridWordExport.h"
#include "TestConfig.h"
#include "TestSupport.h"

#include <QBuffer>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSaveFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {
// Each line the expected texts are built from ends with this pair, including the last line, so a
// whole file compares as one string.
const QString Crlf = QStringLiteral("\r\n");
// The title line of the CSV cases with semicolons; the tab and comma cases get theirs by replacing
// each ';' in this string.
const QString CsvTitles = QStringLiteral("Номер;Название;Наличие;Когда отдан;Кому отдан;Носитель");
// Column titles in grid order, shared by the HTML, document and workbook checks.
const QStringList Titles { "Номер", "Название", "Наличие", "Когда отдан", "Кому отдан", "Носитель" };
// Installed through m_clock as the current time, so the date line in the document does not depend
// on when the test runs.
const QDateTime ExportTime(QDate(2024, 2, 1), QTime(9, 5, 3));

// Appends CRLF after every entry, so {"a", "b"} gives "a\r\nb\r\n" and an empty list gives an
// empty string.
QString lines(const QStringList& list)
{
    QString out;
    for (const QString& line : list)
        out += line + Crlf;
    return out;
}

// Builds an exporter from a data-row kind; any kind other than csv, html or docx, "xlsx" included,
// gets the workbook exporter.
std::unique_ptr<GridExport> makeExporter(const QString& kind)
{
    if (kind == "csv")
        return std::make_unique<GridCSVExport>();
    if (kind == "html")
        return std::make_unique<GridHTMLExport>();
    if (kind == "docx")
        return std::make_unique<GridWordExport>();
    return std::make_unique<GridExcelExport>();
}
} // namespace

// Each test builds its own catalogue in a fresh temporary directory, opens the disk list through
// BaseDataModule, runs one exporter and checks its bytes, its status or a read-back of the file.
class TestGridExport : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void csvText_data();
    void csvText();
    void htmlPage_data();
    void htmlPage();
    void wordDocument_data();
    void wordDocument();
    void excelWorkbook_data();
    void excelWorkbook();
    void excelColumnLetters_data();
    void excelColumnLetters();
    void excelContinuesOnFurtherSheets();
    void excelCellLimitAndNul_data();
    void excelCellLimitAndNul();
    void excelDatesAroundFirstSerial_data();
    void excelDatesAroundFirstSerial();
    void clearedContinueWritesLastRowOnce_data();
    void clearedContinueWritesLastRowOnce();
    void currentRowStaysWhereItWas_data();
    void currentRowStaysWhereItWas();
    void failingDevice_data();
    void failingDevice();
    void failedExportKeepsOlderFile_data();
    void failedExportKeepsOlderFile();
    void valueErrorFollowsSilent_data();
    void valueErrorFollowsSilent();
    void missingListIsRefused_data();
    void missingListIsRefused();

private:
    void makeTwoDisks(const QString& secondTitle);
    void makeDisks(int count);
    void openCatalogue(const QString& search = QStringLiteral("%"));
    QByteArray exportBytes(GridExport& exporter);
    bool readOffice(const QString& kind, const QByteArray& bytes, QJsonObject* result, QString* error);

    // Owned here: created in init and deleted in cleanup, so every test and every data row gets an
    // empty directory.
    QTemporaryDir* m_dir = nullptr;
    // Path of the catalogue file made in m_dir; every data helper writes straight into it.
    QString m_file;
    // Created only by openCatalogue, so tests that never open the catalogue leave it empty.
    std::unique_ptr<BaseDataModule> m_data;
    // Holds ExportTime for the whole run; it is active only between init's setInstance and
    // cleanup's reset.
    FixedClock m_clock { ExportTime };
};

void TestGridExport::init()
{
    // init runs before each data row as well as each test function, so rows never see one
    // another's disks.
    m_dir = new QTemporaryDir;
    m_file = TestSupport::createCatalogue(m_dir->path());
    // Every export in the test reads the time from this fixed clock.
    Clock::setInstance(&m_clock);
}

void TestGridExport::cleanup()
{
    // The clock goes first so that nothing after the test can reach a member that is about to be
    // destroyed.
    Clock::setInstance(nullptr);
    // The data module is released before the directory is deleted, so the catalogue file is no
    // longer held open when it is removed.
    m_data.reset();
    delete m_dir;
    m_dir = nullptr;
}

// The two-disk list: 1 Alpha on DVD in stock; 2 (secondTitle) on CD lent to Guest on 12 May 2013.
void TestGridExport::makeTwoDisks(const QString& secondTitle)
{
    // The disk type row's id is used for disk 1; disk 2 takes type id 1, which every expectation
    // below reads back as CD.
    const qint64 dvd = TestSupport::addRow(m_file, "Носитель", { { "DiskType", "DVD" } });
    const qint64 guest = TestSupport::addRow(m_file, "Люди", { { "Name", "Guest" } });
    // Disk 2 is inserted before disk 1, so only the sort on Number set in openCatalogue puts Alpha
    // first.
    TestSupport::addDisk(m_file, 2, secondTitle,
                         { { "Home", 0 }, { "DateOut", "2013-05-12" }, { "Who", guest }, { "DiskType", 1 } });
    TestSupport::addDisk(m_file, 1, "Alpha", { { "Home", 1 }, { "DiskType", dvd } });
}

void TestGridExport::makeDisks(int count)
{
    // Disks 1..count titled "Disk i", in one statement: a write per disk would spend the time on syncs.
    TestSupport::execSql(m_file,
                         "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ?) "
                         "INSERT INTO Диски (Number, Title, Home, DiskType) SELECT i, 'Disk ' || i, 1, 1 FROM n",
                         { count });
}

// Opens the catalogue; a search other than "%" reopens the disk list with that FindText, and
// "nothing%" matches no disk in these tests, which is how the empty-list rows are made.
void TestGridExport::openCatalogue(const QString& search)
{
    m_data = std::make_unique<BaseDataModule>();
    QString error;
    QVERIFY2(m_data->openDatabase(m_file, &error), qPrintable(error));
    Dataset* disks = m_data->diskQuery();
    if (search != QLatin1String("%")) {
        // The parameter is set between close and open so that the new query runs with it.
        disks->close();
        disks->setParameter("FindText", search);
        QVERIFY(disks->open(&error));
    }
    // Sorting on Number makes row order independent of insertion order.
    QVERIFY(disks->setSort("Number"));
}

// Returns whatever reached the buffer even when the export fails; the failure is only logged, so
// tests that need success check lastExceptionMessage themselves.
QByteArray TestGridExport::exportBytes(GridExport& exporter)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    if (!exporter.runExport(&buffer))
        qWarning("export failed: %s", qPrintable(exporter.lastExceptionMessage()));
    return buffer.data();
}

// Writes the bytes to read.<kind> in the test directory and runs tests/office_reader.py on it; the
// script must exit normally with code 0 within 60 seconds and print one JSON object, which is
// returned in result.
bool TestGridExport::readOffice(const QString& kind, const QByteArray& bytes, QJsonObject* result, QString* error)
{
    const QString path = m_dir->filePath("read." + kind);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) {
        *error = "cannot write " + path;
        return false;
    }
    file.close();
    QProcess python;
    python.start(DISKARIUM_PYTHON, { QString(DISKARIUM_SOURCE_DIR) + "/tests/office_reader.py", kind, path });
    // A timeout, a crash or a nonzero exit all count as failure, and the reader's stderr becomes
    // the message.
    if (!python.waitForFinished(60000) || python.exitStatus() != QProcess::NormalExit || python.exitCode() != 0) {
        *error = "reader failed: " + QString::fromUtf8(python.readAllStandardError());
        return false;
    }
    QJsonParseError parse;
    const QJsonDocument doc = QJsonDocument::fromJson(python.readAllStandardOutput(), &parse);
    // Stdout that is not a JSON object, an array included, is refused.
    if (!doc.isObject()) {
        *error = "reader gave no JSON: " + parse.errorString();
        return false;
    }
    *result = doc.object();
    return true;
}

// --- CSV ---------------------------------------------------------------------------------------

void TestGridExport::csvText_data()
{
    // Each row gives the second disk's title, the search, the separator enum as int, the
    // quote-every-time switch and the exact expected text.
    QTest::addColumn<QString>("secondTitle");
    QTest::addColumn<QString>("search");
    QTest::addColumn<int>("separator");
    QTest::addColumn<bool>("quoteEveryTime");
    QTest::addColumn<QString>("expected");

    // The separator is carried as an int and cast back in csvText.
    const int semicolon = int(GridCSVExport::Separator::SemiColon);
    // Disk 1 has no date and no borrower, so fields four and five are empty; every data line ends
    // with a separator after its last value.
    const QString first = "1;Alpha;Да;;;DVD;";
    QTest::newRow("two disks, null date and borrower empty")
        << "Beta"
        << "%" << semicolon << false << lines({ CsvTitles, first, "2;Beta;Нет;12.05.2013;Guest;CD;" });
    // A value holding the separator is wrapped in quotes.
    QTest::newRow("title with the separator is quoted")
        << "Be;ta"
        << "%" << semicolon << false << lines({ CsvTitles, first, "2;\"Be;ta\";Нет;12.05.2013;Guest;CD;" });
    // A comma is quoted only when it is the separator; the comma row at the end checks the other
    // side.
    QTest::newRow("title with a comma is not quoted with ;")
        << "Be,ta"
        << "%" << semicolon << false << lines({ CsvTitles, first, "2;Be,ta;Нет;12.05.2013;Guest;CD;" });
    // Quotes inside a quoted value are doubled, so Say "hi"; now becomes "Say ""hi""; now".
    QTest::newRow("quote and separator: quote doubled inside quotes")
        << "Say \"hi\"; now"
        << "%" << semicolon << false
        << lines({ CsvTitles, first, "2;\"Say \"\"hi\"\"; now\";Нет;12.05.2013;Guest;CD;" });
    // A quote with no separator in the value still forces quoting, and the quote is doubled.
    QTest::newRow("leading quote alone is quoted too")
        << "\"Matrix\" box"
        << "%" << semicolon << false
        << lines({ CsvTitles, first, "2;\"\"\"Matrix\"\" box\";Нет;12.05.2013;Guest;CD;" });
    // The embedded line break is written as a bare LF inside the quotes, not turned into CRLF.
    QTest::newRow("line break stays inside one value")
        << "Two\nlines"
        << "%" << semicolon << false << lines({ CsvTitles, first, "2;\"Two\nlines\";Нет;12.05.2013;Guest;CD;" });
    QTest::newRow("True in a title is not yes")
        << "True Lies"
        << "%" << semicolon << false << lines({ CsvTitles, first, "2;True Lies;Нет;12.05.2013;Guest;CD;" });
    // An empty list still writes the title line, followed by CRLF.
    QTest::newRow("empty list gives the title line only") << "Beta"
                                                          << "nothing%" << semicolon << false << lines({ CsvTitles });
    // With quoteEveryTime, non-empty values are quoted but empty ones stay bare (three tabs in a
    // row), and the title line is never quoted.
    QTest::newRow("defaults: tab, every value quoted")
        << "Beta"
        << "%" << int(GridCSVExport::Separator::Tab) << true
        << lines({ QString(CsvTitles).replace(';', '\t'), "\"1\"\t\"Alpha\"\t\"Да\"\t\t\t\"DVD\"\t",
                   "\"2\"\t\"Beta\"\t\"Нет\"\t\"12.05.2013\"\t\"Guest\"\t\"CD\"\t" });
    // With a comma as separator, "Be,ta" is quoted while the semicolon row above left it bare.
    QTest::newRow("comma separator quotes a comma")
        << "Be,ta"
        << "%" << int(GridCSVExport::Separator::Comma) << false
        << lines({ QString(CsvTitles).replace(';', ','), "1,Alpha,Да,,,DVD,", "2,\"Be,ta\",Нет,12.05.2013,Guest,CD," });
}

void TestGridExport::csvText()
{
    QFETCH(QString, secondTitle);
    QFETCH(QString, search);
    QFETCH(int, separator);
    QFETCH(bool, quoteEveryTime);
    QFETCH(QString, expected);
    // The disks are created before openCatalogue, so the query sees them.
    makeTwoDisks(secondTitle);
    openCatalogue(search);
    GridCSVExport csv;
    csv.setDataset(m_data->diskQuery());
    csv.setExportSeparator(GridCSVExport::Separator(separator));
    csv.setQuoteEveryTime(quoteEveryTime);
    const QByteArray bytes = exportBytes(csv);
    QCOMPARE(QString::fromUtf8(bytes), expected);
    QCOMPARE(bytes, expected.toUtf8()); // UTF-8, no byte-order mark
}

// --- HTML --------------------------------------------------------------------------------------

namespace {
// Builds the whole expected page; the style block, the title row and the data rows are put in from
// outside, and every line ends in CRLF.
QString expectedPage(const QString& styles, const QString& titleRow, const QStringList& rows)
{
    QString page = "<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\">"
                   "<title>Список дисков</title>\r\n<style type=text/css>\r\n"
        + styles
        + "\r\n</style>\r\n</head><body>\r\n\r\n"
          "<table width=\"90%\" border=\"1\" cellspacing=\"0\" cellpadding=\"0\">\r\n";
    // htmlPage always passes a title row; an empty one would leave the table with data rows only.
    if (!titleRow.isEmpty())
        page += titleRow + Crlf;
    for (const QString& row : rows)
        page += row + Crlf;
    return page + "</table>\r\n</body></html>\r\n";
}

// Grid column numbers of the disk list's visible fields: hidden fields before them leave gaps.
struct DiskColumns
{
    // index[i] is the dataset field index of the i-th visible column, in the order of Titles.
    QList<int> index;
    explicit DiskColumns(const Dataset* d)
    {
        // The borrower is looked up as Name and the media type through the qualified field
        // Носитель.DiskType.
        for (const char* f : { "Number", "Title", "Home", "DateOut", "Name", "Носитель.DiskType" })
            index << d->fieldIndex(QString::fromUtf8(f));
    }
};

// Wraps each value in a td whose class carries the field index of that column, not its visible
// position.
QString cells(const DiskColumns& c, const QStringList& values)
{
    QString row = "<tr>";
    for (int i = 0; i < values.size(); ++i)
        row += QStringLiteral("<td class=\"column%1\">").arg(c.index[i]) + values[i] + "</td>";
    return row + "</tr>";
}
} // namespace

void TestGridExport::htmlPage_data()
{
    QTest::addColumn<QString>("secondTitle");
    QTest::addColumn<QString>("search");
    // The cell font and the title font go into the exporter's GridLook.
    QTest::addColumn<QFont>("font");
    QTest::addColumn<QFont>("titleFont");
    QTest::addColumn<QString>("fontStyle"); // CSS style text of the cell font
    QTest::addColumn<QString>("titleOpen"); // markup around each title inside <font>
    QTest::addColumn<QString>("titleClose");
    // The font size written for titles: the 8 pt titles give 1 and the 12 pt titles give 3.
    QTest::addColumn<int>("titleSize"); // <font size>
    QTest::addColumn<QStringList>("secondRow");
    QTest::addColumn<bool>("empty");

    // Tahoma 8 matches the family and size written into every column style, so only fontStyle
    // changes from row to row.
    const QFont tahoma("Tahoma", 8);
    QFont boldUnderline = tahoma;
    boldUnderline.setBold(true);
    boldUnderline.setUnderline(true);
    QFont title12 = QFont("Tahoma", 12);
    title12.setBold(true);
    title12.setItalic(true);
    const QStringList beta { "2", "Beta", "Нет", "12.05.2013", "Guest", "CD" };

    QTest::newRow("two disks") << "Beta"
                               << "%" << tahoma << tahoma << ""
                               << ""
                               << "" << 1 << beta << false;
    // <, >, & and the double quote in a title are all escaped as entities.
    QTest::newRow("markup in a title is escaped")
        << "<b>Tom & \"Jerry\"</b>"
        << "%" << tahoma << tahoma << ""
        << ""
        << "" << 1
        << QStringList { "2", "&lt;b&gt;Tom &amp; &quot;Jerry&quot;&lt;/b&gt;", "Нет", "12.05.2013", "Guest", "CD" }
        << false;
    // With no disks the table keeps its title row and has no data rows.
    QTest::newRow("empty list: title row only") << "Beta"
                                                << "nothing%" << tahoma << tahoma << ""
                                                << ""
                                                << "" << 1 << QStringList() << true;
    // Bold and underline in the cell font become CSS text in each column style; bold and italic in
    // the title font wrap each title in <i><b>.
    QTest::newRow("bold underlined cells, bold italic 12 pt titles")
        << "Beta"
        << "%" << boldUnderline << title12 << "FONT-WEIGHT: bold; TEXT-DECORATION: underline; "
        << "<i><b>"
        << "</b></i>" << 3 << beta << false;
}

void TestGridExport::htmlPage()
{
    QFETCH(QString, secondTitle);
    QFETCH(QString, search);
    QFETCH(QFont, font);
    QFETCH(QFont, titleFont);
    QFETCH(QString, fontStyle);
    QFETCH(QString, titleOpen);
    QFETCH(QString, titleClose);
    QFETCH(int, titleSize);
    QFETCH(QStringList, secondRow);
    QFETCH(bool, empty);
    makeTwoDisks(secondTitle);
    openCatalogue(search);
    const DiskColumns columns(m_data->diskQuery());

    // Number, stock and date columns are centred; title, borrower and media are left-aligned.
    const QStringList aligns { "center", "left", "center", "center", "left", "left" };
    QString styles;
    QString titleRow = "<tr>";
    // One style rule and one title cell are built for each of the six visible columns, keyed by
    // the column's field index.
    for (int i = 0; i < 6; ++i) {
        styles += QStringLiteral(".Column%1 {FONT-FAMILY: Tahoma; FONT-SIZE: 8pt; %2 TEXT-ALIGN: %3; COLOR: #000000; "
                                 "BACKGROUND: #FFFFFF;}\r\n")
                      .arg(columns.index[i])
                      .arg(fontStyle, aligns[i]);
        titleRow += QStringLiteral("<th bgcolor=\"#F0F0F0\" align=\"%1\"><font face=\"Tahoma\" color=\"#000000\" "
                                   "size=\"%2\">")
                        .arg(aligns[i])
                        .arg(titleSize)
            + titleOpen + Titles[i] + titleClose + "</font></th>";
    }
    titleRow += "</tr>";
    QStringList rows;
    if (!empty) {
        // Null values in the HTML are written as &nbsp; rather than left empty.
        rows << cells(columns, { "1", "Alpha", "Да", "&nbsp;", "&nbsp;", "DVD" });
        rows << cells(columns, secondRow);
    }

    // The document title goes into the page's <title> element.
    GridHTMLExport html;
    html.setDataset(m_data->diskQuery());
    html.setDocTitle("Список дисков");
    GridExport::GridLook look;
    look.font = font;
    look.titleFont = titleFont;
    html.setLook(look);
    // The whole page must match exactly, markup and line ends included.
    QCOMPARE(QString::fromUtf8(exportBytes(html)), expectedPage(styles, titleRow, rows));
}

// --- word-processor document -----------------------------------------------------------------

void TestGridExport::wordDocument_data()
{
    // titleReadBack is what python-docx should return for the second disk's title.
    QTest::addColumn<QString>("secondTitle");
    QTest::addColumn<QString>("search");
    QTest::addColumn<bool>("landscape");
    QTest::addColumn<QString>("titleReadBack");

    QTest::newRow("two disks, portrait") << "Beta"
                                         << "%" << false << "Beta";
    QTest::newRow("True and False in titles stay") << "True Lies or False Start"
                                                   << "%" << false << "True Lies or False Start";
    // The \x01 control character is dropped from the document while the markup is kept as plain
    // text.
    QTest::newRow("markup and a control character") << "<b>Tom & \"Jerry\"</b>\x01"
                                                    << "%" << false << "<b>Tom & \"Jerry\"</b>";
    // A line break and a tab in a title come back unchanged through python-docx.
    QTest::newRow("line break and tab") << "Two\nlines\tand tab"
                                        << "%" << false << "Two\nlines\tand tab";
    QTest::newRow("landscape") << "Beta"
                               << "%" << true << "Beta";
    // In the empty case only the title row is expected; titleReadBack is not used.
    QTest::newRow("empty list: title row only") << "Beta"
                                                << "nothing%" << false << "";
}

void TestGridExport::wordDocument()
{
    QFETCH(QString, secondTitle);
    QFETCH(QString, search);
    QFETCH(bool, landscape);
    QFETCH(QString, titleReadBack);
    makeTwoDisks(secondTitle);
    openCatalogue(search);

    GridWordExport word;
    word.setDataset(m_data->diskQuery());
    GridExport::GridLook look;
    // The font is checked below: its family comes back as the document font, and 10 pt comes back
    // as 20 half-points.
    look.font = QFont("Liberation Serif", 10);
    word.setLook(look);
    // Portrait is the default; only the landscape row sets the orientation.
    if (landscape)
        word.setOrientation(GridExport::Orientation::Landscape);
    const QByteArray bytes = exportBytes(word);
    // exportBytes only logs failure, so any error message is checked here.
    QVERIFY2(word.lastExceptionMessage().isEmpty(), qPrintable(word.lastExceptionMessage()));

    QJsonObject doc;
    QString error;
    QVERIFY2(readOffice("docx", bytes, &doc, &error), qPrintable(error));
    const QJsonArray tables = doc["tables"].toArray();
    // The whole list goes into one table.
    QCOMPARE(tables.size(), 1);
    const QJsonObject table = tables[0].toObject();
    // Appended, not braced: clang takes a braced array as the one element of a new array.
    QJsonArray expectedRows;
    expectedRows.append(QJsonArray::fromStringList(Titles));
    // Data rows are expected only when the search shows all disks; null date and borrower read
    // back as empty strings.
    if (search == "%") {
        expectedRows.append(QJsonArray::fromStringList({ "1", "Alpha", "Да", "", "", "DVD" }));
        expectedRows.append(QJsonArray::fromStringList({ "2", titleReadBack, "Нет", "12.05.2013", "Guest", "CD" }));
    }
    QCOMPARE(table["rows"].toArray(), expectedRows);
    // The title row must repeat on each page, have a shade and carry six border entries.
    QVERIFY(table["titleRowRepeats"].toBool());
    QVERIFY(!table["titleShade"].toString().isEmpty());
    QCOMPARE(table["borders"].toArray().size(), 6);
    // The date line follows the table.
    QCOMPARE(doc["body"].toArray(), (QJsonArray { "tbl", "p", "sectPr" }));
    // The single paragraph is built from the fixed clock's ExportTime; the hour has no leading
    // zero.
    QCOMPARE(doc["paragraphs"].toArray(), QJsonArray { "Дата: 01.02.2024 9:05:03" });
    QCOMPARE(doc["orientation"].toString(), landscape ? "landscape" : "portrait");
    // Landscape must also make the page wider than it is tall, not only set the orientation flag.
    QCOMPARE(doc["pageWider"].toBool(), landscape);
    QCOMPARE(doc["font"].toString(), "Liberation Serif");
    QCOMPARE(doc["halfPoints"].toInt(), 20);
}

// --- workbook ----------------------------------------------------------------------------------

void TestGridExport::excelWorkbook_data()
{
    QTest::addColumn<QString>("secondTitle");
    QTest::addColumn<QString>("search");
    // The expected B3 cell, tagged by the reader; an empty string stands for the empty list.
    QTest::addColumn<QString>("readBack");

    QTest::newRow("two disks") << "Beta"
                               << "%"
                               << "s:Beta";
    QTest::newRow("True in a title is not yes") << "True Lies"
                                                << "%"
                                                << "s:True Lies";
    // Titles that look like numbers or formulas are written as text.
    QTest::newRow("number-like title stays text") << "007"
                                                  << "%"
                                                  << "s:007";
    QTest::newRow("formula-like title stays text") << "=1+1"
                                                   << "%"
                                                   << "s:=1+1";
    QTest::newRow("empty list: row 1 only") << "Beta"
                                            << "nothing%"
                                            << "";
}

void TestGridExport::excelWorkbook()
{
    QFETCH(QString, secondTitle);
    QFETCH(QString, search);
    QFETCH(QString, readBack);
    makeTwoDisks(secondTitle);
    openCatalogue(search);

    GridExcelExport excel;
    excel.setDataset(m_data->diskQuery());
    // Widths are checked after fitting, at the end of excelWorkbook.
    excel.setAutoFit(true);
    const QByteArray bytes = exportBytes(excel);
    QVERIFY2(excel.lastExceptionMessage().isEmpty(), qPrintable(excel.lastExceptionMessage()));

    QJsonObject book;
    QString error;
    QVERIFY2(readOffice("xlsx", bytes, &book, &error), qPrintable(error));
    const QJsonArray sheets = book["sheets"].toArray();
    QCOMPARE(sheets.size(), 1);
    const QJsonObject sheet = sheets[0].toObject();
    // The reader tags each cell by type: s: text, n: number, d: date.
    QVariantMap expected;
    const QStringList letters { "A", "B", "C", "D", "E", "F" };
    for (int i = 0; i < 6; ++i)
        expected.insert(letters[i] + "1", "s:" + Titles[i]);
    // D2 and E2 are left out: disk 1's null date and borrower must not produce cells at all.
    if (!readBack.isEmpty()) {
        expected.insert("A2", "n:1");
        expected.insert("B2", "s:Alpha");
        expected.insert("C2", "s:Да");
        expected.insert("F2", "s:DVD");
        expected.insert("A3", "n:2");
        expected.insert("B3", readBack);
        expected.insert("C3", "s:Нет");
        // The stored date becomes a real date cell, not text.
        expected.insert("D3", "d:2013-05-12");
        expected.insert("E3", "s:Guest");
        expected.insert("F3", "s:CD");
    }
    QCOMPARE(sheet["cells"].toObject().toVariantMap(), expected);
    // maxRow counts the title row, so the empty list gives 1 and two disks give 3.
    QCOMPARE(sheet["maxRow"].toInt(), readBack.isEmpty() ? 1 : 3);
    QCOMPARE(sheet["orientation"].toString(), "portrait");
    // Fitted widths: every column at least as wide as its longest text.
    const QJsonObject widths = sheet["widths"].toObject();
    for (int i = 0; i < 6; ++i)
        QVERIFY2(widths[letters[i]].toDouble() >= Titles[i].size(), qPrintable(letters[i]));
    QVERIFY(widths["D"].toDouble() >= QString("12.05.2013").size());
}

void TestGridExport::excelCellLimitAndNul_data()
{
    QTest::addColumn<QString>("firstTitle");
    QTest::addColumn<QString>("secondTitle");
    QTest::addColumn<QString>("firstCell");
    QTest::addColumn<QString>("secondCell");
    QTest::addColumn<int>("truncated");
    // The limit on characters in a single cell, pinned here at 32767.
    const int limit = GridExcelExport::MaxCellCharacters;
    QCOMPARE(limit, 32767);
    const QString ellipsis(QChar(0x2026));
    const QString full(limit, QChar(0x044F));
    // A cut value keeps limit - 1 characters and then an ellipsis, so its length is exactly the
    // limit.
    const QString cut = QString(limit - 1, QChar(0x044F)) + ellipsis;
    QTest::newRow("exactly the limit") << full << "Beta" << full << "Beta" << 0;
    QTest::newRow("one over the limit") << full + "я"
                                        << "Beta" << cut << "Beta" << 1;
    // Both titles are over the limit, so two cells are counted as truncated.
    QTest::newRow("far over the limit, twice") << QString(100000, QChar(0x044F)) << full + "xyz" << cut << cut << 2;
    // The cut never splits a character that takes two UTF-16 units.
    const QString emoji = QStringLiteral("😀");
    // The text is limit - 2 'a's, an emoji of two units, then "bbb"; cutting at limit - 1 would
    // leave the high surrogate alone, so the emoji goes too and limit - 2 'a's plus the ellipsis
    // remain.
    QTest::newRow("pair across the cut") << QString(limit - 2, QLatin1Char('a')) + emoji + "bbb"
                                         << "Beta" << QString(limit - 2, QLatin1Char('a')) + ellipsis << "Beta" << 1;
    // NUL characters are removed and do not count as truncation.
    QTest::newRow("NUL inside a title") << QString("До" + QString(QChar(0)) + "после") << "Beta"
                                        << "Допосле"
                                        << "Beta" << 0;
    QTest::newRow("NUL first") << QString(QString(QChar(0)) + "Alpha") << "Beta"
                               << "Alpha"
                               << "Beta" << 0;
}

void TestGridExport::excelCellLimitAndNul()
{
    QFETCH(QString, firstTitle);
    QFETCH(QString, secondTitle);
    QFETCH(QString, firstCell);
    QFETCH(QString, secondCell);
    QFETCH(int, truncated);
    // Written by another tool: the program's own editors never store such titles.
    TestSupport::addDisk(m_file, 1, firstTitle, { { "Home", 1 } });
    TestSupport::addDisk(m_file, 2, secondTitle, { { "Home", 1 } });
    openCatalogue();

    GridExcelExport excel;
    excel.setDataset(m_data->diskQuery());
    excel.setAutoFit(true);
    // This case writes a real file through setFileName and the device-less runExport, instead of a
    // buffer.
    const QString target = m_dir->filePath("list.xlsx");
    excel.setFileName(target);
    QVERIFY2(excel.runExport(), qPrintable(excel.lastExceptionMessage()));
    QVERIFY2(excel.lastExceptionMessage().isEmpty(), qPrintable(excel.lastExceptionMessage()));
    // truncatedCells gives the number of cells cut in this export.
    QCOMPARE(excel.truncatedCells(), truncated);

    QFile file(target);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QJsonObject book;
    QString error;
    QVERIFY2(readOffice("xlsx", file.readAll(), &book, &error), qPrintable(error));
    const QJsonObject cells = book["sheets"].toArray()[0].toObject()["cells"].toObject();
    QCOMPARE(cells["B2"].toString(), "s:" + firstCell);
    QCOMPARE(cells["B3"].toString(), "s:" + secondCell);
    // The number in A3 checks that the row after an oversized title is still in place.
    QCOMPARE(cells["A3"].toString(), QStringLiteral("n:2"));
}

void TestGridExport::excelDatesAroundFirstSerial_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("cell");
    // The spreadsheet counts 29 February 1900, which never was: earlier dates would show a day off.
    QTest::newRow("the day before stays text") << "1900-02-28"
                                               << "s:28.02.1900";
    QTest::newRow("the first date written as a date") << "1900-03-01"
                                                      << "d:1900-03-01";
    QTest::newRow("the next day") << "1900-03-02"
                                  << "d:1900-03-02";
    QTest::newRow("a date of today's kind") << "2013-05-12"
                                            << "d:2013-05-12";
}

void TestGridExport::excelDatesAroundFirstSerial()
{
    QFETCH(QString, stored);
    QFETCH(QString, cell);
    makeTwoDisks("Beta");
    // Only disk 2's date is changed, so D3 is the one cell that changes from row to row.
    TestSupport::execSql(m_file, "UPDATE Диски SET DateOut = ? WHERE Number = 2", { stored });
    openCatalogue();
    GridExcelExport excel;
    excel.setDataset(m_data->diskQuery());
    const QByteArray bytes = exportBytes(excel);
    QVERIFY2(excel.lastExceptionMessage().isEmpty(), qPrintable(excel.lastExceptionMessage()));
    QJsonObject book;
    QString error;
    QVERIFY2(readOffice("xlsx", bytes, &book, &error), qPrintable(error));
    QCOMPARE(book["sheets"].toArray()[0].toObject()["cells"].toObject()["D3"].toString(), cell);
}

void TestGridExport::excelColumnLetters_data()
{
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("cell");
    // Columns are numbered from 1; past 26 the letters start a second place, so 27 is AA and 40 is
    // 26 + 14, AN.
    QTest::newRow("1") << 1 << "A1";
    QTest::newRow("26") << 26 << "Z1";
    QTest::newRow("27") << 27 << "AA1";
    QTest::newRow("28") << 28 << "AB1";
    QTest::newRow("40") << 40 << "AN1";
}

void TestGridExport::excelColumnLetters()
{
    QFETCH(int, column);
    QFETCH(QString, cell);
    // A wide list: a table of 40 numbered columns, every one visible.
    QStringList declarations;
    for (int c = 1; c <= 40; ++c)
        declarations << QStringLiteral("C%1 INTEGER").arg(c);
    // The Wide table is made straight in the catalogue file, so it is queried outside
    // BaseDataModule.
    TestSupport::execSql(m_file, "CREATE TABLE Wide (" + declarations.join(", ") + ")");
    QVariantMap row;
    // Column c holds c * 10, so each value in row 2 can be checked against its column number.
    for (int c = 1; c <= 40; ++c)
        row.insert(QStringLiteral("C%1").arg(c), c * 10);
    TestSupport::addRow(m_file, "Wide", row);
    Database db;
    QVERIFY(db.open(m_file, Database::OpenMode::ExistingOnly));
    // A Dataset opened on its own Database, with no sort or search applied.
    Dataset wide(&db, "Wide");
    wide.setSql({ "SELECT * FROM Wide" });
    QVERIFY(wide.open());

    GridExcelExport excel;
    excel.setDataset(&wide);
    QJsonObject book;
    QString error;
    QVERIFY2(readOffice("xlsx", exportBytes(excel), &book, &error), qPrintable(error));
    const QJsonObject cells = book["sheets"].toArray()[0].toObject()["cells"].toObject();
    // 40 title cells and 40 value cells in a single row make 80.
    QCOMPARE(cells.size(), 80);
    QCOMPARE(cells[cell].toString(), QStringLiteral("s:C%1").arg(column));
    // Replacing '1' with '2' turns the title cell's name into the value cell's name; this works
    // because the letters hold no digit.
    QCOMPARE(cells[QString(cell).replace('1', '2')].toString(), QStringLiteral("n:%1").arg(column * 10));
}

void TestGridExport::excelContinuesOnFurtherSheets()
{
    makeDisks(5);
    openCatalogue();
    GridExcelExport excel;
    excel.setDataset(m_data->diskQuery());
    // The limit counts the title row, so each sheet holds two disks: 5 disks give sheets of 2, 2
    // and 1, that is maxRow 3, 3 and 2.
    excel.setMaxRowsPerSheet(3);
    QJsonObject book;
    QString error;
    QVERIFY2(readOffice("xlsx", exportBytes(excel), &book, &error), qPrintable(error));
    const QJsonArray sheets = book["sheets"].toArray();
    QCOMPARE(sheets.size(), 3);
    int number = 1;
    for (int s = 0; s < 3; ++s) {
        const QJsonObject sheet = sheets[s].toObject();
        const QJsonObject cells = sheet["cells"].toObject();
        // Further sheets get numbered titles, and each one repeats the title row.
        QCOMPARE(sheet["title"].toString(), QStringLiteral("Лист%1").arg(s + 1));
        QCOMPARE(cells["A1"].toString(), "s:Номер");
        QCOMPARE(cells["F1"].toString(), "s:Носитель");
        const int rows = s < 2 ? 3 : 2;
        QCOMPARE(sheet["maxRow"].toInt(), rows);
        // number carries across sheets, so the disks must continue in order with none lost or
        // repeated.
        for (int r = 2; r <= rows; ++r, ++number) {
            QCOMPARE(cells[QStringLiteral("A%1").arg(r)].toString(), QStringLiteral("n:%1").arg(number));
            QCOMPARE(cells[QStringLiteral("B%1").arg(r)].toString(), QStringLiteral("s:Disk %1").arg(number));
        }
    }
    // Five disks checked leave number at 6.
    QCOMPARE(number, 6);
}

// --- the record walk ---------------------------------------------------------------------------

void TestGridExport::clearedContinueWritesLastRowOnce_data()
{
    // The report position at which the callback clears aContinue; positions count the records
    // written so far.
    QTest::addColumn<int>("stopAt"); // position of the report that clears aContinue
    QTest::addColumn<QStringList>("numbers");
    // Stopping after disk 1 still writes the last record, so the file holds 1 and 5.
    QTest::newRow("after the first record: first and last") << 1 << QStringList { "1", "5" };
    QTest::newRow("after the fourth record: all, last once") << 4 << QStringList { "1", "2", "3", "4", "5" };
    // When the stop comes at the last record, it is not written twice.
    QTest::newRow("after the last record: no second copy") << 5 << QStringList { "1", "2", "3", "4", "5" };
}

void TestGridExport::clearedContinueWritesLastRowOnce()
{
    QFETCH(int, stopAt);
    QFETCH(QStringList, numbers);
    makeDisks(5);
    openCatalogue();
    GridCSVExport csv;
    csv.setDataset(m_data->diskQuery());
    // Numbers stay unquoted, and with no title line every line is a record, so the first
    // tab-separated field is the disk number.
    csv.setQuoteEveryTime(false);
    csv.setShowColumnName(false);
    QList<quint32> positions;
    // Every report covers the range 0 to 5 (five disks) and carries the CSV progress text.
    csv.setOnProgress([&](quint32 min, quint32 max, quint32 position, const QString& text, bool& aContinue) {
        QCOMPARE(min, 0u);
        QCOMPARE(max, 5u);
        QCOMPARE(text, QStringLiteral("Exporting to CSV/Text..."));
        positions << position;
        if (int(position) == stopAt)
            aContinue = false;
    });
    QStringList written;
    // Tab is the default separator, as the defaults row in csvText shows.
    for (const QString& line : QString::fromUtf8(exportBytes(csv)).split(Crlf, Qt::SkipEmptyParts))
        written << line.section('\t', 0, 0);
    QCOMPARE(written, numbers);
    // The window shows its bar on the first report and takes it down on the last.
    QCOMPARE(positions.first(), 0u);
    // The first report comes before any record and the last reports all five, even when the walk
    // was stopped early.
    QCOMPARE(positions.last(), 5u);
}

void TestGridExport::currentRowStaysWhereItWas_data()
{
    QTest::addColumn<QString>("kind");
    // The same four kinds feed failedExportKeepsOlderFile and missingListIsRefused.
    for (const char* kind : { "csv", "html", "docx", "xlsx" })
        QTest::newRow(kind) << kind;
}

void TestGridExport::currentRowStaysWhereItWas()
{
    QFETCH(QString, kind);
    makeDisks(4);
    openCatalogue();
    Dataset* disks = m_data->diskQuery();
    // The current row is moved before the spies start, so they count only signals sent during the
    // export.
    QVERIFY(disks->moveTo(2));
    QSignalSpy scrolled(disks, &Dataset::afterScroll);
    QSignalSpy panel(m_data.get(), &BaseDataModule::diskQueryScrolled);
    // "xlsx" reaches the workbook exporter through makeExporter's fallback.
    auto exporter = makeExporter(kind);
    exporter->setDataset(disks);
    QVERIFY(!exportBytes(*exporter).isEmpty());
    // The export must leave the dataset on the same row without sending either scroll signal,
    // which the data module and any panel following it would see.
    QCOMPARE(disks->currentRow(), 2);
    QCOMPARE(scrolled.count(), 0);
    QCOMPARE(panel.count(), 0);
}

// --- failures ----------------------------------------------------------------------------------

void TestGridExport::failingDevice_data()
{
    QTest::addColumn<QString>("kind");
    // The number of bytes FailDevice is set to accept before it fails.
    QTest::addColumn<qint64>("failAfter");
    for (const char* kind : { "csv", "html", "docx", "xlsx" }) {
        QTest::newRow(qPrintable(QString(kind) + ", nothing accepted")) << kind << qint64(0);
        QTest::newRow(qPrintable(QString(kind) + ", fails in the middle")) << kind << qint64(2000);
    }
}

void TestGridExport::failingDevice()
{
    QFETCH(QString, kind);
    QFETCH(qint64, failAfter);
    // 300 disks make sure every format writes more than 2000 bytes, so the middle case fails
    // partway through the document.
    makeDisks(300);
    openCatalogue();
    auto exporter = makeExporter(kind);
    exporter->setDataset(m_data->diskQuery());
    QStringList reported;
    // Counts the reports, to check that one failure gives exactly one.
    exporter->setOnException([&](const QString& message) { reported << message; });
    FailDevice device(failAfter);
    QVERIFY(device.open(QIODevice::WriteOnly));
    QVERIFY(!exporter->runExport(&device));
    QCOMPARE(exporter->status(), GridExport::Status::WriteError);
    // The device's own reason within a Russian sentence, as the failure message shows it.
    QVERIFY2(exporter->lastExceptionMessage().startsWith(QStringLiteral("Не удалось ")),
             qPrintable(exporter->lastExceptionMessage()));
    QVERIFY2(exporter->lastExceptionMessage().contains("No space left on device"),
             qPrintable(exporter->lastExceptionMessage()));
    QCOMPARE(reported.size(), 1);
    // Exactly failAfter bytes reached the device: nothing after the failure, and no part of the
    // accepted bytes lost.
    QCOMPARE(device.written().size(), failAfter);
}

void TestGridExport::failedExportKeepsOlderFile_data()
{
    // Reuses the four exporter kinds.
    currentRowStaysWhereItWas_data();
}

void TestGridExport::failedExportKeepsOlderFile()
{
    QFETCH(QString, kind);
    makeDisks(10);
    openCatalogue();
    const QString target = m_dir->filePath("list." + kind);
    {
        QFile old(target);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("older export");
    }
    auto exporter = makeExporter(kind);
    exporter->setDataset(m_data->diskQuery());
    exporter->setFileName(target);
    // The list is re-queried in the middle of the walk, as a search typed meanwhile would do.
    Dataset* disks = m_data->diskQuery();
    exporter->setOnProgress([&](quint32, quint32, quint32 position, const QString&, bool&) {
        // Reopening the list partway through the walk must abort the export as SourceChanged.
        if (position == 3)
            disks->reopen();
    });
    QVERIFY(!exporter->runExport());
    QCOMPARE(exporter->status(), GridExport::Status::SourceChanged);
    QFile old(target);
    QVERIFY(old.open(QIODevice::ReadOnly));
    QCOMPARE(old.readAll(), QByteArray("older export"));
    // Hidden files are listed as well, so a temporary file left next to the target would make this
    // fail.
    QCOMPARE(QDir(m_dir->path()).entryList({ "list*" }, QDir::Files | QDir::Hidden), QStringList { "list." + kind });

    // Without interference the same exporter replaces the file.
    exporter->setOnProgress(nullptr);
    QVERIFY2(exporter->runExport(), qPrintable(exporter->lastExceptionMessage()));
    // The file is closed and reopened so the read sees the new contents from the start.
    old.close();
    QVERIFY(old.open(QIODevice::ReadOnly));
    QVERIFY(old.readAll() != QByteArray("older export"));
}

void TestGridExport::valueErrorFollowsSilent_data()
{
    QTest::addColumn<bool>("silent");
    // The second-to-last report position, since the last report is the closing one.
    QTest::addColumn<quint32>("lastPosition"); // before the closing report
    // Silent mode keeps walking after the error through all four disks; otherwise the walk stops
    // at position 0.
    QTest::newRow("silent: the walk goes on to the end") << true << 4u;
    QTest::newRow("not silent: the walk ends at the bad row") << false << 0u;
}

namespace {

// An exporter whose first row has a value it cannot write: every real exporter now writes every
// value, so the walk's handling of such an error is driven through this one.
class FirstRowFailsExport : public GridExport
{
public:
    // The text is what this exporter passes to its progress reports.
    FirstRowFailsExport()
        : GridExport(QStringLiteral("Exporting..."))
    {
    }

protected:
    bool writeDocument() override
    {
        // The callback gets the row index from 0; returning false after handleExportError marks
        // row 0 as a row that could not be written.
        return walkRecords([this](int row) {
            if (row == 0) {
                handleExportError(Status::ValueError, QStringLiteral("Cannot write row 1, column 2"));
                return false;
            }
            // Row numbers are added with no separator, so the saved bytes would be the digits
            // alone.
            m_rows += QByteArray::number(row);
            return true;
        });
    }
    // saveDocument writes the collected rows to the device through writeToDevice.
    bool saveDocument() override { return writeToDevice(m_rows); }

private:
    // The text of the rows that were written, kept until saveDocument.
    QByteArray m_rows;
};

} // namespace

void TestGridExport::valueErrorFollowsSilent()
{
    QFETCH(bool, silent);
    QFETCH(quint32, lastPosition);
    // Four disks give a walk with positions 0 to 4 before the closing report.
    TestSupport::addDisk(m_file, 1, "One");
    TestSupport::addDisk(m_file, 2, "Two");
    TestSupport::addDisk(m_file, 3, "Three");
    TestSupport::addDisk(m_file, 4, "Four");
    openCatalogue();
    FirstRowFailsExport exporter;
    exporter.setDataset(m_data->diskQuery());
    exporter.setSilent(silent);
    QList<quint32> positions;
    exporter.setOnProgress([&](quint32, quint32, quint32 position, const QString&, bool&) { positions << position; });
    int errors = 0;
    exporter.setOnException([&](const QString&) { ++errors; });
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    // In both modes the export fails with ValueError, and the message names the row and column of
    // the bad value.
    QVERIFY(!exporter.runExport(&buffer));
    QCOMPARE(exporter.status(), GridExport::Status::ValueError);
    QVERIFY2(exporter.lastExceptionMessage().contains("row 1, column 2"), qPrintable(exporter.lastExceptionMessage()));
    // Even when silent, the error is reported once to onException.
    QCOMPARE(errors, 1);
    // positions.size() - 2 skips the closing report to reach the last position the walk reached.
    QCOMPARE(positions.at(positions.size() - 2), lastPosition);
    QVERIFY(buffer.data().isEmpty()); // a failed document is not completed
}

void TestGridExport::missingListIsRefused_data()
{
    currentRowStaysWhereItWas_data();
}

void TestGridExport::missingListIsRefused()
{
    QFETCH(QString, kind);
    // No dataset has been set, so the export must be refused before writing.
    auto exporter = makeExporter(kind);
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QVERIFY(!exporter->runExport(&buffer));
    QCOMPARE(exporter->status(), GridExport::Status::NoDataset);

    makeDisks(1);
    openCatalogue();
    // A closed dataset is refused in the same way as a missing one.
    m_data->diskQuery()->close();
    exporter->setDataset(m_data->diskQuery());
    QVERIFY(!exporter->runExport(&buffer));
    QCOMPARE(exporter->status(), GridExport::Status::NoDataset);
    // Neither refused run wrote a byte to the buffer.
    QVERIFY(buffer.data().isEmpty());
}

// Runs the tests with a non-GUI application object.
QTEST_GUILESS_MAIN(TestGridExport)
#include "TestGridExport.moc"
