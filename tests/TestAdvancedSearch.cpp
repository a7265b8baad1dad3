// The advanced search's rules as data (criteria in, pattern, SQL lines and bound values out), and the
// catalogue model putting a search on the real lists of a catalogue file.

#include "AdvancedSearch.h"
#include "BaseDataModule.h"
#include "CatalogueModel.h"
#include "Dataset.h"
#include "TestSupport.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using Values = QVector<QPair<QString, QVariant>>;
Q_DECLARE_METATYPE(AdvancedSearch::Criteria)

namespace {

using Place = AdvancedSearch::Place;
using Match = AdvancedSearch::Match;
using Stock = AdvancedSearch::Stock;

AdvancedSearch::Criteria criteria(const QString& text, Place place, Match match = Match::Anywhere)
{
    AdvancedSearch::Criteria c;
    c.text = text;
    c.place = place;
    c.match = match;
    return c;
}

AdvancedSearch::Criteria shown(AdvancedSearch::Criteria c)
{
    c.moreCaption = AdvancedSearch::ShownCaption;
    return c;
}

} // namespace

class TestAdvancedSearch : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void blankText_data();
    void blankText();
    void build_data();
    void build();
    void found_data();
    void found();
    void sevenLineExample();
    void nothingFoundShowsEverything();
    void searchRemovesFilterAndTellsInOrder();
    void otherListShowsEverything();
    void typedSqlIsHarmless();
    void engineFailureShowsEverything();

private:
    void open();
    static QStringList sortedColumn(Dataset* list, const char* field);
    QStringList titles() const { return sortedColumn(m_data->diskQuery(), "Title"); }
    QStringList contents() const { return sortedColumn(m_data->conQuery(), "Content"); }

    QTemporaryDir m_source;
    QString m_sourceFile;
    QTemporaryDir* m_dir = nullptr;
    QString m_file;
    std::unique_ptr<BaseDataModule> m_data;
    std::unique_ptr<CatalogueModel> m_model;
    qint64 m_ivan = 0, m_anna = 0, m_petr = 0;
};

void TestAdvancedSearch::init()
{
    // Every test gets its own copy of the one catalogue, which is slow to write row by row.
    m_dir = new QTemporaryDir;
    m_file = m_dir->filePath("KVRBase.kvd");
    QVERIFY(QFile::copy(m_sourceFile, m_file));
    QVERIFY(QFile::setPermissions(m_file, QFile::ReadOwner | QFile::WriteOwner));
}

void TestAdvancedSearch::initTestCase()
{
    m_file = m_sourceFile = TestSupport::createCatalogue(m_source.path());
    using TestSupport::addContent;
    using TestSupport::addDisk;
    using TestSupport::addRow;
    m_ivan = addRow(m_file, "Люди", { { "Name", "Иван" } });
    m_anna = addRow(m_file, "Люди", { { "Name", "Анна" } });
    m_petr = addRow(m_file, "Люди", { { "Name", "Пётр" } });
    for (const char* c : { "Музыка", "Игры", "Фильмы" })
        addRow(m_file, "Категории", { { "Category", QString::fromUtf8(c) } });
    const auto lentTo = [](qint64 who) {
        return QVariantMap { { "Home", 0 }, { "Who", who }, { "DateOut", "2025-01-10" } };
    };
    // Media types of a first catalogue: 1 CD, 2 DVD, ...
    QVariantMap cd = lentTo(m_anna);
    cd.insert("Cat0", 1);
    cd.insert("DiskType", 1);
    addContent(m_file, addDisk(m_file, 1, "Сборник abc", cd), "abc 1.mp3");
    QVariantMap game = lentTo(m_ivan);
    game.insert("Cat1", 1);
    addContent(m_file, addDisk(m_file, 5, "Игра ABC", game), "abc setup.exe");
    addContent(m_file, addDisk(m_file, 15, "50%abc", { { "Cat2", 1 } }), "ABCD.avi");
    QVariantMap film = lentTo(m_anna);
    film.insert("Cat2", 1);
    const qint64 filmDisk = addDisk(m_file, 50, "Кино 50 лет", film);
    addContent(m_file, filmDisk, "abc фильм.avi");
    addContent(m_file, filmDisk, "Другое.avi");
    const qint64 quoted = addDisk(m_file, 7, "It's -- done'; DROP TABLE Диски; --", {});
    addContent(m_file, quoted, "x_y.txt");
    addContent(m_file, quoted, "xzy.txt");
    addContent(m_file, addDisk(m_file, 8, "Скидка 50% всем", lentTo(m_petr)), "скидка.txt");
}

void TestAdvancedSearch::cleanup()
{
    m_model.reset();
    m_data.reset();
    delete m_dir;
    m_dir = nullptr;
}

void TestAdvancedSearch::open()
{
    m_data = std::make_unique<BaseDataModule>();
    m_model = std::make_unique<CatalogueModel>(m_data.get());
    m_model->setDataFolder(m_dir->path());
    QString error;
    QVERIFY2(m_model->open(false, &error), qPrintable(error));
}

QStringList TestAdvancedSearch::sortedColumn(Dataset* list, const char* field)
{
    QStringList out;
    for (int r = 0; r < list->rowCount(); ++r)
        out << list->value(r, list->fieldIndex(field)).toString();
    out.sort();
    return out;
}

void TestAdvancedSearch::blankText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("blank");
    QTest::newRow("empty") << "" << true;
    QTest::newRow("spaces") << "   " << true;
    QTest::newRow("tab and line") << "\t\n" << true;
    QTest::newRow("word in blanks") << "  a  " << false;
    QTest::newRow("star") << "*" << false;
}

void TestAdvancedSearch::blankText()
{
    QFETCH(QString, text);
    QFETCH(bool, blank);
    QCOMPARE(AdvancedSearch::isBlank(text), blank);
}

void TestAdvancedSearch::build_data()
{
    QTest::addColumn<AdvancedSearch::Criteria>("given");
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<Values>("values");

    const QString any = QStringLiteral("%");
    AdvancedSearch::Criteria c = shown(criteria("abc", Place::Contents));
    c.categories = { 0, 2 };
    c.stock = Stock::Lent;
    c.borrowerKey = 7;
    QTest::newRow("the window's example: categories 0 and 2, lent to borrower 7")
        << c << "%abc%"
        << QStringList { "AND (Cat0 LIKE True OR Cat2 LIKE True)", "AND Диски.Home LIKE False",
                         "AND Диски.Who = :WhoKey" }
        << Values { { "FindText", "%abc%" }, { "WhoKey", 7 } };

    QTest::newRow("star alone, anywhere") << criteria("*", Place::Title) << "%%%" << QStringList()
                                          << Values { { "FindText", "%%%" }, { "FindNum", any } };
    QTest::newRow("star alone, whole field")
        << criteria("*", Place::Contents, Match::Whole) << "%" << QStringList() << Values { { "FindText", "%" } };
    QTest::newRow("star within a text matches itself")
        << criteria("a*", Place::Contents, Match::Whole) << "a*" << QStringList() << Values { { "FindText", "a*" } };
    QTest::newRow("50% at the start") << criteria("50%", Place::Title, Match::Start) << "50[%]%" << QStringList()
                                      << Values { { "FindText", "50[%]%" }, { "FindNum", any } };
    QTest::newRow("wildcards of LIKE match themselves")
        << criteria("a_[b]^", Place::Contents, Match::Whole) << "a[_][[]b][^]" << QStringList()
        << Values { { "FindText", "a[_][[]b][^]" } };
    QTest::newRow("blanks are kept") << criteria(" a ", Place::Contents, Match::Start) << " a %" << QStringList()
                                     << Values { { "FindText", " a %" } };
    QTest::newRow("number search with 5") << criteria("5", Place::Number) << "%5%" << QStringList()
                                          << Values { { "FindText", any }, { "FindNum", "%5%" } };

    AdvancedSearch::Criteria collapsed = criteria("abc", Place::Contents);
    collapsed.categories = { 1 };
    collapsed.stock = Stock::Lent;
    collapsed.borrowerKey = 3;
    collapsed.diskTypeKey = 2;
    QTest::newRow("criteria ignored while collapsed")
        << collapsed << "%abc%" << QStringList() << Values { { "FindText", "%abc%" } };
    collapsed.moreCaption = AdvancedSearch::DefaultCaption;
    QTest::newRow("criteria ignored under a preset's default caption")
        << collapsed << "%abc%" << QStringList() << Values { { "FindText", "%abc%" } };

    AdvancedSearch::Criteria inStock = shown(criteria("abc", Place::Title));
    inStock.stock = Stock::InStock;
    inStock.borrowerKey = 3;
    QTest::newRow("in stock ignores a borrower still picked")
        << inStock << "%abc%" << QStringList { "AND Диски.Home LIKE True" }
        << Values { { "FindText", "%abc%" }, { "FindNum", any } };

    AdvancedSearch::Criteria lent = shown(criteria("abc", Place::Title));
    lent.stock = Stock::Lent;
    QTest::newRow("lent out to anyone") << lent << "%abc%" << QStringList { "AND Диски.Home LIKE False" }
                                        << Values { { "FindText", "%abc%" }, { "FindNum", any } };

    AdvancedSearch::Criteria type = shown(criteria("abc", Place::Number));
    type.diskTypeKey = 4;
    QTest::newRow("media type") << type << "%abc%" << QStringList { "AND Диски.DiskType = :DiskTypeKey" }
                                << Values { { "FindText", any }, { "FindNum", "%abc%" }, { "DiskTypeKey", 4 } };

    AdvancedSearch::Criteria categories = shown(criteria("abc", Place::Contents));
    categories.categories = { 9, 3, 3, 0, 10, -1 };
    QTest::newRow("categories in column order, once each, only columns that exist")
        << categories << "%abc%" << QStringList { "AND (Cat0 LIKE True OR Cat3 LIKE True OR Cat9 LIKE True)" }
        << Values { { "FindText", "%abc%" } };

    QTest::newRow("no category checked, no line")
        << shown(criteria("abc", Place::Contents)) << "%abc%" << QStringList() << Values { { "FindText", "%abc%" } };

    AdvancedSearch::Criteria everything = shown(criteria("x", Place::Contents, Match::Whole));
    everything.categories = { 1 };
    everything.stock = Stock::Lent;
    everything.borrowerKey = 2;
    everything.diskTypeKey = 5;
    QTest::newRow("all criteria in their order")
        << everything << "x"
        << QStringList { "AND (Cat1 LIKE True)", "AND Диски.Home LIKE False", "AND Диски.Who = :WhoKey",
                         "AND Диски.DiskType = :DiskTypeKey" }
        << Values { { "FindText", "x" }, { "WhoKey", 2 }, { "DiskTypeKey", 5 } };

    QTest::newRow("quote and dashes stay in the value")
        << criteria("It's -- x", Place::Title) << "%It's -- x%" << QStringList()
        << Values { { "FindText", "%It's -- x%" }, { "FindNum", any } };
}

void TestAdvancedSearch::build()
{
    QFETCH(AdvancedSearch::Criteria, given);
    QFETCH(QString, pattern);
    QFETCH(QStringList, lines);
    QFETCH(Values, values);
    const AdvancedSearch::Query query = AdvancedSearch::build(given);
    QCOMPARE(query.place, given.place);
    QCOMPARE(query.pattern, pattern);
    QCOMPARE(query.extraLines, lines);
    QCOMPARE(query.values, values);
}

void TestAdvancedSearch::found_data()
{
    QTest::addColumn<AdvancedSearch::Criteria>("given");
    QTest::addColumn<QStringList>("expected"); // titles for a disk search, names for a content search

    QTest::newRow("star alone finds every disk")
        << criteria("*", Place::Title) << QStringList { "50%abc",      "It's -- done'; DROP TABLE Диски; --",
                                                        "Игра ABC",    "Кино 50 лет",
                                                        "Сборник abc", "Скидка 50% всем" };
    QTest::newRow("star alone finds every item, whole field")
        << criteria("*", Place::Contents, Match::Whole)
        << QStringList { "ABCD.avi", "abc 1.mp3", "abc setup.exe", "abc фильм.avi",
                         "x_y.txt",  "xzy.txt",   "Другое.avi",    "скидка.txt" };
    QTest::newRow("50% at the start: titles beginning 5, 0, %")
        << criteria("50%", Place::Title, Match::Start) << QStringList { "50%abc" };
    QTest::newRow("50% anywhere") << criteria("50%", Place::Title) << QStringList { "50%abc", "Скидка 50% всем" };
    QTest::newRow("whole field, letter case ignored")
        << criteria("игра abc", Place::Title, Match::Whole) << QStringList { "Игра ABC" };
    QTest::newRow("underscore matches itself only") << criteria("x_y", Place::Contents) << QStringList { "x_y.txt" };
    QTest::newRow("whole field finds nothing longer")
        << criteria("x_y", Place::Contents, Match::Whole) << QStringList();
    QTest::newRow("number search with 5 finds numbers holding a 5")
        << criteria("5", Place::Number) << QStringList { "50%abc", "Игра ABC", "Кино 50 лет" };
    QTest::newRow("number search, whole field")
        << criteria("5", Place::Number, Match::Whole) << QStringList { "Игра ABC" };

    AdvancedSearch::Criteria collapsed = criteria("abc", Place::Title);
    collapsed.categories = { 0 };
    collapsed.stock = Stock::InStock;
    QTest::newRow("criteria ignored while collapsed")
        << collapsed << QStringList { "50%abc", "Игра ABC", "Сборник abc" };

    // Borrowers by key: 1 Иван, 2 Анна, 3 Пётр.
    AdvancedSearch::Criteria lentToAnna = shown(criteria("*", Place::Title));
    lentToAnna.stock = Stock::Lent;
    lentToAnna.borrowerKey = 2;
    QTest::newRow("Нет with a borrower: that borrower's disks only")
        << lentToAnna << QStringList { "Кино 50 лет", "Сборник abc" };
    lentToAnna.stock = Stock::InStock;
    QTest::newRow("Да ignores the borrower still picked")
        << lentToAnna << QStringList { "50%abc", "It's -- done'; DROP TABLE Диски; --" };

    AdvancedSearch::Criteria lentFilms = shown(criteria("abc", Place::Contents));
    lentFilms.categories = { 0, 2 };
    lentFilms.stock = Stock::Lent;
    QTest::newRow("items of lent disks in categories 0 or 2")
        << lentFilms << QStringList { "abc 1.mp3", "abc фильм.avi" };

    AdvancedSearch::Criteria cds = shown(criteria("abc", Place::Title));
    cds.diskTypeKey = 1;
    QTest::newRow("media type") << cds << QStringList { "Сборник abc" };

    QTest::newRow("quote and dashes found literally")
        << criteria("'; DROP TABLE Диски; --", Place::Title) << QStringList { "It's -- done'; DROP TABLE Диски; --" };
}

void TestAdvancedSearch::found()
{
    QFETCH(AdvancedSearch::Criteria, given);
    QFETCH(QStringList, expected);
    open();
    const AdvancedSearch::Query query = AdvancedSearch::build(given);
    QString error;
    const int rows = m_model->advancedSearch(query, &error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    QCOMPARE(rows, expected.size());
    if (expected.isEmpty()) {
        QVERIFY(!m_model->hasSearchResult());
        return;
    }
    QVERIFY(m_model->hasSearchResult());
    QCOMPARE(m_model->searchResultPlace(), given.place);
    QCOMPARE(given.place == Place::Contents ? contents() : titles(), expected);
}

void TestAdvancedSearch::sevenLineExample()
{
    open();
    AdvancedSearch::Criteria c = shown(criteria("abc", Place::Contents));
    c.categories = { 0, 2 };
    c.stock = Stock::Lent;
    c.borrowerKey = m_anna;
    QCOMPARE(m_model->advancedSearch(AdvancedSearch::build(c)), 2);
    Dataset* conQuery = m_data->conQuery();
    const QStringList lines = BaseDataModule::conQueryBaseLines()
        + QStringList { "AND (Cat0 LIKE True OR Cat2 LIKE True)", "AND Диски.Home LIKE False",
                        "AND Диски.Who = :WhoKey" };
    QCOMPARE(conQuery->sql(), lines);
    QCOMPARE(conQuery->parameter("FindText").toString(), QStringLiteral("%abc%"));
    QCOMPARE(conQuery->parameter("WhoKey").toLongLong(), m_anna);
    QCOMPARE(contents(), QStringList({ "abc 1.mp3", "abc фильм.avi" }));
    // The disk list shows every disk.
    QCOMPARE(m_data->diskQuery()->sql(), BaseDataModule::diskQueryBaseLines());
    QCOMPARE(m_data->diskQuery()->rowCount(), 6);
    // "Показать всё" puts the contents list back to its four lines.
    QSignalSpy result(m_model.get(), &CatalogueModel::searchResultChanged);
    QVERIFY(m_model->resetSearch());
    QCOMPARE(result.count(), 1);
    QVERIFY(!m_model->hasSearchResult());
    QCOMPARE(conQuery->sql(), BaseDataModule::conQueryBaseLines());
    QCOMPARE(conQuery->rowCount(), 8);
}

void TestAdvancedSearch::nothingFoundShowsEverything()
{
    open();
    AdvancedSearch::Criteria c = shown(criteria("abc", Place::Title));
    c.stock = Stock::Lent;
    c.borrowerKey = m_petr;
    QSignalSpy finished(m_model.get(), &CatalogueModel::searchFinished);
    QCOMPARE(m_model->advancedSearch(AdvancedSearch::build(c)), 0);
    QCOMPARE(finished.count(), 1);
    QCOMPARE(finished.at(0).at(0).toBool(), false);
    QVERIFY(!m_model->hasSearchResult());
    for (Dataset* list : { m_data->diskQuery(), m_data->conQuery() }) {
        QCOMPARE(list->sql().size(), 4);
        QCOMPARE(list->parameter("FindText").toString(), QStringLiteral("%"));
    }
    QCOMPARE(m_data->diskQuery()->parameter("FindNum").toString(), QStringLiteral("%"));
    QCOMPARE(m_data->diskQuery()->rowCount(), 6);
    QCOMPARE(m_data->conQuery()->rowCount(), 8);
}

void TestAdvancedSearch::searchRemovesFilterAndTellsInOrder()
{
    open();
    QVERIFY(m_model->setListFilter(ListFilter::inStock()));
    QStringList heard;
    connect(m_model.get(), &CatalogueModel::searchStarted, this, [&](AdvancedSearch::Place place) {
        // The lists are still as they were when the page comes up.
        heard << QStringLiteral("started %1 (%2 disks)").arg(int(place)).arg(m_data->diskQuery()->rowCount());
    });
    connect(m_model.get(), &CatalogueModel::listFilterChanged, this,
            [&] { heard << QStringLiteral("filter %1").arg(m_model->listFilter().isActive()); });
    connect(m_model.get(), &CatalogueModel::searchFinished, this, [&](bool found) {
        heard << QStringLiteral("finished %1 (%2 disks)").arg(found).arg(m_data->diskQuery()->rowCount());
    });
    QCOMPARE(m_model->advancedSearch(AdvancedSearch::build(criteria("abc", Place::Title))), 3);
    QCOMPARE(heard, QStringList({ "started 1 (2 disks)", "filter 0", "finished 1 (3 disks)" }));
    QVERIFY(!m_data->diskQuery()->isFiltered());
    QCOMPARE(m_data->conQuery()->sql().size(), 4);
    QCOMPARE(titles(), QStringList({ "50%abc", "Игра ABC", "Сборник abc" }));
}

void TestAdvancedSearch::otherListShowsEverything()
{
    open();
    // A disk search, then a content search: the disk list comes back to everything.
    QCOMPARE(m_model->advancedSearch(AdvancedSearch::build(criteria("Кино", Place::Title))), 1);
    QCOMPARE(m_data->conQuery()->rowCount(), 8);
    QCOMPARE(m_model->advancedSearch(AdvancedSearch::build(criteria("avi", Place::Contents))), 3);
    QCOMPARE(m_data->diskQuery()->rowCount(), 6);
    QCOMPARE(m_data->diskQuery()->parameter("FindText").toString(), QStringLiteral("%"));
    QCOMPARE(m_model->searchResultPlace(), Place::Contents);
    // A number search after a quick search on the contents list: that list shows everything again.
    Dataset* conQuery = m_data->conQuery();
    conQuery->close();
    conQuery->setParameter("FindText", "%скидка%");
    QVERIFY(conQuery->open());
    QCOMPARE(conQuery->rowCount(), 1);
    QCOMPARE(m_model->advancedSearch(AdvancedSearch::build(criteria("8", Place::Number, Match::Whole))), 1);
    QCOMPARE(conQuery->rowCount(), 8);
    QCOMPARE(conQuery->sql(), BaseDataModule::conQueryBaseLines());
    // The contents list follows the list searched: its first item is the found disk's.
    QCOMPARE(m_data->conTable()->value("Content").toString(), QStringLiteral("скидка.txt"));
}

void TestAdvancedSearch::typedSqlIsHarmless()
{
    open();
    for (const QString& text : { QStringLiteral("'; DROP TABLE Диски; --"), QStringLiteral("\" OR 1=1 --"),
                                 QStringLiteral("x'); DELETE FROM Содержимое; --") }) {
        for (const Place place : { Place::Contents, Place::Title, Place::Number }) {
            QString error;
            const int rows = m_model->advancedSearch(AdvancedSearch::build(criteria(text, place)), &error);
            QVERIFY2(rows >= 0, qPrintable(error));
        }
    }
    QCOMPARE(TestSupport::querySql(m_file, "SELECT COUNT(*) FROM Диски").toInt(), 6);
    QCOMPARE(TestSupport::querySql(m_file, "SELECT COUNT(*) FROM Содержимое").toInt(), 8);
    QCOMPARE(m_model->advancedSearch(AdvancedSearch::build(criteria("It's --", Place::Title))), 1);
    QCOMPARE(titles(), QStringList({ "It's -- done'; DROP TABLE Диски; --" }));
}

void TestAdvancedSearch::engineFailureShowsEverything()
{
    open();
    AdvancedSearch::Query query = AdvancedSearch::build(criteria("abc", Place::Title));
    query.extraLines << QStringLiteral("AND NoSuchColumn = 1");
    QString error;
    QSignalSpy finished(m_model.get(), &CatalogueModel::searchFinished);
    QCOMPARE(m_model->advancedSearch(query, &error), -1);
    QVERIFY(!error.isEmpty());
    QCOMPARE(finished.count(), 1);
    QVERIFY(!m_model->hasSearchResult());
    QCOMPARE(m_data->diskQuery()->sql(), BaseDataModule::diskQueryBaseLines());
    QCOMPARE(m_data->diskQuery()->rowCount(), 6);
    QCOMPARE(m_data->conQuery()->rowCount(), 8);
}

QTEST_GUILESS_MAIN(TestAdvancedSearch)
#include "TestAdvancedSearch.moc"
