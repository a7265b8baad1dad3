#pragma once
// Dataset: the rows of one table or query held in memory with a current row, the way the windows
// hand records to one another. Rows live in compact per-column arrays (no per-row objects); memo
// columns are read from the database on demand. A client-side filter and sort order give the
// visible rows; a master link re-selects the rows whenever the master's current row changes.
// Edits are written to SQLite at once on post. Notifications are synchronous signals.
//
// Ownership: the Database is borrowed and must outlive the dataset; a detail registers itself with
// its master and unregisters on destruction.

#include "FilterExpression.h"

#include <QDate>
#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

class Database;
class LikePattern;

class Dataset : public QObject
{
    Q_OBJECT
public:
    enum class State { Inactive, Browse, Edit, Insert };
    enum class FieldType { Integer, Bool, Double, Text, Date, Memo };

    /// How a field is shown by grids; the data module sets these by field name.
    struct Display
    {
        QString label;
        int width = 10; ///< relative width in characters
        bool visible = true;
        Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter;
    };

    struct Field
    {
        QString name; ///< as addressed: "Number", or "Диски.DiskType" where a join repeats a name
        QString originTable; ///< table the column comes from, when known
        QString originColumn; ///< column name in that table
        FieldType type = FieldType::Text;
        int size = 0; ///< maximum characters of a text field, 0 for no limit
        bool readOnly = false;
        Display display;
    };

    struct Column; ///< storage of one field's values for every row

    Dataset(Database* db, const QString& name, QObject* parent = nullptr);
    ~Dataset() override;

    QString name() const { return objectName(); }

    // --- source ---------------------------------------------------------------------------------
    /// Makes this a table dataset: all rows of the table, ordered by orderBy (natural order: key).
    void setTable(const QString& table, const QString& orderBy = QString());
    QString tableName() const { return m_table; }
    /// Makes this a query dataset; the lines are joined with line breaks. Only while closed.
    void setSql(const QStringList& lines);
    QStringList sql() const { return m_sqlLines; }
    void setParameter(const QString& name, const QVariant& value);
    QVariant parameter(const QString& name) const;
    /// Follow master: rows where detailField equals master's current masterField.
    void setMasterLink(Dataset* master, const QString& masterField, const QString& detailField);
    Dataset* master() const { return m_master; }
    void setFieldDisplay(const QString& field, const Display& display);

    // --- life cycle -------------------------------------------------------------------------------
    bool open(QString* error = nullptr);
    /// What open() reads, fixed now: the statement, its values and how fields are shown. An open can
    /// read apart from the dataset (another connection, another thread) and be taken over later.
    struct ReadRequest
    {
        QString sql;
        QVector<QPair<QString, QVariant>> parameters;
        QVariant masterValue;
        QHash<QString, Display> displays;
        bool rankShownFields = false; ///< make the shown fields' sort keys along where cheap
    };
    struct ReadResult;
    ReadRequest readRequest() const;
    /// Runs a request on a connection; touches no dataset, so it may run on any thread that has the
    /// connection to itself. rowsRead counts the rows as they come; a set cancel stops the read.
    static std::shared_ptr<ReadResult> read(Database& db, const ReadRequest& request,
                                            std::atomic<qint64>* rowsRead = nullptr,
                                            const std::atomic<bool>* cancel = nullptr);
    /// Opens with rows read by read(), as open() would have (closing first when open).
    bool adoptRead(const std::shared_ptr<ReadResult>& result, QString* error = nullptr);
    void close();
    bool isOpen() const { return m_state != State::Inactive; }
    /// Closes and opens again; the current row becomes the first.
    bool reopen(QString* error = nullptr);
    QString lastError() const { return m_lastError; }

    // --- fields and values -------------------------------------------------------------------------
    int fieldCount() const { return int(m_fields.size()); }
    const Field& field(int index) const { return m_fields[size_t(index)]; }
    int fieldIndex(const QString& name) const;
    bool hasField(const QString& name) const { return fieldIndex(name) >= 0; }

    int rowCount() const { return int(m_view.size()); }
    bool isEmpty() const { return m_view.empty(); }
    int currentRow() const { return m_current; }
    /// Value of the current row (the edit buffer while editing); invalid QVariant for Null.
    QVariant value(const QString& field) const;
    QVariant value(int field) const;
    /// Value of a visible row.
    QVariant value(int row, int field) const;
    /// Stored text of a date or text field without conversion (date comparisons rely on it).
    QString rawText(int row, int field) const;
    bool isNull(int row, int field) const;
    /// Text a grid shows: "Да"/"Нет" for yes/no, dd.MM.yyyy for dates.
    QString displayText(int row, int field) const;

    // --- moves -------------------------------------------------------------------------------------
    bool first();
    bool last();
    bool next(); ///< false at the last row (stays there)
    bool prior(); ///< false at the first row (stays there)
    bool moveTo(int row);
    /// Moves to the first visible row whose fields equal the values; false leaves the row as it was.
    bool locate(const QString& field, const QVariant& value);
    bool locate(const QStringList& fields, const QVariantList& values);
    /// Visible row whose field equals value, or -1; does not move.
    int findRow(const QString& field, const QVariant& value) const;

    // --- filter and sort ---------------------------------------------------------------------------
    bool setFilter(const QString& expression, QString* error = nullptr);
    QString filter() const { return m_filterText; }
    void setFiltered(bool filtered);
    bool isFiltered() const { return m_filtered; }
    /// "Field" or "Field DESC", several joined with commas; empty for the natural order.
    bool setSort(const QString& order, QString* error = nullptr);
    QString sort() const { return m_sortText; }
    /// Keeps visible only the rows whose field matches a pattern of the catalogue's LIKE, as a
    /// "field LIKE pattern" line of the query would; a Null never matches. An empty pattern shows
    /// every row. Like a parameter it outlives closing and re-opening.
    void setTextMatch(const QString& field, const QString& pattern);
    QString textMatchPattern() const { return m_textMatchPattern; }

    // --- editing -----------------------------------------------------------------------------------
    State state() const { return m_state; }
    bool isReadOnly() const { return m_table.isEmpty(); }
    bool edit(QString* error = nullptr);
    bool append(QString* error = nullptr);
    /// Sets a field of the edit buffer; text longer than the column is cut to its size.
    bool setValue(const QString& field, const QVariant& value);
    bool post(QString* error = nullptr);
    void cancel();
    /// Deletes the current row from the table; the next row (or the new last) becomes current.
    bool remove(QString* error = nullptr);
    /// Posts a pending edit, as a move does; a new row nobody wrote into is dropped instead.
    bool checkBrowseMode(QString* error = nullptr);

    /// While disabled, moves do not emit afterScroll; details and currentRowChanged still follow.
    void setScrollNotifications(bool enabled) { m_scrollNotifications = enabled; }

    /// After each open the sort keys of the shown fields are computed in a worker thread, so that a
    /// title click on a big list finds them ready. Only for a dataset that is never edited.
    void setSortKeysInBackground(bool enabled) { m_sortKeysInBackground = enabled; }
    /// Returns memory freed by big reads and rankings to the system.
    static void giveBackFreedMemory();
    bool scrollNotifications() const { return m_scrollNotifications; }

signals:
    /// The current row changed: a move, an open, a re-open or a new filter. Runs after details
    /// followed, always: views and data-bound controls follow it.
    void currentRowChanged();
    /// The row-change handler hook: emitted right after currentRowChanged unless switched off with
    /// setScrollNotifications(false).
    void afterScroll();
    void aboutToReset();
    void didReset();
    void rowAboutToBeInserted(int row);
    void rowInserted(int row);
    void rowAboutToBeRemoved(int row);
    void rowRemoved(int row);
    void rowChanged(int row);
    void stateChanged();

private:
    void buildView(bool keepCurrentRecord);
    /// Every live row in the sort order, kept until the rows or the order change.
    const std::vector<int>& sortedRows();
    const std::vector<quint32>& rankKeys(int field);
    void forgetSortKeys();
    void resetView();
    void clearRows();
    /// A value was set in the row being inserted, beyond its master link.
    bool insertWrittenInto() const;
    void rankInBackground();
    void takeRanks();
    void stopRanking();
    bool rowPasses(int physical) const;
    bool nodePasses(const FilterExpression::Node* node, int physical) const;
    void resolveFilterFields();
    QVariant storedValue(int physical, int field) const;
    void storeValue(int physical, int field, const QVariant& value);
    int appendPhysicalRow();
    QVariant memoValue(int physical, int field) const;
    static int keyFieldFor(const std::vector<Field>& fields, const QString& table);
    int physicalRow(int row) const { return m_view[size_t(row)]; }
    void setCurrent(int row, bool notify);
    void notifyScrolled();
    void masterScrolled();
    QString selectSql() const;
    QVariant normalizedForField(const Field& f, const QVariant& value) const;
    void setState(State state);

    Database* m_db;
    QString m_table;
    QString m_orderBy;
    QStringList m_sqlLines;
    QVector<QPair<QString, QVariant>> m_parameters;
    Dataset* m_master = nullptr;
    QString m_masterField;
    QString m_detailField;
    std::vector<Dataset*> m_details;
    QHash<QString, Display> m_displays;

    std::vector<Field> m_fields;
    std::vector<std::shared_ptr<const Column>> m_columns; // shared with a background ranking
    std::vector<uint8_t> m_deleted;
    int m_physicalRows = 0;
    std::vector<int> m_view;
    int m_current = -1;

    QString m_filterText;
    std::unique_ptr<FilterExpression> m_filterExpression;
    bool m_filtered = false;
    QString m_sortText;
    std::vector<std::pair<int, bool>> m_sortFields; // field index, descending
    std::vector<int> m_sortedRows; // all live rows in m_sortFields' order; empty when unknown
    std::vector<std::vector<quint32>> m_rankKeys; // per field: the row's place in that field's order
    bool m_sortKeysInBackground = false;
    std::thread m_ranker;
    std::vector<std::pair<int, std::vector<quint32>>> m_rankedInBackground; // the ranker's, until joined
    std::atomic<bool> m_stopRanking { false };
    quint64 m_rankGeneration = 0; // counts the changes of the rows
    quint64 m_rankerGeneration = 0; // the rows the ranker ranks; its keys are dropped when stale
    quint64 m_rankings = 0; // rankings started
    QString m_textMatchField;
    QString m_textMatchPattern;
    std::unique_ptr<LikePattern> m_textMatch;

    State m_state = State::Inactive;
    QVector<QVariant> m_buffer;
    std::vector<uint8_t> m_modified;
    bool m_scrollNotifications = true;
    QString m_lastError;

    mutable int m_memoCacheRow = -1;
    mutable int m_memoCacheField = -1;
    mutable QVariant m_memoCacheValue;
};
