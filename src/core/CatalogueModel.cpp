/*
 * Keeps the window-side state of the catalogue (data folder, list filter, search result,
 * background-open flag) on top of BaseDataModule, and turns each operation into calls on the
 * module's datasets followed by signals. Every open goes through startOpen(). A foreground open
 * runs finishOpen() at once; a background open runs it when the module's listsRead arrives. Both
 * paths reset the filter and search state before opened(). List operations re-open the list
 * queries and emit listsReopened() so grids can sort again, and lending runs through
 * inTransaction(), which rolls back and re-reads the disk and history tables when any step fails.
 */
#include "CatalogueModel.h"

#include "BaseDataModule.h"
#include "CatalogueSchema.h"
#include "CatalogueText.h"
#include "Clock.h"
#include "DataFolder.h"
#include "Dataset.h"
#include "PictureFiles.h"

#include <QFileInfo>

#include <algorithm>

CatalogueModel::CatalogueModel(BaseDataModule* data, QObject* parent)
    : QObject(parent)
    , m_data(data)
{
    setObjectName(QStringLiteral("CatalogueModel"));
    // A background open reports its end through this connection; listsRead() ignores it unless
    // beginOpen() set m_opening.
    connect(m_data, &BaseDataModule::listsRead, this, &CatalogueModel::listsRead);
}

void CatalogueModel::setDataFolder(const QString& folder)
{
    // Kept with a trailing separator so that databaseFileName() and the picture paths can append a
    // file name directly.
    m_dataFolder = DataFolder::withTrailingSeparator(folder);
}

QString CatalogueModel::databaseFileName() const
{
    return m_dataFolder + Catalogue::DatabaseFileName;
}

bool CatalogueModel::open(bool createIfMissing, QString* error)
{
    return startOpen(createIfMissing, false, error);
}

bool CatalogueModel::beginOpen(bool createIfMissing, QString* error)
{
    return startOpen(createIfMissing, true, error);
}

bool CatalogueModel::startOpen(bool createIfMissing, bool inBackground, QString* error)
{
    const QString fileName = databaseFileName();
    // Cleared before any step, so a failed open leaves lastOpenSucceeded() false even if an
    // earlier open worked.
    m_lastOpenSucceeded = false;
    // A file is created only when createIfMissing holds and none exists; a failed create returns
    // before the data module is asked to open anything.
    if (createIfMissing && !QFileInfo::exists(fileName) && !Catalogue::createFile(fileName, error))
        return false;
    const bool started
        = inBackground ? m_data->beginOpenDatabase(fileName, error) : m_data->openDatabase(fileName, error);
    if (!started) {
        // Whatever opened before the failure is closed again: the window works on no half catalogue.
        m_data->closeDatabase();
        return false;
    }
    // In the background the open is completed later by listsRead(); m_opening marks that a result
    // is awaited.
    if (inBackground)
        m_opening = true;
    else
        finishOpen();
    return true;
}

void CatalogueModel::listsRead(bool ok, const QString& error)
{
    // A result that arrives after close() cleared m_opening, or when no background open was
    // started, is dropped.
    if (!m_opening)
        return;
    // Cleared first, so a second listsRead for the same open is ignored.
    m_opening = false;
    if (!ok) {
        m_data->closeDatabase();
        emit openFailed(error);
        return;
    }
    finishOpen();
}

double CatalogueModel::listReadProgress() const
{
    const qint64 expected = m_data->listRowsExpected();
    // With 0 rows expected the count is unknown and -1 is returned; 250 read of 1000 gives 0.25,
    // and std::min caps any overshoot at 1.
    if (expected <= 0)
        return -1;
    return std::min(1.0, double(m_data->listRowsRead()) / double(expected));
}

void CatalogueModel::finishOpen()
{
    // Set before the cleanup and the signal, so handlers of opened() already see the open as
    // successful.
    m_lastOpenSucceeded = true;
    removeAbandonedDisks();
    m_listFilter = ListFilter::none();
    setSearchResult(false);
    // No disk from the previous catalogue waits to be selected again.
    m_relocateKey = 0;
    emit opened();
}

void CatalogueModel::removeAbandonedDisks()
{
    // "Новый" stores a disk row before its editor opens; a crash while the editor is up leaves that
    // row without a title and without contents. The lists never show a disk without a title, so the
    // user could neither see nor delete it: it goes, with its picture, at the next start.
    Dataset* service = m_data->serviceQuery();
    service->close();
    service->setSql({ QStringLiteral("SELECT Key FROM Диски WHERE Title IS NULL AND NOT EXISTS "
                                     "(SELECT 1 FROM Содержимое WHERE Содержимое.LinkKey = Диски.Key)") });
    QList<qint64> keys;
    if (service->open()) {
        for (int row = 0; row < service->rowCount(); ++row)
            keys << service->value(row, 0).toLongLong();
    }
    service->close();
    Dataset* diskTable = m_data->diskTable();
    for (const qint64 key : keys) {
        // deleteCurrentDisk works on the disk table's current row, so each key is located first; a
        // key no longer found is skipped.
        if (diskTable->locate(QStringLiteral("Key"), key))
            m_data->deleteCurrentDisk(m_dataFolder);
    }
    // After deletions the disk table is put on its first row; when nothing was removed its
    // position is left alone.
    if (!keys.isEmpty())
        diskTable->first();
}

bool CatalogueModel::close()
{
    // Clearing m_opening makes a background result still on its way be ignored.
    m_opening = false;
    // Taken before the close, so closed() comes only for a catalogue that was connected and a
    // repeated close() stays silent.
    const bool wasOpen = m_data->isConnected();
    const bool closed = m_data->closeDatabase();
    m_listFilter = ListFilter::none();
    setSearchResult(false);
    if (wasOpen)
        emit this->closed();
    return closed;
}

bool CatalogueModel::isOpen() const
{
    return m_data->isConnected();
}

// --- lists ---------------------------------------------------------------------------------------

bool CatalogueModel::applyContentsCondition(QString* error)
{
    // The list filter becomes the contents list's condition; listsReopened() is emitted whether or
    // not the module accepted it.
    const bool ok = m_data->setContentsCondition(m_listFilter.sqlCondition(m_data->catTable()), error);
    emit listsReopened();
    return ok;
}

bool CatalogueModel::setListFilter(const ListFilter& filter, QString* error)
{
    Dataset* diskQuery = m_data->diskQuery();
    m_listFilter = filter;
    // An inactive filter keeps its old expression on the query, but setFiltered(false) switches it
    // off.
    if (filter.isActive())
        diskQuery->setFilter(filter.filterExpression(m_data->catTable()));
    diskQuery->setFiltered(filter.isActive());
    const bool ok = applyContentsCondition(error);
    emit listFilterChanged();
    return ok;
}

void CatalogueModel::requeryLists(const QList<qint64>& diskKeys)
{
    Dataset* diskQuery = m_data->diskQuery();
    Dataset* conQuery = m_data->conQuery();
    if (!diskQuery->isOpen())
        return;
    // The film filter follows the film marks as they are now.
    if (m_listFilter.kind == ListFilter::Kind::Movie)
        diskQuery->setFilter(m_listFilter.filterExpression(m_data->catTable()));
    diskQuery->reopen();
    applyContentsCondition(nullptr);
    // The first key is remembered for relocation even when it is not found in the list below.
    m_relocateKey = diskKeys.value(0);
    bool found = false;
    // Keys are tried in order: after deleteDisk removes key 7 it passes {8, 6}, so disk 8 is
    // selected if listed, else 6, else the first row.
    for (const qint64 key : diskKeys) {
        if ((found = diskQuery->locate(QStringLiteral("Key"), key)))
            break;
    }
    if (!found)
        diskQuery->first();
    // The contents list keeps to the selected disk, so that the two lists and the panel agree.
    const QVariant key = diskQuery->isEmpty() ? QVariant() : diskQuery->value(QStringLiteral("Key"));
    if (!conQuery->locate(QStringLiteral("LinkKey"), key))
        conQuery->first();
    // The disk row is selected again after the contents list has been positioned, so the disk list
    // ends on the disk the contents follow.
    if (key.isValid())
        diskQuery->locate(QStringLiteral("Key"), key);
    emit disksChanged();
}

int CatalogueModel::quickSearch(bool diskList, const QString& text, QString* error)
{
    if (m_listFilter.isActive())
        setListFilter(ListFilter::none());
    Dataset* list = diskList ? m_data->diskQuery() : m_data->conQuery();
    // Example: text "abc" becomes "%abc%", with LIKE wildcards inside the text escaped so they
    // match literally.
    const QString pattern = QStringLiteral("%")
        + CatalogueText::escapeLikePattern(text, CatalogueText::EscapeMode::Like) + QStringLiteral("%");
    if (m_data->quickSearch(list, pattern, error))
        emit listsReopened();
    // The count is returned even when the search failed; it is then the count of whatever the list
    // holds.
    return list->rowCount();
}

bool CatalogueModel::resetSearch(QString* error)
{
    // Both lists go back to their four lines, which also drops the list filter's contents condition:
    // "Показать всё" shows everything.
    const bool ok = m_data->resetSearch(error);
    emit listsReopened();
    setSearchResult(false);
    // The filter is only forgotten here, not re-applied: resetSearch() already dropped its
    // contents condition.
    if (m_listFilter.isActive()) {
        m_listFilter = ListFilter::none();
        m_data->diskQuery()->setFiltered(false);
        emit listFilterChanged();
    }
    return ok;
}

int CatalogueModel::advancedSearch(const AdvancedSearch::Query& query, QString* error)
{
    emit searchStarted(query.place);
    // The search removes the list filter; the windows hear of it once the lists are in their new state.
    const bool hadFilter = m_listFilter.isActive();
    m_listFilter = ListFilter::none();
    m_data->diskQuery()->setFiltered(false);
    Dataset* searched = query.place == AdvancedSearch::Place::Contents ? m_data->conQuery() : m_data->diskQuery();
    // Stays -1 when applySearch() fails, which then resets both lists below.
    int found = -1;
    if (m_data->applySearch(query, error))
        found = searched->rowCount();
    // Nothing found: the searched list gets "%" patterns that match every row; a disk search also
    // needs FindNum.
    if (found == 0) {
        // Only the searched list goes back: the other one shows everything already.
        AdvancedSearch::Query everything;
        everything.place = query.place;
        everything.values = { { QStringLiteral("FindText"), QStringLiteral("%") } };
        if (query.place != AdvancedSearch::Place::Contents)
            everything.values.append({ QStringLiteral("FindNum"), QStringLiteral("%") });
        m_data->applySearch(everything);
    } else if (found < 0) {
        m_data->resetSearch();
    }
    emit listsReopened();
    // After the lists change, the contents list starts at its first row.
    m_data->conQuery()->first();
    setSearchResult(found > 0, query.place);
    // listFilterChanged() only when a filter was in force before the search removed it.
    if (hadFilter)
        emit listFilterChanged();
    emit searchFinished(found > 0);
    return found;
}

void CatalogueModel::setSearchResult(bool shown, AdvancedSearch::Place place)
{
    // No signal when nothing changes: a hidden result ignores place, and a shown one signals only
    // when its place differs.
    if (m_searchResult == shown && (!shown || m_searchPlace == place))
        return;
    m_searchResult = shown;
    m_searchPlace = place;
    emit searchResultChanged();
}

qint64 CatalogueModel::contentCount() const
{
    return m_data->serviceScalar(QStringLiteral("SELECT COUNT(*) as Res FROM Содержимое")).toLongLong();
}

// --- disks ---------------------------------------------------------------------------------------

qint64 CatalogueModel::appendNewDisk(QString* error)
{
    Dataset* diskTable = m_data->diskTable();
    // The contents table follows the disk table while the new disk is made; on failure it goes
    // back to following the disk query.
    m_data->setConTableMaster(diskTable);
    QString why;
    // An empty table gets number 1 without a query; otherwise a failed nextFreeDiskNumber leaves
    // its message in why and append is never tried.
    const int number = diskTable->isEmpty() ? 1 : m_data->nextFreeDiskNumber(&why);
    bool ok = why.isEmpty() && diskTable->append(&why);
    if (ok) {
        diskTable->setValue(QStringLiteral("Number"), number);
        diskTable->setValue(QStringLiteral("DateAdd"), Clock::instance().today());
        diskTable->setValue(QStringLiteral("DiskType"), Catalogue::DefaultDiskType);
        // A new disk is in stock until it is lent.
        diskTable->setValue(QStringLiteral("Home"), true);
        ok = diskTable->post(&why);
    }
    if (!ok) {
        diskTable->cancel();
        m_data->setConTableMaster(m_data->diskQuery());
        if (error)
            *error = why;
        return -1;
    }
    // The key is read after posting; the table is then re-read and put back on the new row.
    const qint64 key = diskTable->value(QStringLiteral("Key")).toLongLong();
    diskTable->reopen();
    diskTable->locate(QStringLiteral("Key"), key);
    return key;
}

bool CatalogueModel::deleteDisk(qint64 diskKey, QString* error)
{
    if (!m_data->diskTable()->locate(QStringLiteral("Key"), diskKey)) {
        if (error)
            *error = QStringLiteral("Диск не найден.");
        return false;
    }
    if (!m_data->deleteCurrentDisk(m_dataFolder, error))
        return false;
    // The neighbour by key: the next one, else the one before, else the first.
    requeryLists({ diskKey + 1, diskKey - 1 });
    return true;
}

bool CatalogueModel::isNumberTaken(qint64 number, const QVariant& exceptKey) const
{
    // Without exceptKey, -1 is used, so the Key <> ? condition compares with -1.
    return m_data
               ->serviceScalar(QStringLiteral("SELECT COUNT(*) AS Res FROM Диски WHERE Number = ? AND Key <> ?"),
                               { number, exceptKey.isValid() ? exceptKey : QVariant(qint64(-1)) })
               .toLongLong()
        > 0;
}

QString CatalogueModel::firstContentPicture(qint64 diskKey) const
{
    Dataset* service = m_data->serviceQuery();
    service->close();
    service->setSql({ QStringLiteral("SELECT Key FROM Содержимое WHERE Содержимое.LinkKey=:Disk") });
    service->setParameter(QStringLiteral("Disk"), diskKey);
    QString picture;
    if (service->open()) {
        // The loop stops at the first content item whose picture file exists; items without a file
        // are passed over, and "" is returned when none has one.
        for (int row = 0; row < service->rowCount() && picture.isEmpty(); ++row) {
            const QString path = PictureFiles::contentPicturePath(m_dataFolder, service->value(row, 0).toLongLong());
            if (QFileInfo::exists(path))
                picture = path;
        }
    }
    service->close();
    return picture;
}

// --- lending -------------------------------------------------------------------------------------

bool CatalogueModel::inTransaction(const std::function<bool(QString*)>& work, QString* error)
{
    Database& db = m_data->database();
    Dataset* diskTable = m_data->diskTable();
    // Remembered before the transaction so that the same disk can be selected again after a
    // rollback re-reads the table.
    const QVariant diskKey = diskTable->isEmpty() ? QVariant() : diskTable->value(QStringLiteral("Key"));
    if (!db.beginTransaction(error))
        return false;
    // A failed commit takes the rollback path as well as a failed work step.
    if (work(error) && db.commit(error))
        return true;
    // The rows are back as they were; the datasets that held the changes read them again.
    db.rollback();
    // Pending edits are cancelled before the re-read, so the datasets show the rolled-back rows.
    diskTable->cancel();
    m_data->historyTable()->cancel();
    diskTable->reopen();
    m_data->historyTable()->reopen();
    if (diskKey.isValid())
        diskTable->locate(QStringLiteral("Key"), diskKey);
    return false;
}

bool CatalogueModel::lendDisk(qint64 diskKey, const QVariant& peopleKey, const QDate& date, QString* error)
{
    Dataset* disk = m_data->diskTable();
    // An invalid borrower key is rejected before any transaction begins.
    if (!disk->locate(QStringLiteral("Key"), diskKey) || !peopleKey.isValid()) {
        if (error)
            *error = QStringLiteral("Диск или должник не найден.");
        return false;
    }
    return inTransaction(
        [&](QString* why) {
            // The history row is written first, then the disk row edited; a false from either
            // rolls both back.
            if (!m_data->recordLend(diskKey, peopleKey, date, why) || !disk->edit(why))
                return false;
            disk->setValue(QStringLiteral("Home"), false);
            disk->setValue(QStringLiteral("DateOut"), date);
            disk->setValue(QStringLiteral("Who"), peopleKey);
            return disk->post(why);
        },
        error);
}

bool CatalogueModel::returnDisk(qint64 diskKey, const QDate& date, QString* error)
{
    Dataset* disk = m_data->diskTable();
    if (!disk->locate(QStringLiteral("Key"), diskKey)) {
        if (error)
            *error = QStringLiteral("Диск не найден.");
        return false;
    }
    return inTransaction(
        [&](QString* why) {
            // The return record takes the borrower and lend date from the disk row before they are
            // cleared below.
            if (!m_data->recordReturn(diskKey, disk->value(QStringLiteral("Who")),
                                      disk->value(QStringLiteral("DateOut")), date, why)
                || !disk->edit(why))
                return false;
            disk->setValue(QStringLiteral("Home"), true);
            disk->setValue(QStringLiteral("DateOut"), QVariant());
            disk->setValue(QStringLiteral("Who"), QVariant());
            return disk->post(why);
        },
        error);
}

// --- reference lists -----------------------------------------------------------------------------

QVariant CatalogueModel::addDiskType(const QString& name, QString* error)
{
    Dataset* types = m_data->diskTypeTable();
    if (!types->append(error))
        return QVariant();
    types->setValue(QStringLiteral("DiskType"), name);
    // A failed post is cancelled and diskTypesChanged() is not emitted.
    if (!types->post(error)) {
        types->cancel();
        return QVariant();
    }
    const QVariant key = types->value(QStringLiteral("Key"));
    emit diskTypesChanged();
    return key;
}

void CatalogueModel::notifyCategoriesChanged()
{
    // Changed film marks change what the film filter lets through.
    if (m_listFilter.kind == ListFilter::Kind::Movie && !m_diskEditorActive)
        setListFilter(m_listFilter);
    emit categoriesChanged();
}

void CatalogueModel::notifyBorrowerAdded()
{
    emit borrowersChanged();
}

void CatalogueModel::notifyBorrowerRenamed()
{
    // The disk list shows borrowers' names.
    Dataset* diskQuery = m_data->diskQuery();
    if (diskQuery->isOpen()) {
        // An empty list passes -1, which no disk matches, so requeryLists() selects the first row.
        const qint64 key = diskQuery->isEmpty() ? -1 : diskQuery->value(QStringLiteral("Key")).toLongLong();
        requeryLists({ key });
    }
    emit borrowersChanged();
}

void CatalogueModel::setDiskEditorActive(bool active)
{
    // Setting the same state again emits nothing.
    if (m_diskEditorActive == active)
        return;
    m_diskEditorActive = active;
    emit diskEditorActiveChanged(active);
}

void CatalogueModel::notifyPicturesChanged()
{
    emit picturesChanged();
}

void CatalogueModel::notifyMovieChanged()
{
    emit movieChanged();
}
