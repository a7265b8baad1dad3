#pragma once
// The one shared gateway to the catalogue: the connection, every dataset with its current row, the
// links between them, and the lending history. Windows read and write catalogue rows only through
// it and hand records to one another by positioning its datasets.
//
// Row-change notifications leave the module as synchronous signals, emitted after the dataset moved
// and after its details followed: conTableScrolled, diskQueryScrolled. The contents list's own
// notification (move the disk list to the owning disk and the disk's contents to the item) runs here.

#include "AdvancedSearch.h"
#include "Database.h"
#include "Dataset.h"

#include <QDate>
#include <QObject>

#include <vector>

class ListReader;

class BaseDataModule : public QObject
{
    Q_OBJECT
public:
    explicit BaseDataModule(QObject* parent = nullptr);
    ~BaseDataModule() override;

    /// The four lines of the disk list query and of the contents list query that never change.
    static QStringList diskQueryBaseLines();
    static QStringList conQueryBaseLines();

    /// Connects to the catalogue file and opens the datasets in their fixed order. The file must
    /// exist and be a catalogue; nothing is created. On failure whatever opened stays open.
    bool openDatabase(const QString& fileName, QString* error = nullptr);
    /// As openDatabase(), but the tables and lists are read on a second connection in the
    /// background: on return the file is connected and checked, and listsRead() follows once every
    /// dataset is open (or one failed). Returns false when the file fails to open; no listsRead()
    /// then.
    bool beginOpenDatabase(const QString& fileName, QString* error = nullptr);
    /// Rows of the lists read so far and expected (0 while unknown).
    qint64 listRowsRead() const;
    qint64 listRowsExpected() const;
    /// Closes every dataset and the connection.
    bool closeDatabase();
    bool isConnected() const { return m_db.isOpen(); }
    Database& database() { return m_db; }

    Dataset* diskTable() const { return m_diskTable; }
    Dataset* conTable() const { return m_conTable; }
    Dataset* catTable() const { return m_catTable; }
    Dataset* peopleTable() const { return m_peopleTable; }
    Dataset* movieTable() const { return m_movieTable; }
    Dataset* diskTypeTable() const { return m_diskTypeTable; }
    Dataset* historyTable() const { return m_historyTable; }
    Dataset* diskQuery() const { return m_diskQuery; }
    Dataset* conQuery() const { return m_conQuery; }
    Dataset* serviceQuery() const { return m_serviceQuery; }

    /// Runs a one-off query on ServiceQuery and returns the first column of its first row.
    QVariant serviceScalar(const QString& sql, const QVariantList& parameters = {}, QString* error = nullptr);

    /// ResetSearch: both list queries back to their four lines, every parameter "%" and no quick
    /// search. A list that reads everything already only drops its quick search: it is re-read only
    /// when its query was another.
    bool resetSearch(QString* error = nullptr);
    /// The quick search on one list: the rows whose title (disks) or item name (contents) match
    /// pattern, as "… LIKE :FindText" with that pattern would find them. A list whose query reads
    /// everything keeps its rows and shows those that match; any other list is re-read with the
    /// pattern as its FindText. Returns whether the list was re-read (its sort order is then gone).
    bool quickSearch(Dataset* list, const QString& pattern, QString* error = nullptr);
    /// The list's query is its four lines with every parameter "%": its rows hold every row any
    /// quick search can find.
    bool readsEverything(const Dataset* list) const;
    /// The advanced search: the list the query searches gets its extra lines and values and is opened
    /// with them; the other list shows everything (re-opened only when it did not). The contents list
    /// opens first, as at opening, so that the disk list's move finds it open.
    bool applySearch(const AdvancedSearch::Query& query, QString* error = nullptr);
    /// SetContentsCondition: the fifth line of the contents list, "AND (LinkKey IN (SELECT Key FROM
    /// Диски WHERE " + condition + "))", or none for an empty condition; the list is reopened.
    bool setContentsCondition(const QString& condition, QString* error = nullptr);
    /// IsMovieDisk: the current disk of the disk list belongs to a film category.
    bool isMovieDisk() const;

    /// Contents follow the disk list (normal) or the disk being created in DiskTable.
    void setConTableMaster(Dataset* master);

    /// While detached, the two list queries move without notifying (bulk re-queries).
    void setQueryNotificationsAttached(bool attached);
    bool queryNotificationsAttached() const { return m_queryNotifications; }

    /// Records a lending: an open history row of the disk is reused, never duplicated.
    bool recordLend(qint64 diskKey, const QVariant& peopleKey, const QDate& dateOut, QString* error = nullptr);
    /// Records a return on the lending row with exactly this disk, borrower and date lent, or adds
    /// a complete row when none matches.
    bool recordReturn(qint64 diskKey, const QVariant& peopleKey, const QVariant& dateOut, const QDate& dateBack,
                      QString* error = nullptr);

    /// NextFreeDiskNumber: one above the largest number; when the largest is 999999, the lowest free
    /// number. Only meaningful when "Диски" has rows.
    int nextFreeDiskNumber(QString* error = nullptr);
    /// DeleteCurrentContent: the current item of ConTable with its movie row and picture file.
    bool deleteCurrentContent(const QString& dataFolder, QString* error = nullptr);
    /// Deletes the disk DiskTable is on with its picture, its contents (movie rows, pictures) and its
    /// lending history. The rows go in one transaction: a failure leaves every row in place.
    bool deleteCurrentDisk(const QString& dataFolder, QString* error = nullptr);

    /// Lookups of the disk table: borrower name by "Who", media type name by "DiskType".
    QString peopleName(const QVariant& peopleKey) const;
    QString diskTypeName(const QVariant& typeKey) const;

signals:
    void conTableScrolled();
    void diskQueryScrolled();
    /// The background read of the lists ended: both are open (ok), or the open failed.
    void listsRead(bool ok, const QString& error);

private:
    bool connectFile(const QString& fileName, QString* error);
    void takeReadLists();
    /// The parameters of a list's search: "FindText", and "FindNum" for the disk list.
    QStringList searchParameters(const Dataset* list) const;
    /// A closed list back to its four lines, every search parameter "%" and no quick search.
    void putBackBaseQuery(Dataset* list);
    std::vector<Dataset*> readInBackground() const;
    void conQueryAfterScroll();
    Dataset* makeTable(const QString& name, const QString& table, const QString& orderBy = QString());
    void setupDisplays();

    Database m_db;
    Dataset* m_historyTable;
    Dataset* m_diskTable;
    Dataset* m_conTable;
    Dataset* m_catTable;
    Dataset* m_peopleTable;
    Dataset* m_conQuery;
    Dataset* m_diskQuery;
    Dataset* m_movieTable;
    Dataset* m_diskTypeTable;
    Dataset* m_serviceQuery;
    ListReader* m_listReader;
    bool m_queryNotifications = true;
};
