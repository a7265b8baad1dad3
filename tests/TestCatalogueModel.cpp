// The catalogue model's operations and signals, the list filter's two forms, and the rules of editing
// one disk: new-disk defaults, lending and returning in one transaction, the editor's checks and close.

#include "BaseDataModule.h"
#include "CatalogueModel.h"
#include "Clock.h"
#include "Dataset.h"
#include "DiskEditSession.h"
#include "ListFilter.h"
#include "PictureFiles.h"
#include "TestSupport.h"

#include <QDir>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

// init builds a fresh catalogue for every test: two people, a non-film category Музыка and a film
// category Фильмы, and three disks. Disk 1 is in stock under Cat0, disk 2 is in stock under Cat1,
// and disk 5 is lent under Cat0. The disks have one, two and three items. open() wraps the
// catalogue in a new data module and model. FixedClock pins "today" to 2025-03-14.
class TestCatalogueModel : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void listFilterForms_data();
    void listFilterForms();
    void listFilterNarrowsBothLists();
    void showEverythingDropsFilter();
    void filmFilterFollowsMarksUnlessEditorIsUp();
    void newDiskDefaults_data();
    void newDiskDefaults();
    void lendAndReturn();
    void lendIsOneTransaction();
    void returnIsOneTransaction();
    void validation_data();
    void validation();
    void editSessionKeepsOrDiscards();
    void editSessionReturnThenLend();
    void firstContentPictureAndCounts();
    void addDiskTypeTellsListeners();
    void deleteDiskSelectsNeighbour();
    void abandonedNewDiskGoesAtOpen_data();
    void abandonedNewDiskGoesAtOpen();
    void backgroundOpenShowsWhatOpenShows();
    void closeStopsBackgroundOpen();

private:
    // Builds new objects on every call. In the background form, it waits for the opened signal
    // with QTRY_COMPARE's default timeout.
    void open(bool inBackground = false);

    QTemporaryDir* m_dir = nullptr;
    QString m_file;
    std::unique_ptr<BaseDataModule> m_data;
    std::unique_ptr<CatalogueModel> m_model;
    // Installed in init through Clock::setInstance. Any date the model takes as today is
    // 2025-03-14, as newDiskDefaults and the editor tests expect.
    FixedClock m_clock { QDateTime(QDate(2025, 3, 14), QTime(12, 0)) };
    // Row keys returned by addRow and addDisk in init, so tests never depend on key values.
    qint64 m_music = 0, m_film = 0, m_lent = 0;
    qint64 m_ivan = 0, m_anna = 0;
};

void TestCatalogueModel::init()
{
    // The clock is set before any code can read it, and cleanup clears it again.
    Clock::setInstance(&m_clock);
    m_dir = new QTemporaryDir;
    m_file = TestSupport::createCatalogue(m_dir->path());
    m_ivan = TestSupport::addRow(m_file, "Люди", { { "Name", "Иван" } });
    m_anna = TestSupport::addRow(m_file, "Люди", { { "Name", "Анна" } });
    // These two rows go with Cat0 and Cat1, as listFilterForms shows. Only the second is a film
    // category.
    TestSupport::addRow(m_file, "Категории", { { "Category", "Музыка" }, { "Movie", 0 } });
    TestSupport::addRow(m_file, "Категории", { { "Category", "Фильмы" }, { "Movie", 1 } });
    m_music = TestSupport::addDisk(m_file, 1, "Альбом", { { "Cat0", 1 } });
    m_film = TestSupport::addDisk(m_file, 2, "Кино", { { "Cat1", 1 } });
    // Who and the history row's PeopleKey are the literal 1. The history row has no DateBack, so
    // this lending is open.
    m_lent = TestSupport::addDisk(m_file, 5, "Отданный",
                                  { { "Cat0", 1 }, { "Home", 0 }, { "Who", 1 }, { "DateOut", "2025-01-10" } });
    TestSupport::addRow(m_file, "История", { { "DiskKey", m_lent }, { "PeopleKey", 1 }, { "DateOut", "2025-01-10" } });
    // Item counts differ between the disks, so that a list narrowed the wrong way shows other rows.
    TestSupport::addContent(m_file, m_music, "Песня 1");
    TestSupport::addContent(m_file, m_film, "Фильм 1");
    TestSupport::addContent(m_file, m_film, "Фильм 2");
    TestSupport::addContent(m_file, m_lent, "Отданное 1");
    TestSupport::addContent(m_file, m_lent, "Отданное 2");
    TestSupport::addContent(m_file, m_lent, "Отданное 3");
}

void TestCatalogueModel::cleanup()
{
    // The model was built on m_data's pointer, so it is destroyed first.
    m_model.reset();
    m_data.reset();
    delete m_dir;
    m_dir = nullptr;
    Clock::setInstance(nullptr);
}

void TestCatalogueModel::open(bool inBackground)
{
    m_data = std::make_unique<BaseDataModule>();
    m_model = std::make_unique<CatalogueModel>(m_data.get());
    // The data folder must be set before open, since pictures are found relative to it.
    m_model->setDataFolder(m_dir->path());
    // The spy exists before open. A synchronous open must emit opened exactly once before it
    // returns.
    QSignalSpy opened(m_model.get(), &CatalogueModel::opened);
    QString error;
    if (inBackground) {
        // beginOpen returns at once. QTRY_COMPARE runs the event loop until opened arrives.
        QVERIFY2(m_model->beginOpen(false, &error), qPrintable(error));
        QTRY_COMPARE(opened.count(), 1);
        QVERIFY(!m_model->isOpening());
        return;
    }
    QVERIFY2(m_model->open(false, &error), qPrintable(error));
    QCOMPARE(opened.count(), 1);
}

// Sorts the Content values of all rows, so the comparisons ignore the list's row order.
static QStringList contents(Dataset* conQuery)
{
    QStringList names;
    const int field = conQuery->fieldIndex("Content");
    for (int row = 0; row < conQuery->rowCount(); ++row)
        names << conQuery->value(row, field).toString();
    names.sort();
    return names;
}

void TestCatalogueModel::listFilterForms_data()
{
    // kind is stored as an int so the enum can go in a data column. category matters only for
    // Category and is -1 otherwise. expression is the dataset filter form and condition is the SQL
    // form.
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("category");
    QTest::addColumn<QString>("expression");
    QTest::addColumn<QString>("condition");
    using K = ListFilter::Kind;
    QTest::newRow("none") << int(K::None) << -1 << ""
                          << "";
    // The strings are compared exactly, so case matters: Home uses 'True', while categories use
    // 'true' in the filter form.
    QTest::newRow("in stock") << int(K::InStock) << -1 << "Home='True'"
                              << "Home LIKE True";
    QTest::newRow("lent") << int(K::Lent) << -1 << "Home='False'"
                          << "Home LIKE False";
    QTest::newRow("first category") << int(K::Category) << 0 << "Cat0='true'"
                                    << "Cat0 LIKE True";
    // Category index 9 maps straight onto column Cat9.
    QTest::newRow("last category") << int(K::Category) << 9 << "Cat9='true'"
                                   << "Cat9 LIKE True";
    // Movie gives Cat1 because only the second category is marked as films in this catalogue.
    QTest::newRow("films") << int(K::Movie) << -1 << "Cat1='true'"
                           << "Cat1 LIKE True";
}

void TestCatalogueModel::listFilterForms()
{
    QFETCH(int, kind);
    QFETCH(int, category);
    QFETCH(QString, expression);
    QFETCH(QString, condition);
    open();
    const ListFilter filter { ListFilter::Kind(kind), category };
    QCOMPARE(filter.filterExpression(m_data->catTable()), expression);
    QCOMPARE(filter.sqlCondition(m_data->catTable()), condition);
    // isActive depends only on the kind.
    QCOMPARE(filter.isActive(), kind != int(ListFilter::Kind::None));
}

void TestCatalogueModel::listFilterNarrowsBothLists()
{
    open();
    QSignalSpy changed(m_model.get(), &CatalogueModel::listFilterChanged);
    QSignalSpy reopened(m_model.get(), &CatalogueModel::listsReopened);
    QVERIFY(m_model->setListFilter(ListFilter::lent()));
    QCOMPARE(changed.count(), 1);
    // The lists may be reopened more than once for one filter change, but at least once.
    QVERIFY(reopened.count() >= 1);
    QCOMPARE(m_model->listFilter(), ListFilter::lent());
    // Only disk 5 is out of the house, and the content list narrows to its three items.
    QCOMPARE(m_data->diskQuery()->rowCount(), 1);
    QCOMPARE(m_data->diskQuery()->value("Key").toLongLong(), m_lent);
    QCOMPARE(contents(m_data->conQuery()), QStringList({ "Отданное 1", "Отданное 2", "Отданное 3" }));

    QVERIFY(m_model->setListFilter(ListFilter::inStock()));
    QCOMPARE(m_data->diskQuery()->rowCount(), 2);
    QCOMPARE(contents(m_data->conQuery()), QStringList({ "Песня 1", "Фильм 1", "Фильм 2" }));

    // Category 0 covers disks 1 and 5, so the content list holds 1 + 3 items.
    QVERIFY(m_model->setListFilter(ListFilter::inCategory(0)));
    QCOMPARE(contents(m_data->conQuery()), QStringList({ "Отданное 1", "Отданное 2", "Отданное 3", "Песня 1" }));

    QVERIFY(m_model->setListFilter(ListFilter::none()));
    QVERIFY(!m_data->diskQuery()->isFiltered());
    QCOMPARE(m_data->diskQuery()->rowCount(), 3);
    QCOMPARE(m_data->conQuery()->rowCount(), 6);
    // With no filter, the content query's SQL has four entries again. A condition left behind
    // would change that count.
    QCOMPARE(m_data->conQuery()->sql().size(), 4);
}

void TestCatalogueModel::showEverythingDropsFilter()
{
    open();
    QVERIFY(m_model->setListFilter(ListFilter::movie()));
    Dataset* diskQuery = m_data->diskQuery();
    diskQuery->close();
    // Searching with this FindText empties the disk list on top of the film filter.
    diskQuery->setParameter("FindText", "%нет такого%");
    QVERIFY(diskQuery->open());
    QVERIFY(diskQuery->isEmpty());
    QSignalSpy changed(m_model.get(), &CatalogueModel::listFilterChanged);
    // resetSearch drops both the search and the active filter. It reports the filter change
    // exactly once, and all 3 disks and 6 items come back.
    QVERIFY(m_model->resetSearch());
    QCOMPARE(changed.count(), 1);
    QVERIFY(!m_model->listFilter().isActive());
    QCOMPARE(diskQuery->rowCount(), 3);
    QCOMPARE(m_data->conQuery()->rowCount(), 6);
}

void TestCatalogueModel::filmFilterFollowsMarksUnlessEditorIsUp()
{
    open();
    QVERIFY(m_model->setListFilter(ListFilter::movie()));
    QCOMPARE(m_data->diskQuery()->rowCount(), 1);
    // "Музыка" becomes a film category too.
    Dataset* cat = m_data->catTable();
    // first() is Музыка. Marking it as a film category turns the film filter into Cat0 OR Cat1.
    QVERIFY(cat->first() && cat->edit());
    cat->setValue("Movie", true);
    QVERIFY(cat->post());
    // While the editor is up, categoriesChanged is still emitted, but the lists keep their old
    // filter.
    m_model->setDiskEditorActive(true);
    QSignalSpy categories(m_model.get(), &CatalogueModel::categoriesChanged);
    m_model->notifyCategoriesChanged();
    QCOMPARE(categories.count(), 1);
    // The editor re-reads the lists when it closes, not under the user's hands.
    QCOMPARE(m_data->diskQuery()->rowCount(), 1);
    m_model->setDiskEditorActive(false);
    m_model->notifyCategoriesChanged();
    // Once the editor is closed, the same notification rebuilds the filter from the current marks.
    // Now disk 1 (Cat0), disk 2 (Cat1) and disk 5 (Cat0) all match.
    QCOMPARE(m_data->diskQuery()->filter(), QStringLiteral("Cat0='true' OR Cat1='true'"));
    QCOMPARE(m_data->diskQuery()->rowCount(), 3);
    QCOMPARE(m_data->conQuery()->rowCount(), 6);
}

void TestCatalogueModel::newDiskDefaults_data()
{
    // numbers lists extra disk numbers, separated by commas, added before open. With 1, 2 and 5
    // taken, the new disk gets 5 + 1 = 6. Once 999999 is taken there is no room above it, so the
    // lowest free number is used: 1 and 2 are taken, so 3.
    QTest::addColumn<QString>("numbers");
    QTest::addColumn<int>("expected");
    QTest::newRow("one above the largest") << "" << 6;
    QTest::newRow("largest taken: the lowest free") << "999999" << 3;
}

void TestCatalogueModel::newDiskDefaults()
{
    QFETCH(QString, numbers);
    QFETCH(int, expected);
    for (const QString& number : numbers.split(',', Qt::SkipEmptyParts))
        TestSupport::addDisk(m_file, number.toInt(), "Ещё");
    open();
    QString error;
    // The row is written at once: the file already holds it, and the disk table is back in Browse
    // state.
    const qint64 key = m_model->appendNewDisk(&error);
    QVERIFY2(key > 0, qPrintable(error));
    Dataset* disk = m_data->diskTable();
    QCOMPARE(disk->value("Key").toLongLong(), key);
    QCOMPARE(disk->state(), Dataset::State::Browse);
    // While a new disk is being set up, the content table follows the disk table. After the
    // session ends it goes back to following the disk list, as editSessionKeepsOrDiscards checks.
    QCOMPARE(m_data->conTable()->master(), disk);
    const QString row = TestSupport::querySql(m_file,
                                              "SELECT Number || ' ' || DateAdd || ' ' || DiskType || ' ' || Home "
                                              "FROM Диски WHERE Key = ?",
                                              { key })
                            .toString();
    // DateAdd comes from the fixed clock. The row starts in the house with DiskType 2.
    QCOMPARE(row, QStringLiteral("%1 2025-03-14 2 1").arg(expected));
}

void TestCatalogueModel::lendAndReturn()
{
    open();
    // Lending sets Home 0, Who and DateOut, and opens one history row with no DateBack.
    QVERIFY(m_model->lendDisk(m_music, m_anna, QDate(2025, 3, 1)));
    QCOMPARE(TestSupport::querySql(m_file, "SELECT Home || ' ' || Who || ' ' || DateOut FROM Диски WHERE Key = ?",
                                   { m_music })
                 .toString(),
             QStringLiteral("0 %1 2025-03-01").arg(m_anna));
    QCOMPARE(TestSupport::querySql(m_file,
                                   "SELECT COUNT(*) FROM История WHERE DiskKey = ? AND PeopleKey = ? "
                                   "AND DateOut = '2025-03-01' AND DateBack IS NULL",
                                   { m_music, m_anna })
                 .toInt(),
             1);
    // Returning clears Who and DateOut (ifnull shows them as "-"). It closes the history row with
    // the return date.
    QVERIFY(m_model->returnDisk(m_music, QDate(2025, 3, 14)));
    QCOMPARE(TestSupport::querySql(m_file,
                                   "SELECT Home || ' ' || ifnull(Who, '-') || ' ' || ifnull(DateOut, '-') FROM Диски "
                                   "WHERE Key = ?",
                                   { m_music })
                 .toString(),
             QStringLiteral("1 - -"));
    QCOMPARE(TestSupport::querySql(m_file, "SELECT DateBack FROM История WHERE DiskKey = ?", { m_music }).toString(),
             QStringLiteral("2025-03-14"));
    // The program's own datasets say the same as the file.
    QVERIFY(m_data->diskTable()->locate("Key", m_music));
    QVERIFY(m_data->diskTable()->value("Home").toBool());
}

// A disk row that cannot be written (a trigger stands in for a full disk or a lock) must not leave a
// history row saying otherwise.
void TestCatalogueModel::lendIsOneTransaction()
{
    // Every UPDATE on Диски now aborts with the message 'refused'. The model's error must pass
    // that text on.
    TestSupport::execSql(m_file,
                         "CREATE TRIGGER refuse BEFORE UPDATE ON Диски BEGIN SELECT RAISE(ABORT, 'refused'); END");
    open();
    QString error;
    QVERIFY(!m_model->lendDisk(m_music, m_anna, QDate(2025, 3, 1), &error));
    QVERIFY2(error.contains("refused"), qPrintable(error));
    // Neither the file nor the history dataset may keep a history row. The disk table is back in
    // Browse state and disk 1 still reads as in the house.
    QCOMPARE(TestSupport::querySql(m_file, "SELECT COUNT(*) FROM История WHERE DiskKey = ?", { m_music }).toInt(), 0);
    QCOMPARE(m_data->historyTable()->findRow("DiskKey", m_music), -1);
    QCOMPARE(m_data->diskTable()->state(), Dataset::State::Browse);
    QVERIFY(m_data->diskTable()->locate("Key", m_music));
    QVERIFY(m_data->diskTable()->value("Home").toBool());
    // The connection is usable afterwards: no transaction was left open.
    TestSupport::execSql(m_file, "DROP TRIGGER refuse");
    QVERIFY(m_model->lendDisk(m_music, m_anna, QDate(2025, 3, 2)));
    m_model->close();
    QCOMPARE(TestSupport::querySql(m_file, "SELECT DateOut FROM История WHERE DiskKey = ?", { m_music }).toString(),
             QStringLiteral("2025-03-02"));
}

void TestCatalogueModel::returnIsOneTransaction()
{
    TestSupport::execSql(m_file,
                         "CREATE TRIGGER refuse BEFORE UPDATE ON Диски BEGIN SELECT RAISE(ABORT, 'refused'); END");
    open();
    // The refused update must leave the open history row unclosed, both in the file and in the
    // module's history dataset.
    QVERIFY(!m_model->returnDisk(m_lent, QDate(2025, 3, 14)));
    QVERIFY(TestSupport::querySql(m_file, "SELECT DateBack FROM История WHERE DiskKey = ?", { m_lent }).isNull());
    const int row = m_data->historyTable()->findRow("DiskKey", m_lent);
    QVERIFY(row >= 0);
    QVERIFY(m_data->historyTable()->isNull(row, m_data->historyTable()->fieldIndex("DateBack")));
}

void TestCatalogueModel::validation_data()
{
    // The columns describe one draft. faults lists the expected messages in the order validate
    // returns them.
    QTest::addColumn<qint64>("number");
    QTest::addColumn<bool>("inStock");
    QTest::addColumn<bool>("borrower");
    QTest::addColumn<bool>("content");
    QTest::addColumn<bool>("category");
    QTest::addColumn<QStringList>("faults");
    const QString number = "Неверный номер диска.";
    const QString taken = "Диск с таким номером уже есть в базе.";
    const QString who = "Выберите кому отдан диск.";
    const QString items = "У диска должно быть содержимое.";
    const QString cats = "Диск должен принадлежать по крайней мере одной категории.";
    QTest::newRow("fine") << qint64(7) << true << false << true << true << QStringList();
    QTest::newRow("its own number") << qint64(1) << true << false << true << true << QStringList();
    QTest::newRow("largest number") << qint64(999999) << true << false << true << true << QStringList();
    // Numbers from 1 to 999999 are valid, so 0 and 1000000 give the number message.
    QTest::newRow("zero") << qint64(0) << true << false << true << true << QStringList { number };
    QTest::newRow("beyond six digits") << qint64(1000000) << true << false << true << true << QStringList { number };
    // 2 belongs to disk 2. 1 passes because it is the current disk's own number.
    QTest::newRow("another disk's number") << qint64(2) << true << false << true << true << QStringList { taken };
    QTest::newRow("lent to nobody") << qint64(1) << false << false << true << true << QStringList { who };
    QTest::newRow("lent with borrower") << qint64(1) << false << true << true << true << QStringList();
    // 5 is a valid number, but disk 5 holds it, so the taken message comes first, before who,
    // items and cats.
    QTest::newRow("everything wrong, in order")
        << qint64(5) << false << false << false << false << QStringList { taken, who, items, cats };
}

void TestCatalogueModel::validation()
{
    QFETCH(qint64, number);
    QFETCH(bool, inStock);
    QFETCH(bool, borrower);
    QFETCH(bool, content);
    QFETCH(bool, category);
    QFETCH(QStringList, faults);
    open();
    // The session checks against the current disk, disk 1. That is why its own number 1 is not
    // reported as taken.
    QVERIFY(m_data->diskTable()->locate("Key", m_music));
    DiskEditSession session(m_model.get());
    DiskEditSession::Draft draft;
    draft.number = number;
    draft.inStock = inStock;
    draft.borrowerChosen = borrower;
    draft.hasContent = content;
    draft.anyCategory = category;
    QCOMPARE(session.validate(draft), faults);
}

void TestCatalogueModel::editSessionKeepsOrDiscards()
{
    open();
    // A new disk not confirmed goes with everything attached.
    const qint64 key = m_model->appendNewDisk();
    QVERIFY(key > 0);
    const QString picture = PictureFiles::diskPicturePath(m_model->dataFolder(), key);
    DiskEditSession session(m_model.get());
    QVERIFY(m_data->diskTable()->edit());
    session.begin(true);
    // The picture and an item are added after the session has begun. finish(true) must remove them
    // with the disk row, and the outcome must carry no message.
    QVERIFY(PictureFiles::storePicture("jpeg bytes", picture));
    TestSupport::addContent(m_file, key, "Набрано");
    const DiskEditSession::Outcome gone = session.finish(true);
    QVERIFY2(gone.message.isEmpty(), qPrintable(gone.error));
    QCOMPARE(TestSupport::querySql(m_file, "SELECT COUNT(*) FROM Диски WHERE Key = ?", { key }).toInt(), 0);
    QCOMPARE(TestSupport::querySql(m_file, "SELECT COUNT(*) FROM Содержимое WHERE LinkKey = ?", { key }).toInt(), 0);
    QVERIFY(!QFileInfo::exists(picture));
    // The content table follows the disk list again once the session is over.
    QCOMPARE(m_data->conTable()->master(), m_data->diskQuery());

    // An existing disk lent in the editor gets its history row when the editor closes.
    QVERIFY(m_data->diskTable()->locate("Key", m_film));
    QVERIFY(m_data->diskTable()->edit());
    session.begin(false);
    // Lending in the editor writes no history row at once. finish adds it with the borrower and
    // date set here, and reports the disk's key.
    QVERIFY(session.setInStock(false, QDate(2025, 3, 14)));
    session.setBorrower(m_ivan);
    QVERIFY(m_data->diskTable()->post());
    const DiskEditSession::Outcome kept = session.finish(false);
    QVERIFY(kept.message.isEmpty());
    QCOMPARE(kept.diskKey, m_film);
    QCOMPARE(
        TestSupport::querySql(m_file, "SELECT PeopleKey || ' ' || DateOut FROM История WHERE DiskKey = ?", { m_film })
            .toString(),
        QStringLiteral("%1 2025-03-14").arg(m_ivan));
}

void TestCatalogueModel::editSessionReturnThenLend()
{
    open();
    QVERIFY(m_data->diskTable()->locate("Key", m_lent));
    QVERIFY(m_data->diskTable()->edit());
    DiskEditSession session(m_model.get());
    session.begin(false);
    // Back in stock closes the open lending at once; lending again to the same borrower on the same day
    // is a new lending, not the old one.
    QVERIFY(session.setInStock(true, QDate(2025, 3, 14)));
    QVERIFY(!m_data->diskTable()->value("Who").isValid());
    QVERIFY(session.setInStock(false, QDate(2025, 1, 10)));
    session.setBorrower(m_ivan);
    // The new lending has the same date as the closed one. The file must end with two history rows
    // for disk 5, only one of them open.
    session.setLendDate(QDate(2025, 1, 10));
    QVERIFY(m_data->diskTable()->post());
    QVERIFY(session.finish(false).message.isEmpty());
    QCOMPARE(TestSupport::querySql(m_file, "SELECT COUNT(*) FROM История WHERE DiskKey = ?", { m_lent }).toInt(), 2);
    QCOMPARE(
        TestSupport::querySql(m_file, "SELECT COUNT(*) FROM История WHERE DiskKey = ? AND DateBack IS NULL", { m_lent })
            .toInt(),
        1);
}

void TestCatalogueModel::firstContentPictureAndCounts()
{
    open();
    // All six items of the catalogue are counted.
    QCOMPARE(m_model->contentCount(), qint64(6));
    QCOMPARE(m_model->firstContentPicture(m_lent), QString());
    const qint64 third
        = TestSupport::querySql(m_file, "SELECT Key FROM Содержимое WHERE Content = 'Отданное 3'").toLongLong();
    const QString path = PictureFiles::contentPicturePath(m_model->dataFolder(), third);
    QVERIFY(PictureFiles::storePicture("jpeg", path));
    // Only the third item of disk 5 has a picture, so that picture counts as the disk's first.
    // Disk 1's item has none.
    QCOMPARE(m_model->firstContentPicture(m_lent), path);
    QCOMPARE(m_model->firstContentPicture(m_music), QString());
    // 5 is taken when checked for disk 1, but not for disk 5, which holds it. With no key, 6 is
    // free because no disk has it.
    QVERIFY(m_model->isNumberTaken(5, m_music));
    QVERIFY(!m_model->isNumberTaken(5, m_lent));
    QVERIFY(!m_model->isNumberTaken(6, QVariant()));
}

void TestCatalogueModel::addDiskTypeTellsListeners()
{
    open();
    QSignalSpy types(m_model.get(), &CatalogueModel::diskTypesChanged);
    // The new type's key is returned. diskTypesChanged fires once, and the name is found both in
    // the file and through the module.
    const QVariant key = m_model->addDiskType("Blu-ray");
    QVERIFY(key.isValid());
    QCOMPARE(types.count(), 1);
    QCOMPARE(TestSupport::querySql(m_file, "SELECT DiskType FROM Носитель WHERE Key = ?", { key }).toString(),
             QStringLiteral("Blu-ray"));
    QCOMPARE(m_data->diskTypeName(key), QStringLiteral("Blu-ray"));
}

void TestCatalogueModel::deleteDiskSelectsNeighbour()
{
    open();
    QSignalSpy disks(m_model.get(), &CatalogueModel::disksChanged);
    // Disk 2 sits between disks 1 and 5 in the list. After deletion the current row moves to disk
    // 5.
    QVERIFY(m_model->deleteDisk(m_film));
    QCOMPARE(disks.count(), 1);
    QCOMPARE(m_data->diskQuery()->rowCount(), 2);
    QCOMPARE(m_data->diskQuery()->value("Key").toLongLong(), m_lent);
    // The content list still shows every remaining item, 1 + 3, with its current row on the first
    // item of the new current disk.
    QCOMPARE(m_data->conQuery()->value("LinkKey").toLongLong(), m_lent);
    QCOMPARE(m_data->conQuery()->rowCount(), 4);
}

// What a crash while a new disk's editor was up leaves: a row without title or contents, which the
// lists never show. Only that goes; a disk without a title that holds items, or an empty disk with
// a title, is the user's.
void TestCatalogueModel::abandonedNewDiskGoesAtOpen_data()
{
    // The same cleanup must happen whether the lists are read at once or in the background.
    QTest::addColumn<bool>("inBackground");
    QTest::newRow("open") << false;
    QTest::newRow("lists read in the background") << true;
}

void TestCatalogueModel::abandonedNewDiskGoesAtOpen()
{
    QFETCH(bool, inBackground);
    // Disk 6 has neither title nor items, so it is the abandoned row. Disk 7 has one item but no
    // title, and disk 8 has a title but no items.
    const qint64 abandoned = TestSupport::addRow(m_file, "Диски", { { "Number", 6 }, { "Home", 1 } });
    const qint64 untitledWithItems = TestSupport::addRow(m_file, "Диски", { { "Number", 7 }, { "Home", 1 } });
    TestSupport::addContent(m_file, untitledWithItems, "Найденное");
    const qint64 emptyTitled = TestSupport::addDisk(m_file, 8, "Пустой, но с названием");
    const QString picture = PictureFiles::diskPicturePath(QDir(m_dir->path()).path() + "/", abandoned);
    // The abandoned disk's picture is stored under the data folder's path, and open must delete it
    // with the row.
    QVERIFY(PictureFiles::storePicture("jpeg", picture));
    open(inBackground);
    const auto exists = [&](qint64 key) {
        return TestSupport::querySql(m_file, "SELECT COUNT(*) FROM Диски WHERE Key = ?", { key }).toInt() == 1;
    };
    QVERIFY(!exists(abandoned));
    QVERIFY(!QFileInfo::exists(picture));
    QCOMPARE(m_data->diskTable()->findRow("Key", abandoned), -1);
    QVERIFY(exists(untitledWithItems));
    QVERIFY(exists(emptyTitled));
    // Three disks from init plus disks 7 and 8.
    QCOMPARE(m_data->diskTable()->rowCount(), 5);
}

namespace {
/// What the windows see of an open catalogue: both lists' keys in order, the rows each dataset
/// holds, and where the current rows are.
QStringList openState(BaseDataModule* data)
{
    // Records each of the nine datasets' open state, row count and current row, plus the key lists
    // of the disk list, the content list and the content table. Equal results mean a background
    // open lands exactly where a synchronous open does.
    QStringList state;
    // Joins one field's values in row order, so unlike contents the order counts here.
    const auto keys = [](Dataset* d, const char* field) {
        QStringList out;
        const int index = d->fieldIndex(field);
        for (int row = 0; row < d->rowCount(); ++row)
            out << d->value(row, index).toString();
        return out.join(',');
    };
    for (Dataset* d : { data->diskQuery(), data->conQuery(), data->conTable(), data->diskTable(), data->catTable(),
                        data->peopleTable(), data->historyTable(), data->diskTypeTable(), data->movieTable() }) {
        state << d->name() + (d->isOpen() ? " open " : " closed ") + QString::number(d->rowCount()) + " rows, at "
                + QString::number(d->currentRow());
    }
    state << keys(data->diskQuery(), "Key") << keys(data->conQuery(), "Key") << keys(data->conTable(), "Key");
    return state;
}
} // namespace

void TestCatalogueModel::backgroundOpenShowsWhatOpenShows()
{
    // Adds a row to Кино so the movie table has something to load. The background open must load
    // it as well.
    TestSupport::addRow(m_file, "Кино", { { "ConKey", 1 }, { "Title", "Песня" } });
    open(false);
    const QStringList expected = openState(m_data.get());
    // The synchronous state is recorded first, then closed, so the same model can open again in
    // the background.
    QVERIFY(m_model->close());

    QSignalSpy opened(m_model.get(), &CatalogueModel::opened);
    QSignalSpy failed(m_model.get(), &CatalogueModel::openFailed);
    QString error;
    QVERIFY2(m_model->beginOpen(false, &error), qPrintable(error));
    // The file is checked and connected at once; the rows come later.
    QVERIFY(m_model->isOpening());
    QVERIFY(m_model->isOpen());
    QVERIFY(!m_data->diskTable()->isOpen());
    QVERIFY(!m_data->diskQuery()->isOpen());
    QVERIFY(!m_data->conQuery()->isOpen());
    QCOMPARE(opened.count(), 0);
    // Then opened fires exactly once with no openFailed, progress reaches 1.0, and the state
    // matches the synchronous open.
    QTRY_COMPARE(opened.count(), 1);
    QCOMPARE(failed.count(), 0);
    QVERIFY(!m_model->isOpening());
    QVERIFY(m_model->lastOpenSucceeded());
    QCOMPARE(m_model->listReadProgress(), 1.0);
    QCOMPARE(openState(m_data.get()), expected);
    QCOMPARE(m_data->movieTable()->rowCount(), 1);
}

void TestCatalogueModel::closeStopsBackgroundOpen()
{
    open(false);
    QVERIFY(m_model->close());
    QSignalSpy opened(m_model.get(), &CatalogueModel::opened);
    QSignalSpy failed(m_model.get(), &CatalogueModel::openFailed);
    QVERIFY(m_model->beginOpen(false));
    // Closing during a background open ends it at once.
    QVERIFY(m_model->close());
    QVERIFY(!m_model->isOpening());
    // Runs the event loop for 100 ms, so any late result of the stopped open would arrive and be
    // counted.
    QTest::qWait(100);
    QCOMPARE(opened.count(), 0);
    QCOMPARE(failed.count(), 0);
    QVERIFY(!m_data->diskQuery()->isOpen());
    QVERIFY(!m_model->lastOpenSucceeded());
    // The next open is not disturbed by the one stopped.
    QVERIFY(m_model->beginOpen(false));
    QTRY_COMPARE(opened.count(), 1);
    QCOMPARE(m_data->conQuery()->rowCount(), 6);
}

QTEST_GUILESS_MAIN(TestCatalogueModel)
#include "TestCatalogueModel.moc"
