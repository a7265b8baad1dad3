// The nine statistics as numbers: slices kept or dropped at zero, month bars, the growth curve with
// undated disks, lendings per borrower and days out, with rows whose borrower or disk is gone.

#include "BaseDataModule.h"
#include "Statistics.h"
#include "TestSupport.h"

#include <QTemporaryDir>
#include <QTest>

#include <memory>

using Statistics::Series;

// Each slot starts from an empty catalogue in its own temporary folder. It writes its fixture rows
// through TestSupport, calls open() to load them into a BaseDataModule, and checks the Statistics
// results against counts worked out from those rows.
class TestStatistics : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void pies();
    void noFilmCategory();
    void monthBars();
    void growthWithUndatedDisks();
    void lendings();

private:
    void open();
    static QStringList labels(const Series& series);
    static QList<double> values(const Series& series);

    // Created in init and deleted in cleanup, so every slot gets a fresh folder and catalogue
    // file.
    QTemporaryDir* m_dir = nullptr;
    QString m_file;
    // Recreated by each open() and reset in cleanup before the folder holding its catalogue file
    // is deleted.
    std::unique_ptr<BaseDataModule> m_data;
};

void TestStatistics::init()
{
    m_dir = new QTemporaryDir;
    m_file = TestSupport::createCatalogue(m_dir->path());
}

void TestStatistics::cleanup()
{
    // The module goes first because the catalogue file it opened lives inside m_dir, which is
    // removed next.
    m_data.reset();
    delete m_dir;
    m_dir = nullptr;
}

// Each slot calls this only after writing all its fixture rows; a failed open reports the module's
// own error text.
void TestStatistics::open()
{
    m_data = std::make_unique<BaseDataModule>();
    QString error;
    QVERIFY2(m_data->openDatabase(m_file, &error), qPrintable(error));
}

// Flattens a series to its labels in order, so a whole series compares in one QCOMPARE.
QStringList TestStatistics::labels(const Series& series)
{
    QStringList out;
    for (const Statistics::Point& p : series)
        out << p.label;
    return out;
}

// Same as labels, for the numeric values.
QList<double> TestStatistics::values(const Series& series)
{
    QList<double> out;
    for (const Statistics::Point& p : series)
        out << p.value;
    return out;
}

// The expected counts tie Cat0 to Музыка and Cat1 to Фильмы, the only category with Movie set.
// Музыка counts disks 2 and 3 (Cat0 = 1). Фильмы counts disk 1 (Cat1 = 1) and disk 2 (Cat1 = -1),
// so both slices are 2.
void TestStatistics::pies()
{
    TestSupport::addRow(m_file, "Категории", { { "Category", "Музыка" } });
    TestSupport::addRow(m_file, "Категории", { { "Category", "Фильмы" }, { "Movie", 1 } });
    TestSupport::addRow(m_file, "Категории", { { "Category", "Пустая" } });
    // The new catalogue holds the standard media types; one more nobody uses.
    const qint64 unused = TestSupport::addRow(m_file, "Носитель", { { "DiskType", "Дискета" } });
    const qint64 film1 = TestSupport::addDisk(m_file, 1, "Фильм", { { "Cat1", 1 }, { "DiskType", 2 } });
    TestSupport::addDisk(m_file, 2, "Альбом", { { "Cat0", 1 }, { "Cat1", -1 }, { "DiskType", 2 } });
    TestSupport::addDisk(m_file, 3, "Ещё", { { "Cat0", 1 }, { "DiskType", 1 } });
    const qint64 item = TestSupport::addContent(m_file, film1, "Сталкер");
    TestSupport::addRow(m_file, "Кино", { { "ConKey", item }, { "Quality", "DVDRip" } });
    TestSupport::addRow(m_file, "Кино", { { "ConKey", item } });
    TestSupport::addRow(m_file, "Кино", { { "ConKey", item } });
    open();

    // Every disk in stock: the lent slice is still there, at 0.
    const Series stock = Statistics::stock(*m_data);
    QCOMPARE(labels(stock), QStringList({ "В наличии: 3;", "Отданы: 0;" }));
    QCOMPARE(values(stock), QList<double>({ 3, 0 }));
    QCOMPARE(stock[0].color, QColor(0, 128, 0));
    QCOMPARE(stock[1].color, QColor(255, 0, 0));
    // A category without disks keeps its slice; -1 counts as yes.
    QCOMPARE(labels(Statistics::categories(*m_data)), QStringList({ "Музыка: 2;", "Фильмы: 2;", "Пустая: 0;" }));
    // Кино counts the disks in the Movie category, disks 1 and 2, which leaves only disk 3 for
    // Остальные.
    QCOMPARE(labels(Statistics::films(*m_data)), QStringList({ "Кино: 2;", "Остальные: 1;" }));
    // A media type without disks gets no slice.
    const QStringList media = labels(Statistics::mediaTypes(*m_data));
    QCOMPARE(media.size(), 2);
    QVERIFY(media.last().endsWith(": 2;"));
    for (const QString& label : media)
        QVERIFY2(!label.startsWith("Дискета"), qPrintable(label));
    Q_UNUSED(unused);
    // Quality labels end with a space after the semicolon, unlike the other pies. The two Кино
    // rows without Quality fall under Не указано.
    const QStringList quality = labels(Statistics::quality(*m_data));
    QVERIFY(quality.contains("Не указано: 2; "));
    QVERIFY(quality.contains("DVDRip: 1; "));
    // All three Кино rows count, although they share one content item.
    QCOMPARE(Statistics::movieRecords(*m_data), qint64(3));
}

// With no category marked Movie, Кино stays at 0 and both disks land in Остальные; disk Б, with
// Home = 0, splits the stock 1 and 1.
void TestStatistics::noFilmCategory()
{
    TestSupport::addRow(m_file, "Категории", { { "Category", "Музыка" } });
    TestSupport::addDisk(m_file, 1, "А", { { "Cat0", 1 } });
    TestSupport::addDisk(m_file, 2, "Б", { { "Home", 0 } });
    open();
    QCOMPARE(labels(Statistics::films(*m_data)), QStringList({ "Кино: 0;", "Остальные: 2;" }));
    QCOMPARE(values(Statistics::stock(*m_data)), QList<double>({ 1, 1 }));
}

void TestStatistics::monthBars()
{
    int number = 0;
    for (const char* date : { "2024-01-03", "2024-01-28", "2024-03-02" })
        TestSupport::addDisk(m_file, ++number, "Диск", { { "DateAdd", date } });
    TestSupport::addDisk(m_file, 9, "Без даты");
    open();
    // The two January disks make one bar of 2. February has no disks and gets no bar, and the
    // undated disk is left out.
    const Series bars = Statistics::monthTotals(*m_data);
    QCOMPARE(labels(bars), QStringList({ "январь 2024", "март 2024" }));
    QCOMPARE(values(bars), QList<double>({ 2, 1 }));
    // A bar's x is the first day of its month, whatever day the disks were added.
    QCOMPARE(bars[0].x, QDate(2024, 1, 1));
    QCOMPARE(bars[1].x, QDate(2024, 3, 1));
}

void TestStatistics::growthWithUndatedDisks()
{
    TestSupport::addDisk(m_file, 1, "Без даты");
    TestSupport::addDisk(m_file, 2, "Тоже без даты");
    for (int n = 3; n <= 5; ++n)
        TestSupport::addDisk(m_file, n, "Диск", { { "DateAdd", "2024-05-10" } });
    TestSupport::addDisk(m_file, 6, "Позже", { { "DateAdd", "2024-06-01" } });
    open();
    // The two undated disks form a starting point at 2, one day before the earliest date
    // (09.05.2024). The three disks of 10.05 raise it to 5, and the one of 01.06 to 6.
    const Series growth = Statistics::runningTotals(*m_data);
    QCOMPARE(values(growth), QList<double>({ 2, 5, 6 }));
    QCOMPARE(growth[0].x, QDate(2024, 5, 9));
    QCOMPARE(growth[1].x, QDate(2024, 5, 10));
    QCOMPARE(labels(growth), QStringList({ "09.05.2024", "10.05.2024", "01.06.2024" }));
}

void TestStatistics::lendings()
{
    const qint64 ivan = TestSupport::addRow(m_file, "Люди", { { "Name", "Иван" } });
    const qint64 anna = TestSupport::addRow(m_file, "Люди", { { "Name", "Анна" } });
    const qint64 d1 = TestSupport::addDisk(m_file, 11, "Один");
    const qint64 d2 = TestSupport::addDisk(m_file, 12, "Два");
    // Writes one История row; when back is null, DateBack is not written at all, which leaves the
    // lending open.
    const auto lend = [&](qint64 disk, qint64 who, const char* out, const char* back) {
        QVariantMap row { { "DiskKey", disk }, { "PeopleKey", who }, { "DateOut", out } };
        if (back)
            row.insert("DateBack", back);
        TestSupport::addRow(m_file, "История", row);
    };
    lend(d1, ivan, "2024-03-15", "2024-03-15"); // returned the same day: 1
    lend(d2, ivan, "2024-03-01", "2024-03-11"); // 10
    lend(d1, anna, "2024-03-10", nullptr); // open: up to today, 5
    lend(d2, 99, "2024-01-01", "2024-01-03"); // a borrower gone: 2
    lend(999, anna, "2024-02-01", "2024-02-04"); // a disk gone: 3
    open();
    // Иван has two rows and Анна two, one of them on a disk that is not in Диски. Borrower 99 has
    // no Люди row, so its single lending counts under (удалён).
    const Series perBorrower = Statistics::lendingsPerBorrower(*m_data);
    QCOMPARE(labels(perBorrower), QStringList({ "Иван", "Анна", "(удалён)" }));
    QCOMPARE(values(perBorrower), QList<double>({ 2, 2, 1 }));
    // Days are DateBack minus DateOut, and a same-day return counts as 1. The open lending runs to
    // the date passed in, 10 to 15 March, making 5. Rows keep insertion order, and a missing disk
    // shows (удалён) in place of its number.
    const Series days = Statistics::daysOut(*m_data, QDate(2024, 3, 15));
    QCOMPARE(values(days), QList<double>({ 1, 10, 5, 2, 3 }));
    QCOMPARE(labels(days),
             QStringList({ "Иван\rдиск № 11", "Иван\rдиск № 12", "Анна\rдиск № 11", "(удалён)\rдиск № 12",
                           "Анна\rдиск № (удалён)" }));
}

QTEST_GUILESS_MAIN(TestStatistics)
#include "TestStatistics.moc"
