/*
 * Holds one database connection and the datasets of the catalogue: tables for history, disks,
 * contents, categories, people, movies and disk types, two searchable lists (disks and contents)
 * and a service query for single values. The contents table follows the disk list by a master link
 * and the movie table follows the contents table, so moving a disk re-scopes both. Opening either
 * runs every dataset at once (openDatabase) or hands the whole-table reads to a ListReader
 * (beginOpenDatabase), whose finish signal makes takeReadLists adopt the rows, open the detail
 * tables and emit listsRead. Searches either filter a list in memory, when it already reads every
 * row, or rewrite its SQL and re-read it. Deletions remove picture files only after their rows are
 * gone.
 */
#include "BaseDataModule.h"

#include "CatalogueSchema.h"
#include "ListReader.h"
#include "PictureFiles.h"

#include <QFileInfo>

BaseDataModule::BaseDataModule(QObject* parent)
    : QObject(parent)
{
    setObjectName(QStringLiteral("BaseDataModule"));
    // The third argument is the order given to the table; only the contents, people and movie
    // tables get one.
    m_historyTable = makeTable(QStringLiteral("HistoryTable"), Catalogue::HistoryTableName);
    m_diskTable = makeTable(QStringLiteral("DiskTable"), Catalogue::DiskTableName);
    m_conTable = makeTable(QStringLiteral("ConTable"), Catalogue::ContentTableName, QStringLiteral("LinkKey"));
    m_catTable = makeTable(QStringLiteral("CatTable"), Catalogue::CategoryTableName);
    m_peopleTable = makeTable(QStringLiteral("PeopleTable"), Catalogue::PeopleTableName, QStringLiteral("Name"));
    m_movieTable = makeTable(QStringLiteral("MovieTable"), Catalogue::MovieTableName, QStringLiteral("ConKey"));
    m_diskTypeTable = makeTable(QStringLiteral("DiskTypeTable"), Catalogue::DiskTypeTableName);

    // Both lists start from their base SQL with every search parameter at "%", the state
    // readsEverything() recognises as reading every row.
    m_diskQuery = new Dataset(&m_db, QStringLiteral("DiskQuery"), this);
    m_conQuery = new Dataset(&m_db, QStringLiteral("ConQuery"), this);
    putBackBaseQuery(m_diskQuery);
    putBackBaseQuery(m_conQuery);
    // Used only by serviceScalar(), which replaces its SQL on each call.
    m_serviceQuery = new Dataset(&m_db, QStringLiteral("ServiceQuery"), this);
    // A title click on a big list finds its sort keys ready.
    m_diskQuery->setSortKeysInBackground(true);
    m_conQuery->setSortKeysInBackground(true);
    m_listReader = new ListReader(this);
    connect(m_listReader, &ListReader::finished, this, &BaseDataModule::takeReadLists);

    // Contents rows are those whose LinkKey equals the current disk list row's Key, and movie rows
    // those whose ConKey equals the current content item's Key. setConTableMaster() can re-point
    // the first link.
    m_conTable->setMasterLink(m_diskQuery, QStringLiteral("Key"), QStringLiteral("LinkKey"));
    m_movieTable->setMasterLink(m_conTable, QStringLiteral("Key"), QStringLiteral("ConKey"));

    connect(m_conTable, &Dataset::afterScroll, this, &BaseDataModule::conTableScrolled);
    connect(m_diskQuery, &Dataset::afterScroll, this, &BaseDataModule::diskQueryScrolled);
    connect(m_conQuery, &Dataset::afterScroll, this, &BaseDataModule::conQueryAfterScroll);
    setupDisplays();
}

BaseDataModule::~BaseDataModule()
{
    closeDatabase();
}

Dataset* BaseDataModule::makeTable(const QString& name, const QString& table, const QString& orderBy)
{
    auto* dataset = new Dataset(&m_db, name, this);
    dataset->setTable(table, orderBy);
    return dataset;
}

// Four lines: the third and fourth hold the FindText and FindNum parameters. readsEverything()
// compares a list's whole SQL with these lines, so any added line counts as a filtered list.
QStringList BaseDataModule::diskQueryBaseLines()
{
    return { QStringLiteral("SELECT Диски.*, Люди.Name, Носитель.DiskType "),
             QStringLiteral(
                 "FROM (Диски LEFT JOIN Люди ON Диски.Who = Люди.Key) LEFT JOIN Носитель ON Диски.DiskType = "
                 "Носитель.Key"),
             QStringLiteral("WHERE Title LIKE :FindText"), QStringLiteral("AND Number LIKE :FindNum") };
}

// setContentsCondition() relies on these being exactly four lines: a condition goes in as a fifth.
QStringList BaseDataModule::conQueryBaseLines()
{
    // Содержимое.Key is unique and each item joins one disk, so the rows are distinct without
    // DISTINCT, which would make the engine compare every comment.
    return { QStringLiteral("SELECT Содержимое.Key, Содержимое.LinkKey, Диски.Number, Содержимое.Content, "
                            "Содержимое.Comment"),
             QStringLiteral("FROM Содержимое, Диски"), QStringLiteral("WHERE Content LIKE :FindText"),
             QStringLiteral("AND Диски.Key = Содержимое.LinkKey") };
}

// Each Display holds a column title, a width, a flag and an alignment. "Носитель.DiskType" is
// qualified because the disk query also returns Диски.DiskType, the key, through Диски.*.
void BaseDataModule::setupDisplays()
{
    using D = Dataset::Display;
    const Qt::Alignment centre = Qt::AlignCenter;
    const Qt::Alignment left = Qt::AlignLeft | Qt::AlignVCenter;

    m_diskQuery->setFieldDisplay(QStringLiteral("Number"), D { QStringLiteral("Номер"), 5, true, centre });
    m_diskQuery->setFieldDisplay(QStringLiteral("Title"), D { QStringLiteral("Название"), 40, true, left });
    m_diskQuery->setFieldDisplay(QStringLiteral("Home"), D { QStringLiteral("Наличие"), 7, true, centre });
    m_diskQuery->setFieldDisplay(QStringLiteral("DateOut"), D { QStringLiteral("Когда отдан"), 10, true, centre });
    m_diskQuery->setFieldDisplay(QStringLiteral("Name"), D { QStringLiteral("Кому отдан"), 10, true, left });
    m_diskQuery->setFieldDisplay(QStringLiteral("Носитель.DiskType"), D { QStringLiteral("Носитель"), 10, true, left });

    m_conQuery->setFieldDisplay(QStringLiteral("Number"), D { QStringLiteral("Номер диска"), 10, true, centre });
    m_conQuery->setFieldDisplay(QStringLiteral("Content"), D { QStringLiteral("Содержимое"), 40, true, left });

    m_conTable->setFieldDisplay(QStringLiteral("Content"), D { QStringLiteral("Содержимое"), 60, true, left });

    m_diskTable->setFieldDisplay(QStringLiteral("Number"), D { QStringLiteral("Номер"), 5, true, centre });
    m_diskTable->setFieldDisplay(QStringLiteral("Title"), D { QStringLiteral("Название"), 40, true, left });
    m_diskTable->setFieldDisplay(QStringLiteral("Home"), D { QStringLiteral("В наличии"), 7, true, centre });
    m_diskTable->setFieldDisplay(QStringLiteral("DateOut"), D { QStringLiteral("Когда отдано"), 10, true, centre });

    m_catTable->setFieldDisplay(QStringLiteral("Category"), D { QStringLiteral("Категории"), 24, true, left });
    m_catTable->setFieldDisplay(QStringLiteral("Movie"), D { QStringLiteral("Кино"), 5, true, centre });

    m_peopleTable->setFieldDisplay(QStringLiteral("Name"), D { QStringLiteral("Имя"), 20, true, left });
    m_diskTypeTable->setFieldDisplay(QStringLiteral("DiskType"), D { QStringLiteral("Носитель"), 20, true, left });
}

// Returns true at once when a database is already open, whatever fileName is. Otherwise the file
// must exist, the file and its folder must be writable, and the catalogue must verify. On each
// failure the connection is closed again, so a later call starts afresh.
bool BaseDataModule::connectFile(const QString& fileName, QString* error)
{
    if (m_db.isOpen())
        return true;
    if (!m_db.open(fileName, Database::OpenMode::ExistingOnly, error))
        return false;
    const QFileInfo file(fileName);
    const QFileInfo folder(file.absolutePath());
    if (!file.isWritable() || !folder.isWritable()) {
        if (error)
            *error = QStringLiteral("Нет права записи в папку базы данных: %1").arg(folder.absoluteFilePath());
        m_db.close();
        return false;
    }
    if (!Catalogue::verify(m_db, error) || !Catalogue::ensureBookkeeping(m_db, error)
        || !m_db.useWriteAheadLog(error)) {
        m_db.close();
        return false;
    }
    return true;
}

// Opens the datasets in the listed order and stops at the first failure. The connection and the
// datasets opened so far stay open until closeDatabase().
bool BaseDataModule::openDatabase(const QString& fileName, QString* error)
{
    if (!connectFile(fileName, error))
        return false;
    Dataset* const order[] = { m_historyTable, m_diskTable, m_conTable,   m_catTable,     m_peopleTable,
                               m_conQuery,     m_diskQuery, m_movieTable, m_diskTypeTable };
    for (Dataset* dataset : order) {
        if (!dataset->open(error))
            return false;
    }
    return true;
}

// Returns once the reader has started; the outcome arrives through listsRead. Each listed dataset
// is closed and described as a request, and contents tells the reader which request is the
// contents list. The count query gives the expected row total for progress: 1,000 disks and 20,000
// items give 21,000.
bool BaseDataModule::beginOpenDatabase(const QString& fileName, QString* error)
{
    if (!connectFile(fileName, error))
        return false;
    // Every dataset that reads a whole table or list is read on the reader's connection; the
    // contents of the current disk and its movie row follow once the lists are taken over. The
    // queries read the catalogue's own rows only: their values and the reader's LIKE are this
    // connection's.
    std::vector<Dataset::ReadRequest> requests;
    int contents = -1;
    for (Dataset* dataset : readInBackground()) {
        dataset->close();
        if (dataset == m_conQuery)
            contents = int(requests.size());
        requests.push_back(dataset->readRequest());
    }
    // The contents list is most of the rows: it reads beside the rest.
    m_listReader->start(fileName, requests, contents,
                        QStringLiteral("SELECT (SELECT COUNT(*) FROM Содержимое) + (SELECT COUNT(*) FROM Диски)"));
    return true;
}

// takeReadLists() pairs results[i] with the i-th dataset here, so this order and the order of the
// requests must stay the same.
std::vector<Dataset*> BaseDataModule::readInBackground() const
{
    // In the order of openDatabase() without the details (contents and movie rows).
    return { m_historyTable, m_diskTable, m_catTable, m_peopleTable, m_conQuery, m_diskQuery, m_diskTypeTable };
}

qint64 BaseDataModule::listRowsRead() const
{
    return m_listReader->rowsRead();
}

qint64 BaseDataModule::listRowsExpected() const
{
    return m_listReader->rowsExpected();
}

// Succeeds only with no reader error and one result per dataset. The contents table is opened when
// the loop reaches the category table, which is after history and disks, as in openDatabase(). The
// movie table opens last because it follows the contents table. listsRead is emitted on failure
// too, and datasets adopted before the failure stay open.
void BaseDataModule::takeReadLists()
{
    const auto results = m_listReader->takeResults();
    QString error = m_listReader->error();
    const std::vector<Dataset*> datasets = readInBackground();
    bool ok = error.isEmpty() && results.size() == datasets.size();
    for (size_t i = 0; ok && i < datasets.size(); ++i) {
        // The contents of the current disk open at their place in the order, before the lists.
        if (datasets[i] == m_catTable)
            ok = m_conTable->open(&error);
        ok = ok && datasets[i]->adoptRead(results[i], &error);
    }
    ok = ok && m_movieTable->open(&error);
    Dataset::giveBackFreedMemory();
    emit listsRead(ok, error);
}

// The reader is cancelled before any dataset closes. Always returns true.
bool BaseDataModule::closeDatabase()
{
    m_listReader->cancel();
    Dataset* const order[] = { m_diskTable, m_conQuery,   m_conTable,      m_catTable,     m_peopleTable,
                               m_diskQuery, m_movieTable, m_diskTypeTable, m_historyTable, m_serviceQuery };
    for (Dataset* dataset : order)
        dataset->close();
    m_db.close();
    return true;
}

// Binds parameters by position under the names "1", "2", and so on. Returns the first field of the
// row the query opens on, or a null QVariant when opening fails or there are no fields. The query
// is closed again either way.
QVariant BaseDataModule::serviceScalar(const QString& sql, const QVariantList& parameters, QString* error)
{
    m_serviceQuery->close();
    m_serviceQuery->setSql({ sql });
    for (int i = 0; i < parameters.size(); ++i)
        m_serviceQuery->setParameter(QString::number(i + 1), parameters[i]);
    QVariant result;
    if (m_serviceQuery->open(error) && m_serviceQuery->fieldCount() > 0)
        result = m_serviceQuery->value(0);
    m_serviceQuery->close();
    return result;
}

QStringList BaseDataModule::searchParameters(const Dataset* list) const
{
    if (list == m_diskQuery)
        return { QStringLiteral("FindText"), QStringLiteral("FindNum") };
    return { QStringLiteral("FindText") };
}

// True only when the list's SQL equals its base lines and every search parameter is "%". After
// applySearch() adds extra lines, or quickSearch() sets FindText to "abc%", it is false.
bool BaseDataModule::readsEverything(const Dataset* list) const
{
    if (list->sql() != (list == m_diskQuery ? diskQueryBaseLines() : conQueryBaseLines()))
        return false;
    for (const QString& name : searchParameters(list)) {
        if (list->parameter(name) != QStringLiteral("%"))
            return false;
    }
    return true;
}

// Leaves the list closed; callers open it. Any text match is cleared and every search parameter
// goes back to "%".
void BaseDataModule::putBackBaseQuery(Dataset* list)
{
    list->close();
    list->setTextMatch(QString(), QString());
    list->setSql(list == m_diskQuery ? diskQueryBaseLines() : conQueryBaseLines());
    for (const QString& name : searchParameters(list))
        list->setParameter(name, QStringLiteral("%"));
}

// Returns whether the list was re-read. When the list is open and reads every row, the pattern
// only becomes a text match on Title or Content, with no re-read, and the result is false.
// Otherwise FindText is set and the list reopens; for the disk list FindNum keeps its value.
bool BaseDataModule::quickSearch(Dataset* list, const QString& pattern, QString* error)
{
    const QString field = list == m_diskQuery ? QStringLiteral("Title") : QStringLiteral("Content");
    if (list->isOpen() && readsEverything(list)) {
        list->setTextMatch(field, pattern);
        return false;
    }
    list->close();
    list->setTextMatch(QString(), QString());
    list->setParameter(QStringLiteral("FindText"), pattern);
    list->open(error);
    return true;
}

// A list that reads every row only drops its text match; any other list is rebuilt from its base
// SQL and re-read. After one failure the remaining opens are skipped by the && chain.
bool BaseDataModule::resetSearch(QString* error)
{
    // The contents list first, as at opening: the disk list's move then finds it open.
    bool ok = true;
    for (Dataset* list : { m_conQuery, m_diskQuery }) {
        if (list->isOpen() && readsEverything(list)) {
            list->setTextMatch(QString(), QString());
            continue;
        }
        putBackBaseQuery(list);
        ok = ok && list->open(error);
    }
    return ok;
}

// The searched list gets its base lines plus query.extraLines and the query's parameter values.
// The other list keeps its rows when it reads everything, and is otherwise put back to its base
// query. The contents list opens first; if it fails, the disk list is not opened.
bool BaseDataModule::applySearch(const AdvancedSearch::Query& query, QString* error)
{
    const bool contents = query.place == AdvancedSearch::Place::Contents;
    Dataset* searched = contents ? m_conQuery : m_diskQuery;
    Dataset* other = contents ? m_diskQuery : m_conQuery;
    // Re-reading a million content items to show what is shown already would be the whole cost of a
    // disk search: the other list only drops its quick search when it reads everything.
    const bool otherShowsAll = other->isOpen() && readsEverything(other);
    searched->close();
    searched->setTextMatch(QString(), QString());
    if (otherShowsAll)
        other->setTextMatch(QString(), QString());
    else
        putBackBaseQuery(other);
    searched->setSql((contents ? conQueryBaseLines() : diskQueryBaseLines()) + query.extraLines);
    for (const auto& value : query.values)
        searched->setParameter(value.first, value.second);
    return m_conQuery->open(error) && m_diskQuery->open(error);
}

// A fifth line left by an earlier call is removed first, so conditions replace each other rather
// than pile up, and an empty condition brings back the base query. The condition is spliced in as
// SQL text: "Home = 0" gives "AND (LinkKey IN (SELECT Key FROM Диски WHERE Home = 0))".
bool BaseDataModule::setContentsCondition(const QString& condition, QString* error)
{
    m_conQuery->close();
    QStringList lines = m_conQuery->sql();
    if (lines.size() > 4)
        lines.removeAt(4);
    if (!condition.isEmpty())
        lines.append(QStringLiteral("AND (LinkKey IN (SELECT Key FROM Диски WHERE ") + condition
                     + QStringLiteral("))"));
    m_conQuery->setSql(lines);
    return m_conQuery->open(error);
}

// Category row i corresponds by position to the disk's boolean field Cat<i>, up to
// Catalogue::MaxCategories. The result is true when any ticked category is a movie category: Cat2
// ticked and row 2 with Movie set give true.
bool BaseDataModule::isMovieDisk() const
{
    if (!m_diskQuery->isOpen() || m_diskQuery->isEmpty() || !m_catTable->isOpen())
        return false;
    const int movie = m_catTable->fieldIndex(QStringLiteral("Movie"));
    for (int i = 0; i < m_catTable->rowCount() && i < Catalogue::MaxCategories; ++i) {
        if (m_diskQuery->value(QStringLiteral("Cat%1").arg(i)).toBool() && m_catTable->value(i, movie).toBool())
            return true;
    }
    return false;
}

void BaseDataModule::setConTableMaster(Dataset* master)
{
    m_conTable->setMasterLink(master, QStringLiteral("Key"), QStringLiteral("LinkKey"));
}

// Stores the flag and turns scroll notifications of both lists on or off together.
void BaseDataModule::setQueryNotificationsAttached(bool attached)
{
    m_queryNotifications = attached;
    m_diskQuery->setScrollNotifications(attached);
    m_conQuery->setScrollNotifications(attached);
}

// The disk list moves first to the item's disk. The contents table follows that list, so it must
// hold that disk's items before the item is located in it.
void BaseDataModule::conQueryAfterScroll()
{
    if (m_conQuery->isOpen() && m_diskQuery->isOpen() && !m_conQuery->isEmpty())
        m_diskQuery->locate(QStringLiteral("Key"), m_conQuery->value(QStringLiteral("LinkKey")));
    if (!m_conQuery->isEmpty())
        m_conTable->locate(QStringLiteral("Key"), m_conQuery->value(QStringLiteral("Key")));
}

// The history row of this disk with an empty DateBack is its open lending. When found, it is
// overwritten with the new date and person; otherwise a new row is appended. If posting fails,
// cancel() discards the pending edit.
bool BaseDataModule::recordLend(qint64 diskKey, const QVariant& peopleKey, const QDate& dateOut, QString* error)
{
    Dataset* h = m_historyTable;
    const bool found = h->locate({ QStringLiteral("DiskKey"), QStringLiteral("DateBack") }, { diskKey, QVariant() });
    if (found) {
        if (!h->edit(error))
            return false;
    } else {
        if (!h->append(error))
            return false;
        h->setValue(QStringLiteral("DiskKey"), diskKey);
    }
    h->setValue(QStringLiteral("DateOut"), dateOut);
    h->setValue(QStringLiteral("PeopleKey"), peopleKey);
    if (!h->post(error)) {
        h->cancel();
        return false;
    }
    return true;
}

// Finds the lending by disk, person and date out. When no such row exists, a complete row is
// appended, so the return is still recorded.
bool BaseDataModule::recordReturn(qint64 diskKey, const QVariant& peopleKey, const QVariant& dateOut,
                                  const QDate& dateBack, QString* error)
{
    Dataset* h = m_historyTable;
    const bool found = h->locate({ QStringLiteral("DiskKey"), QStringLiteral("PeopleKey"), QStringLiteral("DateOut") },
                                 { diskKey, peopleKey, dateOut });
    if (found) {
        if (!h->edit(error))
            return false;
    } else {
        if (!h->append(error))
            return false;
        h->setValue(QStringLiteral("DiskKey"), diskKey);
        h->setValue(QStringLiteral("DateOut"), dateOut);
        h->setValue(QStringLiteral("PeopleKey"), peopleKey);
    }
    h->setValue(QStringLiteral("DateBack"), dateBack);
    if (!h->post(error)) {
        h->cancel();
        return false;
    }
    return true;
}

// While the largest number is below 999999 the next is largest + 1: 41 gives 42, and an empty
// table gives a null value, read as 0, so 1. At the limit, 1 is returned if unused. Otherwise the
// first number whose successor is missing is used plus one: with 1, 2, 3, 5, … taken, the result
// is 4. A failed query reads as 0.
int BaseDataModule::nextFreeDiskNumber(QString* error)
{
    const QVariant largest = serviceScalar(QStringLiteral("SELECT max(number) as Res FROM Диски"), {}, error);
    const qint64 m = largest.toLongLong();
    if (m < 999999)
        return int(m + 1);
    if (serviceScalar(QStringLiteral("SELECT 1 as Res FROM Диски WHERE number=1"), {}, error).toInt() != 1)
        return 1;
    return serviceScalar(QStringLiteral("SELECT t1.number + 1 as Res FROM Диски AS t1 WHERE (SELECT 1 FROM Диски AS t2 "
                                        "WHERE t2.number = t1.number + 1) IS NULL ORDER BY t1.number ASC LIMIT 1"),
                         {}, error)
        .toInt();
}

// Movie rows of the current item go first, while the movie table still follows it; then the item,
// then its picture. No transaction is used, so movie rows removed before a failure stay removed.
bool BaseDataModule::deleteCurrentContent(const QString& dataFolder, QString* error)
{
    if (m_conTable->isEmpty())
        return true;
    const qint64 contentKey = m_conTable->value(QStringLiteral("Key")).toLongLong();
    while (!m_movieTable->isEmpty()) {
        if (!m_movieTable->remove(error))
            return false;
    }
    if (!m_conTable->remove(error))
        return false;
    PictureFiles::removePicture(PictureFiles::contentPicturePath(dataFolder, contentKey));
    return true;
}

// The content keys are gathered before anything is deleted, since their picture files are removed
// only after the commit. In one transaction, each item loses its movie rows and then itself, then
// the disk's history rows go, then the disk. The contents table's previous master is restored and
// the table re-read on both outcomes.
bool BaseDataModule::deleteCurrentDisk(const QString& dataFolder, QString* error)
{
    if (m_diskTable->isEmpty())
        return true;
    const qint64 diskKey = m_diskTable->value(QStringLiteral("Key")).toLongLong();
    // The contents of this disk, whatever list the content table follows now.
    Dataset* const previousMaster = m_conTable->master();
    setConTableMaster(m_diskTable);
    QList<qint64> contentKeys;
    const int keyField = m_conTable->fieldIndex(QStringLiteral("Key"));
    for (int row = 0; row < m_conTable->rowCount(); ++row)
        contentKeys << m_conTable->value(row, keyField).toLongLong();

    bool ok = m_db.beginTransaction(error);
    while (ok && !m_conTable->isEmpty()) {
        while (ok && !m_movieTable->isEmpty())
            ok = m_movieTable->remove(error);
        ok = ok && m_conTable->remove(error);
    }
    while (ok && m_historyTable->locate(QStringLiteral("DiskKey"), diskKey))
        ok = m_historyTable->remove(error);
    ok = ok && m_diskTable->remove(error) && m_db.commit(error);
    if (!ok) {
        // The rows are back as they were; the datasets re-read them.
        m_db.rollback();
        m_diskTable->reopen();
        m_historyTable->reopen();
        m_diskTable->locate(QStringLiteral("Key"), diskKey);
    } else {
        // Files go only once their rows are gone for good.
        PictureFiles::removePicture(PictureFiles::diskPicturePath(dataFolder, diskKey));
        for (const qint64 key : contentKeys)
            PictureFiles::removePicture(PictureFiles::contentPicturePath(dataFolder, key));
    }
    setConTableMaster(previousMaster);
    m_conTable->reopen();
    return ok;
}

// Looks up the loaded people table; returns an empty string when no row has that key.
QString BaseDataModule::peopleName(const QVariant& peopleKey) const
{
    const int row = m_peopleTable->findRow(QStringLiteral("Key"), peopleKey);
    return row < 0 ? QString()
                   : m_peopleTable->value(row, m_peopleTable->fieldIndex(QStringLiteral("Name"))).toString();
}

// Looks up the loaded disk-type table; returns an empty string when no row has that key.
QString BaseDataModule::diskTypeName(const QVariant& typeKey) const
{
    const int row = m_diskTypeTable->findRow(QStringLiteral("Key"), typeKey);
    return row < 0 ? QString()
                   : m_diskTypeTable->value(row, m_diskTypeTable->fieldIndex(QStringLiteral("DiskType"))).toString();
}
