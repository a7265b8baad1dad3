#include "Dataset.h"

#include "CatalogueSchema.h"
#include "Database.h"
#include "FilterExpression.h"
#include "LikeMatcher.h"

#include <QDateTime>
#include <QHash>

#include <algorithm>
#include <cstring>
#include <string_view>
#include <thread>
#include <utility>
#include <limits>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace {

constexpr quint32 NullLength = std::numeric_limits<quint32>::max();

QString quoted(const QString& identifier)
{
    return QLatin1Char('"') + QString(identifier).replace(QLatin1Char('"'), QLatin1String("\"\"")) + QLatin1Char('"');
}

Dataset::FieldType typeFromSchema(Catalogue::ColumnType type)
{
    using C = Catalogue::ColumnType;
    switch (type) {
    case C::AutoKey:
    case C::Integer:
        return Dataset::FieldType::Integer;
    case C::Bool:
        return Dataset::FieldType::Bool;
    case C::Decimal:
    case C::Double:
        return Dataset::FieldType::Double;
    case C::Date:
        return Dataset::FieldType::Date;
    case C::Memo:
        return Dataset::FieldType::Memo;
    case C::Text:
        break;
    }
    return Dataset::FieldType::Text;
}

Dataset::FieldType typeFromDeclaration(const QString& declared, bool* known)
{
    const QString t = declared.toUpper();
    *known = true;
    if (t.contains(QLatin1String("BOOL")) || t == QLatin1String("BIT") || t == QLatin1String("YESNO"))
        return Dataset::FieldType::Bool;
    if (t.contains(QLatin1String("INT")) || t == QLatin1String("COUNTER") || t == QLatin1String("AUTOINCREMENT"))
        return Dataset::FieldType::Integer;
    if (t.contains(QLatin1String("DATE")) || t.contains(QLatin1String("TIME")))
        return Dataset::FieldType::Date;
    if (t.contains(QLatin1String("REAL")) || t.contains(QLatin1String("FLOA")) || t.contains(QLatin1String("DOUB"))
        || t.contains(QLatin1String("DEC")) || t.contains(QLatin1String("NUM")) || t.contains(QLatin1String("CURR")))
        return Dataset::FieldType::Double;
    if (t == QLatin1String("TEXT") || t.contains(QLatin1String("MEMO")) || t.contains(QLatin1String("CLOB")))
        return Dataset::FieldType::Memo;
    if (t.contains(QLatin1String("CHAR")))
        return Dataset::FieldType::Text;
    *known = false;
    return Dataset::FieldType::Text;
}

// Dates are stored as ISO text; a value with a time part (catalogues converted from elsewhere) keeps it.
QVariant dateFromText(QStringView text)
{
    if (text.size() == 10) {
        QDate d = QDate::fromString(text.toString(), Qt::ISODate);
        if (d.isValid())
            return d;
    }
    QDateTime dt = QDateTime::fromString(text.toString(), Qt::ISODate);
    if (!dt.isValid())
        dt = QDateTime::fromString(text.toString(), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    if (dt.isValid()) {
        if (dt.time() == QTime(0, 0))
            return dt.date();
        return dt;
    }
    return text.toString();
}

QString dateToText(const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::QDate:
        return value.toDate().toString(Qt::ISODate);
    case QMetaType::QDateTime: {
        const QDateTime dt = value.toDateTime();
        if (dt.time() == QTime(0, 0))
            return dt.date().toString(Qt::ISODate);
        return dt.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    }
    default:
        return value.toString();
    }
}

bool truthOf(const QVariant& literal, bool* ok)
{
    *ok = true;
    if (literal.typeId() == QMetaType::QString) {
        const QString s = literal.toString().trimmed();
        if (s.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0 || s == QLatin1String("1")
            || s == QLatin1String("-1"))
            return true;
        if (s.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0 || s == QLatin1String("0"))
            return false;
        *ok = false;
        return false;
    }
    return literal.toDouble() != 0.0;
}

template <typename T> bool compareBy(FilterExpression::Op op, const T& a, const T& b)
{
    switch (op) {
    case FilterExpression::Op::Eq:
        return a == b;
    case FilterExpression::Op::Ne:
        return !(a == b);
    case FilterExpression::Op::Lt:
        return a < b;
    case FilterExpression::Op::Le:
        return !(b < a);
    case FilterExpression::Op::Gt:
        return b < a;
    case FilterExpression::Op::Ge:
        return !(a < b);
    }
    return false;
}

} // namespace

namespace {
std::vector<quint32> columnRanks(const Dataset::Column& col, int rowCount, const std::atomic<bool>* stop = nullptr);
} // namespace

namespace {
/// Whole numbers of a column: four bytes each while every value fits, eight once one does not.
/// Keys and numbers of a catalogue fit, and they are most of a big list's bytes.
class IntValues
{
public:
    void push_back(qint64 v)
    {
        if (!m_isWide && !fits(v))
            widen();
        if (m_isWide)
            m_wide.push_back(v);
        else
            m_narrow.push_back(qint32(v));
    }
    void set(size_t i, qint64 v)
    {
        if (!m_isWide && !fits(v))
            widen();
        if (m_isWide)
            m_wide[i] = v;
        else
            m_narrow[i] = qint32(v);
    }
    qint64 operator[](size_t i) const { return m_isWide ? m_wide[i] : qint64(m_narrow[i]); }

private:
    static bool fits(qint64 v)
    {
        return v >= std::numeric_limits<qint32>::min() && v <= std::numeric_limits<qint32>::max();
    }
    void widen()
    {
        m_wide.assign(m_narrow.begin(), m_narrow.end());
        m_narrow = {};
        m_isWide = true;
    }
    std::vector<qint32> m_narrow;
    std::vector<qint64> m_wide;
    bool m_isWide = false;
};
} // namespace

struct Dataset::Column
{
    FieldType type;
    bool lazy = false; // memo read on demand
    IntValues ints;
    std::vector<double> reals;
    std::vector<char16_t> chars;
    std::vector<quint32> start;
    std::vector<quint32> length;
    std::vector<uint8_t> nulls;

    bool isNumeric() const { return type == FieldType::Integer || type == FieldType::Bool; }
    bool isText() const
    {
        return !lazy && (type == FieldType::Text || type == FieldType::Date || type == FieldType::Memo);
    }

    void appendNull()
    {
        if (lazy)
            return;
        if (isText()) {
            start.push_back(0);
            length.push_back(NullLength);
        } else if (isNumeric()) {
            ints.push_back(0);
            nulls.push_back(1);
        } else {
            reals.push_back(0);
            nulls.push_back(1);
        }
    }

    void setText(int row, QStringView text)
    {
        // Old text stays in the arena until the dataset is re-opened; edits are rare next to reads.
        start[size_t(row)] = quint32(chars.size());
        length[size_t(row)] = quint32(text.size());
        chars.insert(chars.end(), text.utf16(), text.utf16() + text.size());
    }

    QStringView textAt(int row) const
    {
        quint32 len = length[size_t(row)];
        if (len == NullLength || len == 0)
            return QStringView();
        return QStringView(chars.data() + start[size_t(row)], qsizetype(len));
    }

    bool isNullAt(int row) const
    {
        if (lazy)
            return false;
        if (isText())
            return length[size_t(row)] == NullLength;
        return nulls[size_t(row)] != 0;
    }
};

Dataset::Dataset(Database* db, const QString& name, QObject* parent)
    : QObject(parent)
    , m_db(db)
{
    setObjectName(name);
}

Dataset::~Dataset()
{
    stopRanking();
    if (m_master) {
        auto& details = m_master->m_details;
        details.erase(std::remove(details.begin(), details.end(), this), details.end());
    }
    for (Dataset* detail : m_details)
        detail->m_master = nullptr;
}

void Dataset::setTable(const QString& table, const QString& orderBy)
{
    m_table = table;
    m_orderBy = orderBy;
    m_sqlLines.clear();
}

void Dataset::setSql(const QStringList& lines)
{
    Q_ASSERT(!isOpen());
    m_sqlLines = lines;
    m_table.clear();
}

void Dataset::setParameter(const QString& name, const QVariant& value)
{
    for (auto& p : m_parameters) {
        if (p.first == name) {
            p.second = value;
            return;
        }
    }
    m_parameters.append({ name, value });
}

QVariant Dataset::parameter(const QString& name) const
{
    for (const auto& p : m_parameters) {
        if (p.first == name)
            return p.second;
    }
    return QVariant();
}

void Dataset::setMasterLink(Dataset* master, const QString& masterField, const QString& detailField)
{
    if (m_master) {
        auto& details = m_master->m_details;
        details.erase(std::remove(details.begin(), details.end(), this), details.end());
    }
    m_master = master;
    m_masterField = masterField;
    m_detailField = detailField;
    if (m_master)
        m_master->m_details.push_back(this);
    // An open detail shows the rows of its new master at once.
    if (isOpen())
        masterScrolled();
}

void Dataset::setFieldDisplay(const QString& field, const Display& display)
{
    m_displays.insert(field.toLower(), display);
    int index = fieldIndex(field);
    if (index >= 0)
        m_fields[size_t(index)].display = display;
}

QString Dataset::selectSql() const
{
    if (m_table.isEmpty())
        return m_sqlLines.join(QLatin1Char('\n'));
    QString sql = QStringLiteral("SELECT * FROM ") + quoted(m_table);
    if (m_master)
        sql += QStringLiteral(" WHERE ") + quoted(m_detailField) + QStringLiteral(" = :MasterValue");
    sql += QStringLiteral(" ORDER BY ");
    if (m_orderBy.isEmpty())
        sql += QStringLiteral("\"Key\"");
    else
        sql += quoted(m_orderBy) + QStringLiteral(", \"Key\"");
    return sql;
}

struct Dataset::ReadResult
{
    bool prepared = false; ///< the statement compiled: an error after it resets the dataset
    QString error;
    std::vector<Field> fields;
    std::vector<std::unique_ptr<Column>> columns;
    int rows = 0;
    std::vector<std::vector<quint32>> ranks; ///< sort keys made along, per field; empty where not
};

Dataset::ReadRequest Dataset::readRequest() const
{
    ReadRequest request;
    request.sql = selectSql();
    request.parameters = m_parameters;
    request.displays = m_displays;
    request.rankShownFields = m_sortKeysInBackground;
    if (m_master && m_master->isOpen() && !m_master->isEmpty())
        request.masterValue = m_master->value(m_masterField);
    return request;
}

std::shared_ptr<Dataset::ReadResult> Dataset::read(Database& db, const ReadRequest& request,
                                                   std::atomic<qint64>* rowsRead, const std::atomic<bool>* cancel)
{
    auto result = std::make_shared<ReadResult>();
    Statement st(db, request.sql);
    if (!st.isValid()) {
        result->error = st.error();
        return result;
    }
    result->prepared = true;
    const auto parameter = [&request](const QString& name) {
        for (const auto& p : request.parameters) {
            if (p.first == name)
                return p.second;
        }
        return QVariant();
    };
    for (int i = 1; i <= st.parameterCount(); ++i) {
        const QString name = st.parameterName(i);
        // The master's value, named parameters (":FindText") by name, positional ones ("?") by number.
        if (name == QLatin1String(":MasterValue"))
            st.bind(i, request.masterValue);
        else
            st.bind(i, parameter(name.isEmpty() ? QString::number(i) : name.mid(1)));
    }

    const bool hasRow = st.step();
    if (!hasRow && !st.error().isEmpty()) {
        result->error = st.error();
        return result;
    }

    // Fields: a name that the result repeats is qualified with its table, as the join's duplicates are.
    const int columnCount = st.columnCount();
    std::vector<Field>& fields = result->fields;
    QHash<QString, int> nameCounts;
    for (int c = 0; c < columnCount; ++c)
        nameCounts[st.columnName(c).toLower()]++;
    for (int c = 0; c < columnCount; ++c) {
        Field f;
        f.originTable = st.columnOriginTable(c);
        f.originColumn = st.columnOriginName(c);
        f.name = st.columnName(c);
        if (nameCounts.value(f.name.toLower()) > 1 && !f.originTable.isEmpty())
            f.name = f.originTable + QLatin1Char('.') + f.name;
        if (const Catalogue::ColumnDef* def = Catalogue::column(f.originTable, f.originColumn)) {
            f.type = typeFromSchema(def->type);
            f.size = def->size;
            f.readOnly = def->type == Catalogue::ColumnType::AutoKey;
        } else {
            bool known = false;
            f.type = typeFromDeclaration(st.columnDeclaredType(c), &known);
            if (!known && hasRow) {
                const QVariant v = st.value(c);
                if (v.typeId() == QMetaType::LongLong)
                    f.type = FieldType::Integer;
                else if (v.typeId() == QMetaType::Double)
                    f.type = FieldType::Double;
            }
        }
        // Where display settings were given, a field without one is read by code but not shown.
        auto it = request.displays.constFind(f.name.toLower());
        if (it != request.displays.constEnd()) {
            f.display = *it;
        } else {
            f.display.label = f.name;
            f.display.visible = request.displays.isEmpty();
        }
        fields.push_back(f);
    }
    for (int c = 0; c < columnCount; ++c) {
        auto column = std::make_unique<Column>();
        column->type = fields[size_t(c)].type;
        // A memo of a table whose key the rows carry is read when asked for.
        column->lazy = column->type == FieldType::Memo && keyFieldFor(fields, fields[size_t(c)].originTable) >= 0;
        result->columns.push_back(std::move(column));
    }

    if (hasRow) {
        int& rows = result->rows;
        do {
            const int row = rows++;
            for (int c = 0; c < columnCount; ++c) {
                Column& col = *result->columns[size_t(c)];
                if (col.lazy)
                    continue;
                if (st.isNull(c)) {
                    col.appendNull();
                } else if (col.isNumeric()) {
                    col.ints.push_back(st.int64(c));
                    col.nulls.push_back(0);
                } else if (col.type == FieldType::Double) {
                    col.reals.push_back(st.real(c));
                    col.nulls.push_back(0);
                } else {
                    col.start.push_back(0);
                    col.length.push_back(0);
                    col.setText(row, st.textView(c));
                }
            }
            if ((rows & 0xFFF) == 0) {
                if (rowsRead)
                    rowsRead->fetch_add(0x1000, std::memory_order_relaxed);
                if (cancel && cancel->load(std::memory_order_relaxed)) {
                    result->error = QStringLiteral("чтение прервано");
                    return result;
                }
            }
        } while (st.step());
        if (rowsRead)
            rowsRead->fetch_add(rows & 0xFFF, std::memory_order_relaxed);
        if (!st.error().isEmpty()) {
            result->error = st.error();
            return result;
        }
    }
    if (request.rankShownFields) {
        // What is cheap to rank is ranked here, off the window's thread: numbers, and the texts of
        // a list that is not big. The rest waits until the rows are shown.
        constexpr int BigList = 100000;
        result->ranks.resize(result->columns.size());
        for (size_t c = 0; c < result->columns.size(); ++c) {
            const Column& col = *result->columns[c];
            if (fields[c].display.visible && !col.lazy && (!col.isText() || result->rows <= BigList))
                result->ranks[c] = columnRanks(col, result->rows);
        }
    }
    return result;
}

bool Dataset::open(QString* error)
{
    if (isOpen())
        return true;
    if (!m_db || !m_db->isOpen()) {
        m_lastError = QStringLiteral("нет соединения с базой данных");
        if (error)
            *error = m_lastError;
        return false;
    }
    return adoptRead(read(*m_db, readRequest()), error);
}

bool Dataset::adoptRead(const std::shared_ptr<ReadResult>& result, QString* error)
{
    if (isOpen())
        close();
    auto fail = [&](const QString& message) {
        m_lastError = message;
        if (error)
            *error = message;
        return false;
    };
    if (!result->prepared)
        return fail(result->error);

    emit aboutToReset();
    clearRows();
    if (!result->error.isEmpty()) {
        emit didReset();
        return fail(result->error);
    }
    m_fields = std::move(result->fields);
    m_columns.assign(std::make_move_iterator(result->columns.begin()), std::make_move_iterator(result->columns.end()));
    if (result->ranks.size() == m_columns.size())
        m_rankKeys = std::move(result->ranks);
    m_physicalRows = result->rows;
    m_deleted.assign(size_t(m_physicalRows), 0);

    // A filter set while closed is resolved now that the fields are known.
    resolveFilterFields();
    m_state = State::Browse;
    m_lastError.clear();
    buildView(false);
    m_current = m_view.empty() ? -1 : 0;
    emit didReset();
    emit stateChanged();
    notifyScrolled();
    if (m_sortKeysInBackground)
        rankInBackground();
    return true;
}

void Dataset::clearRows()
{
    m_fields.clear();
    m_columns.clear();
    m_deleted.clear();
    m_view.clear();
    m_physicalRows = 0;
    m_current = -1;
    // An open or a close drops the sort order: the windows apply theirs again.
    m_sortText.clear();
    m_sortFields.clear();
    forgetSortKeys();
    m_memoCacheRow = -1;
}

void Dataset::close()
{
    if (!isOpen())
        return;
    emit aboutToReset();
    clearRows();
    m_buffer.clear();
    m_state = State::Inactive;
    emit didReset();
    emit stateChanged();
    // Details of a closed master show nothing.
    for (Dataset* detail : m_details) {
        if (detail->isOpen())
            detail->masterScrolled();
    }
}

bool Dataset::reopen(QString* error)
{
    close();
    return open(error);
}

int Dataset::fieldIndex(const QString& name) const
{
    for (size_t i = 0; i < m_fields.size(); ++i) {
        if (m_fields[i].name.compare(name, Qt::CaseInsensitive) == 0)
            return int(i);
    }
    // An unqualified name finds a qualified field when only one field has that column name.
    int found = -1;
    for (size_t i = 0; i < m_fields.size(); ++i) {
        const Field& f = m_fields[i];
        const int dot = f.name.indexOf(QLatin1Char('.'));
        if (dot >= 0 && f.name.mid(dot + 1).compare(name, Qt::CaseInsensitive) == 0) {
            if (found >= 0)
                return -1;
            found = int(i);
        }
    }
    return found;
}

int Dataset::keyFieldFor(const std::vector<Field>& fields, const QString& table)
{
    if (table.isEmpty())
        return -1;
    for (size_t i = 0; i < fields.size(); ++i) {
        const Field& f = fields[i];
        if (f.originTable.compare(table, Qt::CaseInsensitive) == 0
            && f.originColumn.compare(QLatin1String("Key"), Qt::CaseInsensitive) == 0)
            return int(i);
    }
    return -1;
}

QVariant Dataset::storedValue(int physical, int fieldIndex) const
{
    const Column& col = *m_columns[size_t(fieldIndex)];
    if (col.lazy)
        return memoValue(physical, fieldIndex);
    if (col.isNullAt(physical))
        return QVariant();
    switch (col.type) {
    case FieldType::Integer:
        return QVariant(qlonglong(col.ints[size_t(physical)]));
    case FieldType::Bool:
        return QVariant(col.ints[size_t(physical)] != 0);
    case FieldType::Double:
        return QVariant(col.reals[size_t(physical)]);
    case FieldType::Date:
        return dateFromText(col.textAt(physical));
    case FieldType::Text:
    case FieldType::Memo:
        return col.textAt(physical).toString();
    }
    return QVariant();
}

QVariant Dataset::memoValue(int physical, int fieldIndex) const
{
    if (m_memoCacheRow == physical && m_memoCacheField == fieldIndex)
        return m_memoCacheValue;
    const Field& f = m_fields[size_t(fieldIndex)];
    const int keyField = keyFieldFor(m_fields, f.originTable);
    QVariant result;
    if (keyField >= 0) {
        const Column& keyColumn = *m_columns[size_t(keyField)];
        Statement st(
            *m_db,
            QStringLiteral("SELECT %1 FROM %2 WHERE \"Key\" = ?").arg(quoted(f.originColumn), quoted(f.originTable)));
        st.bind(1, qlonglong(keyColumn.ints[size_t(physical)]));
        if (st.step() && !st.isNull(0))
            result = st.text(0);
    }
    m_memoCacheRow = physical;
    m_memoCacheField = fieldIndex;
    m_memoCacheValue = result;
    return result;
}

QVariant Dataset::value(const QString& fieldName) const
{
    const int index = fieldIndex(fieldName);
    if (index < 0) {
        qWarning("Dataset %s has no field %s", qPrintable(objectName()), qPrintable(fieldName));
        return QVariant();
    }
    return value(index);
}

QVariant Dataset::value(int fieldIndex) const
{
    if (fieldIndex < 0 || fieldIndex >= fieldCount())
        return QVariant();
    if (m_state == State::Edit || m_state == State::Insert) {
        if (m_state == State::Insert || m_modified[size_t(fieldIndex)])
            return m_buffer[fieldIndex];
    }
    if (m_current < 0)
        return QVariant();
    return storedValue(physicalRow(m_current), fieldIndex);
}

QVariant Dataset::value(int row, int fieldIndex) const
{
    if (row < 0 || row >= rowCount() || fieldIndex < 0 || fieldIndex >= fieldCount())
        return QVariant();
    return storedValue(physicalRow(row), fieldIndex);
}

QString Dataset::rawText(int row, int fieldIndex) const
{
    if (row < 0 || row >= rowCount() || fieldIndex < 0 || fieldIndex >= fieldCount())
        return QString();
    const Column& col = *m_columns[size_t(fieldIndex)];
    if (col.isText())
        return col.textAt(physicalRow(row)).toString();
    return storedValue(physicalRow(row), fieldIndex).toString();
}

bool Dataset::isNull(int row, int fieldIndex) const
{
    if (row < 0 || row >= rowCount() || fieldIndex < 0 || fieldIndex >= fieldCount())
        return true;
    const Column& col = *m_columns[size_t(fieldIndex)];
    if (col.lazy)
        return !memoValue(physicalRow(row), fieldIndex).isValid();
    return col.isNullAt(physicalRow(row));
}

QString Dataset::displayText(int row, int fieldIndex) const
{
    if (row < 0 || row >= rowCount() || fieldIndex < 0 || fieldIndex >= fieldCount())
        return QString();
    const int physical = physicalRow(row);
    const Column& col = *m_columns[size_t(fieldIndex)];
    if (col.isNullAt(physical))
        return QString();
    switch (col.type) {
    case FieldType::Bool:
        return col.ints[size_t(physical)] != 0 ? QStringLiteral("Да") : QStringLiteral("Нет");
    case FieldType::Integer:
        return QString::number(col.ints[size_t(physical)]);
    case FieldType::Double:
        return QString::number(col.reals[size_t(physical)]);
    case FieldType::Date: {
        const QVariant v = dateFromText(col.textAt(physical));
        if (v.typeId() == QMetaType::QDate)
            return v.toDate().toString(QStringLiteral("dd.MM.yyyy"));
        if (v.typeId() == QMetaType::QDateTime)
            return v.toDateTime().toString(QStringLiteral("dd.MM.yyyy HH:mm"));
        return v.toString();
    }
    case FieldType::Text:
    case FieldType::Memo:
        if (col.lazy)
            return memoValue(physical, fieldIndex).toString();
        return col.textAt(physical).toString();
    }
    return QString();
}

// --- moves ---------------------------------------------------------------------------------------

void Dataset::notifyScrolled()
{
    for (Dataset* detail : m_details)
        detail->masterScrolled();
    emit currentRowChanged();
    if (m_scrollNotifications)
        emit afterScroll();
}

void Dataset::masterScrolled()
{
    if (!isOpen())
        return;
    // Re-select the rows of the master's new current row; filter and sort stay as set.
    const QString sortText = m_sortText;
    m_state = State::Browse;
    close();
    open();
    if (!sortText.isEmpty())
        setSort(sortText);
}

void Dataset::setCurrent(int row, bool notify)
{
    m_current = row;
    if (notify)
        notifyScrolled();
}

bool Dataset::moveTo(int row)
{
    if (!isOpen() || row < 0 || row >= rowCount())
        return false;
    if (!checkBrowseMode())
        return false;
    setCurrent(row, true);
    return true;
}

bool Dataset::first()
{
    return moveTo(0);
}

bool Dataset::last()
{
    return moveTo(rowCount() - 1);
}

bool Dataset::next()
{
    if (m_current + 1 >= rowCount())
        return false;
    return moveTo(m_current + 1);
}

bool Dataset::prior()
{
    if (m_current <= 0)
        return false;
    return moveTo(m_current - 1);
}

int Dataset::findRow(const QString& fieldName, const QVariant& wanted) const
{
    const int index = fieldIndex(fieldName);
    if (index < 0 || !wanted.isValid() || wanted.isNull())
        return -1;
    const Column& col = *m_columns[size_t(index)];
    if (col.isNumeric()) {
        bool ok = false;
        const qint64 target = wanted.toLongLong(&ok);
        if (!ok)
            return -1;
        const bool boolean = col.type == FieldType::Bool;
        for (int row = 0; row < rowCount(); ++row) {
            const int p = physicalRow(row);
            if (col.nulls[size_t(p)])
                continue;
            const qint64 v = col.ints[size_t(p)];
            if (boolean ? ((v != 0) == (target != 0)) : v == target)
                return row;
        }
        return -1;
    }
    for (int row = 0; row < rowCount(); ++row) {
        const QVariant v = storedValue(physicalRow(row), index);
        if (v.isValid() && v == wanted)
            return row;
        if (v.isValid() && v.toString() == wanted.toString())
            return row;
    }
    return -1;
}

bool Dataset::locate(const QString& fieldName, const QVariant& wanted)
{
    const int row = findRow(fieldName, wanted);
    return row >= 0 && moveTo(row);
}

bool Dataset::locate(const QStringList& fields, const QVariantList& values)
{
    if (fields.isEmpty() || fields.size() != values.size())
        return false;
    std::vector<int> indexes;
    for (const QString& f : fields) {
        int index = fieldIndex(f);
        if (index < 0)
            return false;
        indexes.push_back(index);
    }
    for (int row = 0; row < rowCount(); ++row) {
        bool all = true;
        for (size_t i = 0; i < indexes.size() && all; ++i) {
            const QVariant stored = storedValue(physicalRow(row), indexes[i]);
            const QVariant& wanted = values[int(i)];
            if (!wanted.isValid() || wanted.isNull()) {
                all = !stored.isValid();
            } else if (!stored.isValid()) {
                all = false;
            } else if (m_fields[size_t(indexes[i])].type == FieldType::Date) {
                // Exact equality: a stored time part makes a different date.
                const QVariant w = wanted.typeId() == QMetaType::QString ? dateFromText(wanted.toString())
                                                                         : dateFromText(dateToText(wanted));
                all = stored == w;
            } else {
                all = stored == wanted || stored.toString() == wanted.toString();
            }
        }
        if (all)
            return moveTo(row);
    }
    return false;
}

// --- filter and sort -----------------------------------------------------------------------------

void Dataset::resolveFilterFields()
{
    if (!m_filterExpression)
        return;
    for (const FilterExpression::Term* term : m_filterExpression->terms())
        term->fieldIndex = fieldIndex(term->field);
}

bool Dataset::setFilter(const QString& expression, QString* error)
{
    auto parsed = FilterExpression::parse(expression, error);
    if (!parsed)
        return false;
    m_filterText = expression;
    m_filterExpression = std::move(parsed);
    resolveFilterFields();
    if (isOpen() && m_filtered)
        resetView();
    return true;
}

void Dataset::setFiltered(bool filtered)
{
    if (m_filtered == filtered)
        return;
    m_filtered = filtered;
    if (isOpen()) {
        checkBrowseMode();
        resetView();
    }
}

bool Dataset::setSort(const QString& order, QString* error)
{
    std::vector<std::pair<int, bool>> fields;
    const QStringList parts = order.split(QLatin1Char(','), Qt::SkipEmptyParts);
    for (const QString& part : parts) {
        QStringList words = part.trimmed().split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (words.isEmpty())
            continue;
        bool descending = false;
        if (words.size() > 1) {
            const QString dir = words.last().toUpper();
            if (dir == QLatin1String("DESC") || dir == QLatin1String("ASC")) {
                descending = dir == QLatin1String("DESC");
                words.removeLast();
            }
        }
        QString name = words.join(QLatin1Char(' '));
        if (name.startsWith(QLatin1Char('[')) && name.endsWith(QLatin1Char(']')))
            name = name.mid(1, name.size() - 2);
        const int index = fieldIndex(name);
        if (index < 0) {
            if (error)
                *error = QStringLiteral("нет поля %1").arg(name);
            return false;
        }
        fields.emplace_back(index, descending);
    }
    m_sortText = order;
    if (fields != m_sortFields) {
        m_sortFields = std::move(fields);
        m_sortedRows.clear();
    }
    if (isOpen()) {
        emit aboutToReset();
        buildView(true);
        emit didReset();
    }
    return true;
}

void Dataset::setTextMatch(const QString& field, const QString& pattern)
{
    if (field == m_textMatchField && pattern == m_textMatchPattern)
        return;
    m_textMatchField = pattern.isEmpty() ? QString() : field;
    m_textMatchPattern = pattern;
    m_textMatch = pattern.isEmpty() ? nullptr : std::make_unique<LikePattern>(pattern);
    if (isOpen()) {
        checkBrowseMode();
        resetView();
    }
}

void Dataset::resetView()
{
    emit aboutToReset();
    buildView(false);
    m_current = m_view.empty() ? -1 : 0;
    emit didReset();
    notifyScrolled();
}

bool Dataset::rowPasses(int physical) const
{
    if (!m_filterExpression || !m_filterExpression->root())
        return true;
    return nodePasses(m_filterExpression->root(), physical);
}

bool Dataset::nodePasses(const FilterExpression::Node* node, int physical) const
{
    using K = FilterExpression::Node::Kind;
    if (node->kind == K::Or)
        return nodePasses(node->left.get(), physical) || nodePasses(node->right.get(), physical);
    if (node->kind == K::And)
        return nodePasses(node->left.get(), physical) && nodePasses(node->right.get(), physical);
    const FilterExpression::Term& term = node->term;
    const int index = term.fieldIndex;
    if (index < 0)
        return false;
    const Column& col = *m_columns[size_t(index)];
    if (col.isNullAt(physical))
        return false;
    switch (col.type) {
    case FieldType::Bool: {
        bool ok = false;
        const bool wanted = truthOf(term.literal, &ok);
        if (!ok)
            return false;
        const bool stored = col.ints[size_t(physical)] != 0;
        return compareBy(term.op, int(stored), int(wanted));
    }
    case FieldType::Integer: {
        bool ok = false;
        const double wanted = term.literal.toDouble(&ok);
        return ok && compareBy(term.op, double(col.ints[size_t(physical)]), wanted);
    }
    case FieldType::Double: {
        bool ok = false;
        const double wanted = term.literal.toDouble(&ok);
        return ok && compareBy(term.op, col.reals[size_t(physical)], wanted);
    }
    default: {
        const QVariant stored = storedValue(physical, index);
        const int c = QString::compare(stored.toString(), term.literal.toString(), Qt::CaseInsensitive);
        return compareBy(term.op, c, 0);
    }
    }
}

namespace {

// How sorting folds each UTF-16 unit: lower case, and "ё" beside "е" as a Russian reader expects
// rather than after "я"; surrogates stay as they are.
const char16_t* sortFoldTable()
{
    static const std::vector<char16_t> table = [] {
        std::vector<char16_t> t(0x10000);
        for (char32_t c = 0; c < 0x10000; ++c) {
            char16_t f = char16_t(c);
            if (c == U'Ё' || c == U'ё')
                f = u'е';
            else if (!QChar::isSurrogate(c))
                f = char16_t(QChar::toCaseFolded(c));
            t[c] = f;
        }
        return t;
    }();
    return table.data();
}

// Twelve folded characters packed big-end first, so that comparing the three words compares the
// prefixes as text.
void packPrefix(const char16_t* chars, quint32 len, quint64 key[3])
{
    const char16_t* fold = sortFoldTable();
    key[0] = key[1] = key[2] = 0;
    for (quint32 c = 0; c < 12; ++c) {
        const quint64 unit = c < len ? quint64(fold[chars[c]]) : 0;
        key[c / 4] |= unit << (48 - 16 * (c % 4));
    }
}

bool keyLess(const quint64 (&x)[3], const quint64 (&y)[3])
{
    for (int k = 0; k < 3; ++k) {
        if (x[k] != y[k])
            return x[k] < y[k];
    }
    return false;
}

// The texts compared as sorting folds them.
int compareFolded(QStringView a, QStringView b)
{
    const char16_t* fold = sortFoldTable();
    const qsizetype n = std::min(a.size(), b.size());
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t x = fold[a.utf16()[i]];
        const char16_t y = fold[b.utf16()[i]];
        if (x != y)
            return x < y ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

} // namespace

namespace {

struct UniqueText
{
    quint64 key[3]; // folded characters packed, twelve at a time
    int row; // a row holding the text
    quint32 id;
};

/// Sorts distinct texts by their folded characters, then by the characters themselves. Twelve
/// folded characters at a time: the texts whose keys tie are packed again from the next twelve
/// and sorted among themselves, so that comparisons stay on contiguous keys.
void sortUniqueTexts(std::vector<UniqueText>& uniques, const Dataset::Column& col)
{
    const auto lengthOf = [&col](const UniqueText& u) { return col.length[size_t(u.row)]; };
    const auto byKey = [](const UniqueText& x, const UniqueText& y) { return keyLess(x.key, y.key); };
    struct Run
    {
        size_t begin, end;
        quint32 offset; // folded characters before it that all texts of the run share
    };
    std::vector<Run> runs { { 0, uniques.size(), 0 } };
    while (!runs.empty()) {
        const Run run = runs.back();
        runs.pop_back();
        const auto first = uniques.begin() + std::ptrdiff_t(run.begin);
        const auto last = uniques.begin() + std::ptrdiff_t(run.end);
        if (run.offset > 0) {
            for (auto it = first; it != last; ++it) {
                const quint32 len = lengthOf(*it);
                packPrefix(col.chars.data() + col.start[size_t(it->row)] + std::min(len, run.offset),
                           len > run.offset ? len - run.offset : 0, it->key);
            }
        }
        std::sort(first, last, byKey);
        for (auto tieBegin = first; tieBegin != last;) {
            auto tieEnd = tieBegin + 1;
            while (tieEnd != last && !byKey(*tieBegin, *tieEnd))
                ++tieEnd;
            if (tieEnd - tieBegin > 1) {
                // A text that ends within these twelve is a prefix of the longer ones; folded-equal
                // texts of one length are told apart by their letter case.
                const quint32 end = run.offset + 12;
                const auto longer
                    = std::partition(tieBegin, tieEnd, [&](const UniqueText& u) { return lengthOf(u) <= end; });
                std::sort(tieBegin, longer, [&](const UniqueText& x, const UniqueText& y) {
                    if (lengthOf(x) != lengthOf(y))
                        return lengthOf(x) < lengthOf(y);
                    return col.textAt(x.row).compare(col.textAt(y.row), Qt::CaseSensitive) < 0;
                });
                if (tieEnd - longer > 1)
                    runs.push_back({ size_t(longer - uniques.begin()), size_t(tieEnd - uniques.begin()), end });
            }
            tieBegin = tieEnd;
        }
    }
}

} // namespace

namespace {

std::vector<quint32> textRanks(const Dataset::Column& col, int rowCount, const std::atomic<bool>* stop)
{
    // Each distinct text gets its place in the sorted order of the distinct texts (from 1; a Null
    // is 0), so that sorting compares integers. Lists hold many repeated names (VIDEO_TS, CD1 …),
    // so the distinct texts are found first. Two threads share the work by the texts' hashes: each
    // finds and sorts the texts of its half, and the two sorted halves are merged.
    const auto textOf = [&col](int row) {
        const QStringView text = col.textAt(row);
        return std::u16string_view(text.utf16(), size_t(text.size()));
    };
    std::vector<quint64> hashes(size_t(rowCount), 0);
    std::vector<quint32> ids(size_t(rowCount), 0); // the part's id + 1, the part in the top bit
    constexpr quint32 PartBit = 0x80000000u;
    std::vector<UniqueText> uniques[2];
    const auto findUniques = [&](int part) {
        // An open-addressing table of ids beside their texts' hashes: no allocation per distinct
        // text, and a text is compared only with the texts of its hash.
        size_t slotCount = 1024;
        while (slotCount < size_t(rowCount))
            slotCount *= 2;
        std::vector<quint64> table(slotCount, 0); // hash's upper half << 32 | (id + 1)
        std::vector<UniqueText>& mine = uniques[part];
        for (int row = 0; row < rowCount; ++row) {
            if (col.isNullAt(row))
                continue;
            const quint64 hash = hashes[size_t(row)];
            if (int(hash & 1) != part)
                continue;
            const std::u16string_view text = textOf(row);
            const quint64 tag = hash & ~quint64(0xFFFFFFFF);
            size_t slot = (hash >> 1) & (slotCount - 1);
            quint32 id = 0;
            while (table[slot]) {
                if ((table[slot] & ~quint64(0xFFFFFFFF)) == tag
                    && textOf(mine[(table[slot] & 0xFFFFFFFF) - 1].row) == text) {
                    id = quint32(table[slot] & 0xFFFFFFFF);
                    break;
                }
                slot = (slot + 1) & (slotCount - 1);
            }
            if (!id) {
                UniqueText u;
                packPrefix(text.data(), quint32(text.size()), u.key);
                u.row = row;
                u.id = quint32(mine.size());
                mine.push_back(u);
                id = quint32(mine.size());
                table[slot] = tag | id;
            }
            ids[size_t(row)] = id | (part ? PartBit : 0);
        }
        table = {};
        sortUniqueTexts(mine, col);
    };
    const auto hashRows = [&](int from, int to) {
        for (int row = from; row < to; ++row) {
            if (!col.isNullAt(row))
                hashes[size_t(row)] = std::hash<std::u16string_view>()(textOf(row));
        }
    };
    {
        std::thread helper(hashRows, rowCount / 2, rowCount);
        hashRows(0, rowCount / 2);
        helper.join();
    }
    // A ranking in the background is stopped between its steps; it returns no keys then.
    if (stop && *stop)
        return {};
    {
        std::thread helper(findUniques, 1);
        findUniques(0);
        helper.join();
    }
    hashes = {};
    if (stop && *stop)
        return {};

    // The halves hold different texts: merging them by text gives every distinct text its rank.
    const auto textLess = [&](const UniqueText& x, const UniqueText& y) {
        if (keyLess(x.key, y.key))
            return true;
        if (keyLess(y.key, x.key))
            return false;
        const int c = compareFolded(col.textAt(x.row), col.textAt(y.row));
        if (c != 0)
            return c < 0;
        return col.textAt(x.row).compare(col.textAt(y.row), Qt::CaseSensitive) < 0;
    };
    // The keys of a sorted half were packed again where texts tied: the merge packs its own.
    for (auto& half : uniques) {
        for (UniqueText& u : half)
            packPrefix(col.chars.data() + col.start[size_t(u.row)], col.length[size_t(u.row)], u.key);
    }
    std::vector<quint32> rankOf[2]
        = { std::vector<quint32>(uniques[0].size()), std::vector<quint32>(uniques[1].size()) };
    size_t i = 0;
    size_t j = 0;
    quint32 rank = 0;
    while (i < uniques[0].size() || j < uniques[1].size()) {
        const bool takeFirst
            = j >= uniques[1].size() || (i < uniques[0].size() && textLess(uniques[0][i], uniques[1][j]));
        if (takeFirst)
            rankOf[0][uniques[0][i++].id] = ++rank;
        else
            rankOf[1][uniques[1][j++].id] = ++rank;
    }
    std::vector<quint32>& ranks = ids;
    for (quint32& r : ranks) {
        if (r)
            r = rankOf[(r & PartBit) ? 1 : 0][(r & ~PartBit) - 1];
    }
    return std::move(ranks);
}

/// Sorts by the bits of mask, sixteen a pass (the passes mask leaves out are skipped), equal values
/// in their order.
void radixSort(std::vector<quint64>& values, quint64 mask)
{
    std::vector<quint64> buffer(values.size());
    std::vector<size_t> count(0x10000);
    for (int shift = 0; shift < 64; shift += 16) {
        if (((mask >> shift) & 0xFFFF) == 0)
            continue;
        std::fill(count.begin(), count.end(), 0);
        for (const quint64 v : values)
            ++count[(v >> shift) & 0xFFFF];
        size_t sum = 0;
        for (size_t& c : count)
            sum += std::exchange(c, sum);
        for (const quint64 v : values)
            buffer[count[(v >> shift) & 0xFFFF]++] = v;
        values.swap(buffer);
    }
}

/// The place of each row's value in the column's order, from 1 (a Null is 0); equal values share it.
/// Rows deleted meanwhile keep a place, which sorting never reads.
std::vector<quint32> columnRanks(const Dataset::Column& col, int rowCount, const std::atomic<bool>* stop)
{
    if (col.isText())
        return textRanks(col, rowCount, stop);
    std::vector<quint32> ranks(size_t(rowCount), 0);
    if (col.lazy)
        return ranks;
    // Numbers by value (a yes/no by its truth), as keys whose unsigned order is the values' order.
    const auto keyOf = [&col](int row) {
        if (col.isNumeric()) {
            const qint64 v
                = col.type == Dataset::FieldType::Bool ? (col.ints[size_t(row)] != 0) : col.ints[size_t(row)];
            return quint64(v) ^ (quint64(1) << 63);
        }
        quint64 bits;
        const double v = col.reals[size_t(row)];
        std::memcpy(&bits, &v, sizeof bits);
        return (bits & (quint64(1) << 63)) ? ~bits : bits | (quint64(1) << 63);
    };
    bool any = false;
    quint64 first = 0;
    quint64 differing = 0; // the bits in which the keys differ
    for (int row = 0; row < rowCount; ++row) {
        if (col.isNullAt(row))
            continue;
        const quint64 key = keyOf(row);
        if (!any)
            first = key;
        any = true;
        differing |= key ^ first;
    }
    if (!any)
        return ranks;
    // Where the keys differ in their low half only (a catalogue's numbers), each entry is that half
    // beside the row in one word; else a word for the key and one for the row.
    const bool packed = (differing >> 32) == 0;
    std::vector<quint64> entries;
    std::vector<quint64> keys;
    std::vector<int> rows;
    for (int row = 0; row < rowCount; ++row) {
        if (col.isNullAt(row))
            continue;
        const quint64 key = keyOf(row);
        if (packed) {
            entries.push_back((key << 32) | quint32(row));
        } else {
            entries.push_back(quint64(entries.size()));
            keys.push_back(key);
            rows.push_back(row);
        }
    }
    quint32 rank = 0;
    if (packed) {
        radixSort(entries, differing << 32);
        for (size_t i = 0; i < entries.size(); ++i) {
            if (i == 0 || (entries[i] >> 32) != (entries[i - 1] >> 32))
                ++rank;
            ranks[size_t(quint32(entries[i]))] = rank;
        }
        return ranks;
    }
    std::stable_sort(entries.begin(), entries.end(), [&keys](quint64 x, quint64 y) { return keys[x] < keys[y]; });
    for (size_t i = 0; i < entries.size(); ++i) {
        if (i == 0 || keys[entries[i]] != keys[entries[i - 1]])
            ++rank;
        ranks[size_t(rows[entries[i]])] = rank;
    }
    return ranks;
}

} // namespace

const std::vector<quint32>& Dataset::rankKeys(int field)
{
    if (m_rankKeys.size() != m_columns.size())
        m_rankKeys.assign(m_columns.size(), {});
    // Keys being made in the background are waited for rather than made twice.
    if (m_rankKeys[size_t(field)].empty() && m_ranker.joinable()) {
        m_ranker.join();
        takeRanks();
    }
    std::vector<quint32>& ranks = m_rankKeys[size_t(field)];
    if (ranks.empty() && m_physicalRows > 0) {
        ranks = columnRanks(*m_columns[size_t(field)], m_physicalRows);
        if (m_physicalRows >= 100000)
            giveBackFreedMemory();
    }
    return ranks;
}

void Dataset::rankInBackground()
{
    stopRanking();
    std::vector<std::pair<int, std::shared_ptr<const Column>>> jobs;
    for (int i = 0; i < fieldCount(); ++i) {
        const bool ranked = size_t(i) < m_rankKeys.size() && !m_rankKeys[size_t(i)].empty();
        if (m_fields[size_t(i)].display.visible && !m_columns[size_t(i)]->lazy && !ranked)
            jobs.emplace_back(i, m_columns[size_t(i)]);
    }
    if (jobs.empty() || m_physicalRows == 0)
        return;
    const int rows = m_physicalRows;
    m_rankerGeneration = m_rankGeneration;
    m_stopRanking = false;
    m_rankedInBackground.clear();
    const quint64 ranking = ++m_rankings;
    m_ranker = std::thread([this, jobs, rows, ranking] {
        // The columns are shared: a re-open meanwhile replaces the dataset's, not these. The keys
        // are read by the dataset's thread only after joining this one.
        for (const auto& job : jobs) {
            std::vector<quint32> ranks = columnRanks(*job.second, rows, &m_stopRanking);
            if (m_stopRanking)
                return;
            m_rankedInBackground.emplace_back(job.first, std::move(ranks));
        }
        QMetaObject::invokeMethod(
            this,
            [this, ranking] {
                // A ranking stopped and replaced meanwhile is not this one.
                if (ranking == m_rankings && m_ranker.joinable()) {
                    m_ranker.join();
                    takeRanks();
                }
            },
            Qt::QueuedConnection);
    });
}

void Dataset::giveBackFreedMemory()
{
#if defined(__GLIBC__)
    // Reading and ranking a big list frees tens of megabytes in the threads' own heaps, which the
    // allocator would otherwise keep.
    malloc_trim(0);
#endif
}

void Dataset::takeRanks()
{
    // Keys made from rows that changed since are dropped.
    if (m_rankerGeneration == m_rankGeneration) {
        if (m_rankKeys.size() != m_columns.size())
            m_rankKeys.assign(m_columns.size(), {});
        for (auto& [field, keys] : m_rankedInBackground) {
            if (m_rankKeys[size_t(field)].empty())
                m_rankKeys[size_t(field)] = std::move(keys);
        }
    }
    m_rankedInBackground.clear();
    giveBackFreedMemory();
}

void Dataset::stopRanking()
{
    if (!m_ranker.joinable())
        return;
    m_stopRanking = true;
    m_ranker.join();
    m_rankedInBackground.clear();
}

const std::vector<int>& Dataset::sortedRows()
{
    if (!m_sortedRows.empty() || m_physicalRows == 0)
        return m_sortedRows;
    // Rows of equal keys keep their order in the result, descending fields included.
    const size_t fields = m_sortFields.size();
    std::vector<const std::vector<quint32>*> ranks(fields);
    for (size_t k = 0; k < fields; ++k)
        ranks[k] = &rankKeys(m_sortFields[k].first);
    std::vector<int>& sorted = m_sortedRows;
    if (fields == 1) {
        // Ranks are dense: a counting sort, linear in the rows.
        const std::vector<quint32>& rank = *ranks[0];
        const bool descending = m_sortFields[0].second;
        const quint32 top = rank.empty() ? 0 : *std::max_element(rank.begin(), rank.end());
        std::vector<quint32> first(size_t(top) + 2, 0);
        for (int row = 0; row < m_physicalRows; ++row) {
            if (!m_deleted[size_t(row)])
                ++first[descending ? top - rank[size_t(row)] + 1 : rank[size_t(row)] + 1];
        }
        for (size_t i = 1; i < first.size(); ++i)
            first[i] += first[i - 1];
        sorted.resize(first.back());
        for (int row = 0; row < m_physicalRows; ++row) {
            if (!m_deleted[size_t(row)])
                sorted[first[descending ? top - rank[size_t(row)] : rank[size_t(row)]]++] = row;
        }
        return sorted;
    }
    for (int row = 0; row < m_physicalRows; ++row) {
        if (!m_deleted[size_t(row)])
            sorted.push_back(row);
    }
    std::stable_sort(sorted.begin(), sorted.end(), [&](int a, int b) {
        for (size_t k = 0; k < fields; ++k) {
            const quint32 ka = (*ranks[k])[size_t(a)];
            const quint32 kb = (*ranks[k])[size_t(b)];
            if (ka != kb)
                return m_sortFields[k].second ? ka > kb : ka < kb;
        }
        return false;
    });
    return sorted;
}

void Dataset::forgetSortKeys()
{
    ++m_rankGeneration;
    m_sortedRows.clear();
    m_sortedRows.shrink_to_fit();
    m_rankKeys.clear();
}

void Dataset::buildView(bool keepCurrentRecord)
{
    const int currentPhysical = (keepCurrentRecord && m_current >= 0) ? physicalRow(m_current) : -1;
    m_view.clear();
    const bool filtering = m_filtered && m_filterExpression && m_filterExpression->root();
    const int matchField = m_textMatch ? fieldIndex(m_textMatchField) : -1;
    const Column* matchColumn = matchField >= 0 ? m_columns[size_t(matchField)].get() : nullptr;
    std::vector<uint8_t> passed;
    if (m_textMatch || filtering) {
        passed.assign(static_cast<size_t>(m_physicalRows), 1);
        if (m_textMatch && matchColumn && matchColumn->isText()) {
            // The rows are tested in stored order, which reads the texts front to back; a long list
            // is shared between two threads. The matcher and the column are only read.
            const auto match = [&](int from, int to) {
                for (int p = from; p < to; ++p) {
                    passed[size_t(p)] = !matchColumn->isNullAt(p) && m_textMatch->matches(matchColumn->textAt(p));
                }
            };
            constexpr int Parallel = 100000;
            if (m_physicalRows >= Parallel) {
                std::thread helper(match, m_physicalRows / 2, m_physicalRows);
                match(0, m_physicalRows / 2);
                helper.join();
            } else {
                match(0, m_physicalRows);
            }
        } else if (m_textMatch) {
            // A field the rows lack matches nothing, as an unknown column fails the query.
            for (int p = 0; p < m_physicalRows; ++p) {
                passed[size_t(p)] = matchColumn && !matchColumn->isNullAt(p)
                    && m_textMatch->matches(storedValue(p, matchField).toString());
            }
        }
        if (filtering) {
            for (int p = 0; p < m_physicalRows; ++p) {
                if (passed[size_t(p)] && !m_deleted[size_t(p)])
                    passed[size_t(p)] = rowPasses(p);
            }
        }
    }
    const auto passes = [&](int p) { return !m_deleted[size_t(p)] && (passed.empty() || passed[size_t(p)]); };
    m_view.reserve(size_t(m_physicalRows));
    if (!m_sortFields.empty()) {
        for (const int p : sortedRows()) {
            if (passes(p))
                m_view.push_back(p);
        }
    } else {
        for (int p = 0; p < m_physicalRows; ++p) {
            if (passes(p))
                m_view.push_back(p);
        }
    }
    // A view much smaller than the rows gives the room back.
    if (m_view.capacity() > 2 * m_view.size() + 4096)
        m_view.shrink_to_fit();
    if (keepCurrentRecord) {
        m_current = -1;
        if (currentPhysical >= 0) {
            auto it = std::find(m_view.begin(), m_view.end(), currentPhysical);
            if (it != m_view.end())
                m_current = int(it - m_view.begin());
        }
        if (m_current < 0 && !m_view.empty())
            m_current = 0;
    }
}

// --- editing -------------------------------------------------------------------------------------

void Dataset::setState(State state)
{
    if (m_state == state)
        return;
    m_state = state;
    emit stateChanged();
}

bool Dataset::insertWrittenInto() const
{
    // The master link that append() sets does not count.
    const int link = m_master ? fieldIndex(m_detailField) : -1;
    for (size_t i = 0; i < m_modified.size(); ++i) {
        if (m_modified[i] && int(i) != link)
            return true;
    }
    return false;
}

bool Dataset::checkBrowseMode(QString* error)
{
    // A new row nobody has written into is dropped, not stored as an empty record.
    if (m_state == State::Insert && !insertWrittenInto()) {
        cancel();
        return true;
    }
    if (m_state == State::Edit || m_state == State::Insert)
        return post(error);
    return true;
}

bool Dataset::edit(QString* error)
{
    if (m_state == State::Edit || m_state == State::Insert)
        return true;
    if (!isOpen() || isReadOnly() || m_current < 0) {
        if (error)
            *error = QStringLiteral("набор данных «%1» нельзя изменить").arg(objectName());
        return false;
    }
    m_buffer = QVector<QVariant>(fieldCount());
    m_modified.assign(size_t(fieldCount()), 0);
    setState(State::Edit);
    return true;
}

bool Dataset::append(QString* error)
{
    if (!isOpen() || isReadOnly()) {
        if (error)
            *error = QStringLiteral("набор данных «%1» нельзя изменить").arg(objectName());
        return false;
    }
    if (!checkBrowseMode(error))
        return false;
    m_buffer = QVector<QVariant>(fieldCount());
    m_modified.assign(size_t(fieldCount()), 0);
    for (int i = 0; i < fieldCount(); ++i) {
        if (m_fields[size_t(i)].type == FieldType::Bool)
            m_buffer[i] = false;
    }
    setState(State::Insert);
    // A new detail row belongs to the master's current row.
    if (m_master && m_master->isOpen() && !m_master->isEmpty())
        setValue(m_detailField, m_master->value(m_masterField));
    return true;
}

QVariant Dataset::normalizedForField(const Field& f, const QVariant& value) const
{
    if (!value.isValid() || value.isNull())
        return QVariant();
    switch (f.type) {
    case FieldType::Integer:
        return QVariant(value.toLongLong());
    case FieldType::Bool:
        return QVariant(value.toBool());
    case FieldType::Double:
        return QVariant(value.toDouble());
    case FieldType::Date:
        if (value.typeId() == QMetaType::QDate || value.typeId() == QMetaType::QDateTime)
            return value;
        return dateFromText(value.toString());
    case FieldType::Text: {
        QString text = value.toString();
        if (f.size > 0 && text.size() > f.size)
            text.truncate(f.size);
        return text;
    }
    case FieldType::Memo:
        return value.toString();
    }
    return value;
}

bool Dataset::setValue(const QString& fieldName, const QVariant& value)
{
    if (m_state != State::Edit && m_state != State::Insert)
        return false;
    const int index = fieldIndex(fieldName);
    if (index < 0 || m_fields[size_t(index)].readOnly)
        return false;
    m_buffer[index] = normalizedForField(m_fields[size_t(index)], value);
    m_modified[size_t(index)] = 1;
    return true;
}

void Dataset::cancel()
{
    if (m_state != State::Edit && m_state != State::Insert)
        return;
    m_buffer.clear();
    m_modified.clear();
    setState(State::Browse);
}

int Dataset::appendPhysicalRow()
{
    forgetSortKeys();
    for (auto& column : m_columns)
        std::const_pointer_cast<Column>(column)->appendNull();
    m_deleted.push_back(0);
    return m_physicalRows++;
}

void Dataset::storeValue(int physical, int index, const QVariant& value)
{
    // Only a dataset that is edited writes its columns, and it shares them with no ranking.
    Column& col = *std::const_pointer_cast<Column>(m_columns[size_t(index)]);
    if (col.lazy)
        return;
    forgetSortKeys();
    const bool null = !value.isValid() || value.isNull();
    if (col.isText()) {
        if (null) {
            col.length[size_t(physical)] = NullLength;
        } else {
            const QString text = col.type == FieldType::Date ? dateToText(value) : value.toString();
            col.setText(physical, text);
        }
    } else if (col.isNumeric()) {
        col.nulls[size_t(physical)] = null ? 1 : 0;
        col.ints.set(size_t(physical), null ? 0 : value.toLongLong());
    } else {
        col.nulls[size_t(physical)] = null ? 1 : 0;
        col.reals[size_t(physical)] = null ? 0 : value.toDouble();
    }
}

bool Dataset::post(QString* error)
{
    if (m_state != State::Edit && m_state != State::Insert)
        return true;
    auto fail = [&](const QString& message) {
        m_lastError = message;
        if (error)
            *error = message;
        return false;
    };
    QStringList columns;
    QVariantList values;
    for (int i = 0; i < fieldCount(); ++i) {
        const Field& f = m_fields[size_t(i)];
        if (!m_modified[size_t(i)] || f.readOnly)
            continue;
        columns << quoted(f.originColumn.isEmpty() ? f.name : f.originColumn);
        QVariant v = m_buffer[i];
        if (f.type == FieldType::Date && v.isValid())
            v = dateToText(v);
        if (f.type == FieldType::Bool && v.isValid())
            v = v.toBool() ? 1 : 0;
        values << v;
    }

    if (m_state == State::Edit) {
        const int keyIndex = fieldIndex(QStringLiteral("Key"));
        if (keyIndex < 0)
            return fail(QStringLiteral("нет ключевого поля"));
        const int physical = physicalRow(m_current);
        if (!columns.isEmpty()) {
            QStringList assignments;
            for (const QString& c : columns)
                assignments << c + QStringLiteral(" = ?");
            Statement st(*m_db,
                         QStringLiteral("UPDATE %1 SET %2 WHERE \"Key\" = ?")
                             .arg(quoted(m_table), assignments.join(QStringLiteral(", "))));
            int n = 1;
            for (const QVariant& v : values)
                st.bind(n++, v);
            st.bind(n, storedValue(physical, keyIndex));
            if (!st.exec())
                return fail(st.error());
            for (int i = 0; i < fieldCount(); ++i) {
                if (m_modified[size_t(i)])
                    storeValue(physical, i, m_buffer[i]);
            }
        }
        m_memoCacheRow = -1;
        m_buffer.clear();
        m_modified.clear();
        setState(State::Browse);
        emit rowChanged(m_current);
        return true;
    }

    // Insert: write, then read the stored row back so defaults and the new key are what the file holds.
    QString sql;
    if (columns.isEmpty()) {
        sql = QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(quoted(m_table));
    } else {
        QStringList marks;
        for (int i = 0; i < columns.size(); ++i)
            marks << QStringLiteral("?");
        sql = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                  .arg(quoted(m_table), columns.join(QStringLiteral(", ")), marks.join(QStringLiteral(", ")));
    }
    Statement insert(*m_db, sql);
    int n = 1;
    for (const QVariant& v : values)
        insert.bind(n++, v);
    if (!insert.exec())
        return fail(insert.error());
    const qint64 key = m_db->lastInsertRowId();

    Statement reread(*m_db, QStringLiteral("SELECT * FROM %1 WHERE \"Key\" = ?").arg(quoted(m_table)));
    reread.bind(1, key);
    const int physical = appendPhysicalRow();
    if (reread.step()) {
        for (int c = 0; c < reread.columnCount() && c < fieldCount(); ++c) {
            const int index = fieldIndex(reread.columnName(c));
            if (index >= 0)
                storeValue(physical, index, reread.value(c));
        }
    }
    m_memoCacheRow = -1;
    m_buffer.clear();
    m_modified.clear();
    const int row = rowCount();
    emit rowAboutToBeInserted(row);
    m_view.push_back(physical);
    emit rowInserted(row);
    m_state = State::Browse;
    emit stateChanged();
    setCurrent(row, true);
    return true;
}

bool Dataset::remove(QString* error)
{
    if (m_state == State::Insert) {
        cancel();
        return true;
    }
    cancel();
    if (!isOpen() || isReadOnly() || m_current < 0) {
        if (error)
            *error = QStringLiteral("нет записи для удаления");
        return false;
    }
    const int keyIndex = fieldIndex(QStringLiteral("Key"));
    const int physical = physicalRow(m_current);
    Statement st(*m_db, QStringLiteral("DELETE FROM %1 WHERE \"Key\" = ?").arg(quoted(m_table)));
    st.bind(1, storedValue(physical, keyIndex));
    if (!st.exec()) {
        m_lastError = st.error();
        if (error)
            *error = st.error();
        return false;
    }
    const int row = m_current;
    emit rowAboutToBeRemoved(row);
    m_deleted[size_t(physical)] = 1;
    m_view.erase(m_view.begin() + row);
    m_memoCacheRow = -1;
    emit rowRemoved(row);
    setCurrent(m_view.empty() ? -1 : std::min(row, rowCount() - 1), true);
    return true;
}
