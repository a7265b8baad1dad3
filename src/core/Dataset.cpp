#include "Dataset.h"

#include "CatalogueSchema.h"
#include "Database.h"
#include "FilterExpression.h"

#include <QDateTime>
#include <QHash>

#include <algorithm>
#include <cstring>
#include <string_view>
#include <unordered_map>
#include <limits>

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
// Folded copy of a text column's arena, with the same offsets: lower case, and "ё" beside "е" as a
// Russian reader expects rather than after "я".
std::vector<char16_t> foldedSortKeys(const Dataset::Column& col);
} // namespace

struct Dataset::Column
{
    FieldType type;
    bool lazy = false; // memo read on demand
    std::vector<qint64> ints;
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

namespace {
std::vector<char16_t> foldedSortKeys(const Dataset::Column& col)
{
    std::vector<char16_t> keys(col.chars.size());
    for (size_t i = 0; i < col.chars.size(); ++i) {
        char16_t c = col.chars[i];
        // Latin and Russian letters fold inline; the rest asks Unicode.
        if (c < 0x80) {
            if (c >= u'A' && c <= u'Z')
                c = char16_t(c + 0x20);
        } else if (c >= 0x410 && c <= 0x42F) {
            c = char16_t(c + 0x20);
        } else if (c == u'Ё' || c == u'ё') {
            c = u'е';
        } else if (!QChar::isSurrogate(c) && !(c >= 0x430 && c <= 0x44F)) {
            c = QChar::toCaseFolded(c);
        }
        keys[i] = c;
    }
    return keys;
}
} // namespace

Dataset::Dataset(Database* db, const QString& name, QObject* parent)
    : QObject(parent)
    , m_db(db)
{
    setObjectName(name);
}

Dataset::~Dataset()
{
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

bool Dataset::open(QString* error)
{
    if (isOpen())
        return true;
    auto fail = [&](const QString& message) {
        m_lastError = message;
        if (error)
            *error = message;
        return false;
    };
    if (!m_db || !m_db->isOpen())
        return fail(QStringLiteral("нет соединения с базой данных"));

    Statement st(*m_db, selectSql());
    if (!st.isValid())
        return fail(st.error());
    if (m_master) {
        QVariant masterValue;
        if (m_master->isOpen() && !m_master->isEmpty())
            masterValue = m_master->value(m_masterField);
        st.bind(QStringLiteral(":MasterValue"), masterValue);
    }
    for (int i = 1; i <= st.parameterCount(); ++i) {
        const QString name = st.parameterName(i);
        if (name == QLatin1String(":MasterValue"))
            continue;
        // Named parameters (":FindText") by name, positional ones ("?") by their number.
        st.bind(i, parameter(name.isEmpty() ? QString::number(i) : name.mid(1)));
    }

    emit aboutToReset();
    m_fields.clear();
    m_columns.clear();
    m_deleted.clear();
    m_view.clear();
    m_physicalRows = 0;
    m_current = -1;
    m_sortText.clear();
    m_sortFields.clear();
    m_memoCacheRow = -1;

    const bool hasRow = st.step();
    if (!hasRow && !st.error().isEmpty()) {
        emit didReset();
        return fail(st.error());
    }

    // Fields: a name that the result repeats is qualified with its table, as the join's duplicates are.
    const int columnCount = st.columnCount();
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
        auto it = m_displays.constFind(f.name.toLower());
        if (it != m_displays.constEnd()) {
            f.display = *it;
        } else {
            f.display.label = f.name;
            f.display.visible = m_displays.isEmpty();
        }
        m_fields.push_back(f);
    }
    for (int c = 0; c < columnCount; ++c) {
        auto column = std::make_unique<Column>();
        column->type = m_fields[size_t(c)].type;
        column->lazy = column->type == FieldType::Memo && keyFieldFor(m_fields[size_t(c)].originTable) >= 0;
        m_columns.push_back(std::move(column));
    }

    if (hasRow) {
        do {
            const int row = m_physicalRows++;
            for (int c = 0; c < columnCount; ++c) {
                Column& col = *m_columns[size_t(c)];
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
        } while (st.step());
        if (!st.error().isEmpty()) {
            m_fields.clear();
            m_columns.clear();
            m_physicalRows = 0;
            emit didReset();
            return fail(st.error());
        }
    }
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
    return true;
}

void Dataset::close()
{
    if (!isOpen())
        return;
    emit aboutToReset();
    m_fields.clear();
    m_columns.clear();
    m_deleted.clear();
    m_view.clear();
    m_physicalRows = 0;
    m_current = -1;
    m_buffer.clear();
    m_sortText.clear();
    m_sortFields.clear();
    m_memoCacheRow = -1;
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

int Dataset::keyFieldFor(const QString& table) const
{
    if (table.isEmpty())
        return -1;
    for (size_t i = 0; i < m_fields.size(); ++i) {
        const Field& f = m_fields[i];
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
    const int keyField = keyFieldFor(f.originTable);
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
    if (isOpen() && m_filtered) {
        emit aboutToReset();
        buildView(false);
        m_current = m_view.empty() ? -1 : 0;
        emit didReset();
        notifyScrolled();
    }
    return true;
}

void Dataset::setFiltered(bool filtered)
{
    if (m_filtered == filtered)
        return;
    m_filtered = filtered;
    if (isOpen()) {
        checkBrowseMode();
        emit aboutToReset();
        buildView(false);
        m_current = m_view.empty() ? -1 : 0;
        emit didReset();
        notifyScrolled();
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
    m_sortFields = std::move(fields);
    if (isOpen()) {
        emit aboutToReset();
        buildView(true);
        emit didReset();
    }
    return true;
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

// Twelve folded characters packed big-end first, so that comparing the three words compares the
// prefixes as text.
void packPrefix(const char16_t* chars, quint32 len, quint64 key[3])
{
    key[0] = key[1] = key[2] = 0;
    for (quint32 c = 0; c < 12; ++c) {
        const quint64 unit = c < len ? quint64(chars[c]) : 0;
        key[c / 4] |= unit << (48 - 16 * (c % 4));
    }
}

} // namespace

std::vector<quint32> Dataset::textRanks(const Column& col) const
{
    // Each distinct text gets its place in the sorted order of the distinct texts, so that the
    // sort itself compares integers. Lists hold many repeated names (VIDEO_TS, CD1 …), and the
    // distinct ones are ordered mostly by a prefix held contiguously, away from the text arena.
    const std::vector<char16_t> folded = foldedSortKeys(col);
    struct Unique
    {
        quint64 key[3];
        int row;
        quint32 id;
    };
    std::vector<Unique> uniques;
    std::vector<quint32> idOfRow(size_t(m_physicalRows), 0);
    std::unordered_map<std::u16string_view, quint32> ids;
    ids.reserve(m_view.size());
    for (const int row : m_view) {
        if (col.isNullAt(row))
            continue;
        const quint32 len = col.length[size_t(row)];
        const std::u16string_view text(col.chars.data() + col.start[size_t(row)], len);
        const auto [it, inserted] = ids.try_emplace(text, quint32(uniques.size()));
        if (inserted) {
            Unique u;
            packPrefix(folded.data() + col.start[size_t(row)], len, u.key);
            u.row = row;
            u.id = it->second;
            uniques.push_back(u);
        }
        idOfRow[size_t(row)] = it->second;
    }
    std::sort(uniques.begin(), uniques.end(), [&](const Unique& a, const Unique& b) {
        for (int k = 0; k < 3; ++k) {
            if (a.key[k] != b.key[k])
                return a.key[k] < b.key[k];
        }
        const std::u16string_view x(folded.data() + col.start[size_t(a.row)], col.length[size_t(a.row)]);
        const std::u16string_view y(folded.data() + col.start[size_t(b.row)], col.length[size_t(b.row)]);
        const int c = x.compare(y);
        if (c != 0)
            return c < 0;
        return col.textAt(a.row).compare(col.textAt(b.row), Qt::CaseSensitive) < 0;
    });
    std::vector<quint32> rankOfId(uniques.size());
    for (size_t i = 0; i < uniques.size(); ++i)
        rankOfId[uniques[i].id] = quint32(i);
    std::vector<quint32> ranks(size_t(m_physicalRows), 0);
    for (const int row : m_view)
        ranks[size_t(row)] = col.isNullAt(row) ? 0 : rankOfId[idOfRow[size_t(row)]];
    return ranks;
}

void Dataset::sortView()
{
    // Every sort field becomes one 64-bit key per row (text by its rank, numbers by value), and the
    // sort compares those contiguous keys only.
    const size_t fields = m_sortFields.size();
    std::vector<std::vector<quint64>> keys(fields);
    std::vector<std::vector<uint8_t>> present(fields);
    for (size_t k = 0; k < fields; ++k) {
        const Column& col = *m_columns[size_t(m_sortFields[k].first)];
        std::vector<quint64>& key = keys[k];
        key.assign(size_t(m_physicalRows), 0);
        present[k].assign(size_t(m_physicalRows), 0);
        std::vector<quint32> ranks;
        if (col.isText())
            ranks = textRanks(col);
        for (const int row : m_view) {
            if (col.isNullAt(row))
                continue;
            present[k][size_t(row)] = 1;
            if (col.isText()) {
                key[size_t(row)] = ranks[size_t(row)];
            } else if (col.isNumeric()) {
                const qint64 v = col.type == FieldType::Bool ? (col.ints[size_t(row)] != 0) : col.ints[size_t(row)];
                key[size_t(row)] = quint64(v) ^ (quint64(1) << 63);
            } else if (col.type == FieldType::Double) {
                quint64 bits;
                const double v = col.reals[size_t(row)];
                std::memcpy(&bits, &v, sizeof bits);
                key[size_t(row)] = (bits & (quint64(1) << 63)) ? ~bits : bits | (quint64(1) << 63);
            }
        }
    }
    struct Entry
    {
        quint64 key;
        int position;
        int row;
        bool present;
    };
    std::vector<Entry> entries(m_view.size());
    const bool firstDescending = m_sortFields.front().second;
    for (size_t i = 0; i < m_view.size(); ++i) {
        const int row = m_view[i];
        entries[i] = { keys[0][size_t(row)], int(i), row, present[0][size_t(row)] != 0 };
    }
    auto less = [&](const Entry& a, const Entry& b) {
        // Null sorts first; descending reverses the whole order of a field, nulls included.
        if (a.present != b.present)
            return firstDescending ? a.present : b.present;
        if (a.key != b.key)
            return firstDescending ? a.key > b.key : a.key < b.key;
        for (size_t k = 1; k < fields; ++k) {
            const bool descending = m_sortFields[k].second;
            const bool pa = present[k][size_t(a.row)] != 0;
            const bool pb = present[k][size_t(b.row)] != 0;
            if (pa != pb)
                return descending ? pa : pb;
            const quint64 ka = keys[k][size_t(a.row)];
            const quint64 kb = keys[k][size_t(b.row)];
            if (ka != kb)
                return descending ? ka > kb : ka < kb;
        }
        return a.position < b.position; // stable
    };
    std::sort(entries.begin(), entries.end(), less);
    for (size_t i = 0; i < entries.size(); ++i)
        m_view[i] = entries[i].row;
}

void Dataset::buildView(bool keepCurrentRecord)
{
    const int currentPhysical = (keepCurrentRecord && m_current >= 0) ? physicalRow(m_current) : -1;
    m_view.clear();
    m_view.reserve(size_t(m_physicalRows));
    const bool filtering = m_filtered && m_filterExpression && m_filterExpression->root();
    for (int p = 0; p < m_physicalRows; ++p) {
        if (m_deleted[size_t(p)])
            continue;
        if (filtering && !rowPasses(p))
            continue;
        m_view.push_back(p);
    }
    if (!m_sortFields.empty())
        sortView();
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
    for (auto& column : m_columns)
        column->appendNull();
    m_deleted.push_back(0);
    return m_physicalRows++;
}

void Dataset::storeValue(int physical, int index, const QVariant& value)
{
    Column& col = *m_columns[size_t(index)];
    if (col.lazy)
        return;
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
        col.ints[size_t(physical)] = null ? 0 : value.toLongLong();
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
