#pragma once
// The catalogue as the windows see it: the shared data module with its datasets, the data folder,
// the list filter in force, the operations that carry the catalogue's rules, and the signals that
// tell every window what changed.
//
// Ownership and flow: Application owns the data module and this model; every window borrows the
// model. A window changes the catalogue through an operation here (which emits its signal), or, where
// it edits rows through a dataset bound to its controls, tells the model afterwards with one of the
// notify functions. Windows never call each other to refresh: they connect to these signals, which
// are synchronous and come after the datasets are in their new state.

#include "AdvancedSearch.h"
#include "ListFilter.h"

#include <QDate>
#include <QObject>
#include <QStringList>
#include <QVariant>

#include <functional>

class BaseDataModule;
class Dataset;

class CatalogueModel : public QObject
{
    Q_OBJECT
public:
    explicit CatalogueModel(BaseDataModule* data, QObject* parent = nullptr);

    BaseDataModule* data() const { return m_data; }

    // --- life cycle -----------------------------------------------------------------------------------
    /// The data folder, ending with "/"; fixed at start-up, before the catalogue opens.
    QString dataFolder() const { return m_dataFolder; }
    void setDataFolder(const QString& folder);
    QString databaseFileName() const;
    /// Opens the catalogue file of the data folder. createIfMissing: a first run, which gets an
    /// empty catalogue when there is no file yet.
    bool open(bool createIfMissing, QString* error = nullptr);
    /// As open(), but the lists are read in the background: returns false when the file or a
    /// dataset fails to open (as open() would), else true at once, and opened() or openFailed()
    /// follows when the lists are read. Meanwhile isOpening() holds and listReadProgress() tells
    /// how far the read is.
    bool beginOpen(bool createIfMissing, QString* error = nullptr);
    bool isOpening() const { return m_opening; }
    /// Share of the lists' rows read, 0 to 1; -1 while their number is not known yet.
    double listReadProgress() const;
    bool close();
    bool isOpen() const;
    /// The last open succeeded. It stays so after a close, and is false once an open (at start-up or
    /// after a load) failed: a catalogue that does not open must never be backed up over a good copy.
    bool lastOpenSucceeded() const { return m_lastOpenSucceeded; }

    // --- lists ----------------------------------------------------------------------------------------
    ListFilter listFilter() const { return m_listFilter; }
    /// Applies a list filter to both lists (ListFilter::none() removes it).
    bool setListFilter(const ListFilter& filter, QString* error = nullptr);
    /// Re-reads both list queries (keeping the search and the contents condition of the list filter)
    /// and selects the first of the disk keys found in the disk list, else its first row; the contents
    /// list follows that disk.
    void requeryLists(const QList<qint64>& diskKeys);
    /// The quick search: the disk list (titles) or the contents list (item names) keeps the rows
    /// holding text, letter case aside; a list filter in force goes first. Returns the rows found.
    int quickSearch(bool diskList, const QString& text, QString* error = nullptr);
    /// "Показать всё": both list queries back to their four lines, and no list filter.
    bool resetSearch(QString* error = nullptr);
    /// The advanced search: removes the list filter, shows the page of the list it searches
    /// (searchStarted), puts the query on that list and shows everything in the other. A search that
    /// finds nothing puts both lists back to everything, as resetSearch() does. Returns the rows found,
    /// or -1 when the engine failed (the lists then show everything).
    int advancedSearch(const AdvancedSearch::Query& query, QString* error = nullptr);
    /// An advanced search's result is shown (until resetSearch() or the next search), and in which list.
    bool hasSearchResult() const { return m_searchResult; }
    AdvancedSearch::Place searchResultPlace() const { return m_searchPlace; }
    /// RelocateKey: the disk to select again after the lists are re-read.
    qint64 relocateKey() const { return m_relocateKey; }
    void setRelocateKey(qint64 key) { m_relocateKey = key; }
    /// Number of content items in the whole catalogue.
    qint64 contentCount() const;

    // --- disks ----------------------------------------------------------------------------------------
    /// Appends and posts a new disk on DiskTable with its defaults: the next free number, today's
    /// date, the default media type, in stock. ConTable then follows DiskTable. Returns its key, or -1.
    qint64 appendNewDisk(QString* error = nullptr);
    /// Deletes the disk with everything attached (contents, movie rows, history, pictures).
    bool deleteDisk(qint64 diskKey, QString* error = nullptr);
    /// A disk other than exceptKey has this number.
    bool isNumberTaken(qint64 number, const QVariant& exceptKey) const;
    /// The picture file of the first content item of the disk that has one, or "".
    QString firstContentPicture(qint64 diskKey) const;

    // --- lending: the only code that writes Home, DateOut, Who and the history -----------------------
    /// Lends the disk (in stock) to a borrower on a date: the disk row and its history row in one
    /// transaction.
    bool lendDisk(qint64 diskKey, const QVariant& peopleKey, const QDate& date, QString* error = nullptr);
    /// Takes the disk (lent out) back on a date: the history row and the disk row in one transaction.
    bool returnDisk(qint64 diskKey, const QDate& date, QString* error = nullptr);

    // --- reference lists ------------------------------------------------------------------------------
    /// Adds a media type and returns its key (invalid on failure).
    QVariant addDiskType(const QString& name, QString* error = nullptr);

    // --- notifications from windows that edited rows through a dataset ---------------------------------
    void notifyCategoriesChanged();
    /// A borrower was added (no disk shows it yet).
    void notifyBorrowerAdded();
    /// A borrower was renamed: the disk list shows the new name.
    void notifyBorrowerRenamed();
    void notifyPicturesChanged();
    /// The movie record of the current content item was edited, replaced or deleted.
    void notifyMovieChanged();
    /// While the disk editor is up, category changes do not re-filter the lists under it; the editor's
    /// close re-reads them once.
    void setDiskEditorActive(bool active);
    bool isDiskEditorActive() const { return m_diskEditorActive; }

signals:
    void opened();
    /// A background open failed after beginOpen() returned: the catalogue is closed again.
    void openFailed(const QString& error);
    void closed();
    /// Both list queries were re-opened; a grid's sort order must be applied again (re-opening drops it).
    void listsReopened();
    /// Disk rows (and so both lists) changed and were re-read.
    void disksChanged();
    void categoriesChanged();
    void borrowersChanged();
    void diskTypesChanged();
    void listFilterChanged();
    /// A picture file of a disk or content item was stored or removed.
    void picturesChanged();
    /// An advanced search is about to put its query on the list of place: the page of that list comes
    /// up now, before the lists change.
    void searchStarted(AdvancedSearch::Place place);
    /// The advanced search is done and the lists are in their new state; found: it found something.
    void searchFinished(bool found);
    /// An advanced search's result came or went (hasSearchResult(), searchResultPlace()).
    void searchResultChanged();
    /// A movie record changed through the movie editor.
    void movieChanged();
    /// The disk editor came up or went: while it is up, the main window's panel rests.
    void diskEditorActiveChanged(bool active);

private:
    bool startOpen(bool createIfMissing, bool inBackground, QString* error);
    void finishOpen();
    void listsRead(bool ok, const QString& error);
    bool applyContentsCondition(QString* error);
    void setSearchResult(bool shown, AdvancedSearch::Place place = AdvancedSearch::Place::Contents);
    void removeAbandonedDisks();
    bool inTransaction(const std::function<bool(QString*)>& work, QString* error);

    BaseDataModule* m_data;
    QString m_dataFolder;
    ListFilter m_listFilter;
    bool m_diskEditorActive = false;
    bool m_searchResult = false;
    AdvancedSearch::Place m_searchPlace = AdvancedSearch::Place::Contents;
    bool m_lastOpenSucceeded = false;
    bool m_opening = false;
    qint64 m_relocateKey = 0;
};
