/*
 * Presents a Dataset as a flat Qt table without copying rows: each model row is the dataset row of
 * the same number, and each model column maps through m_columns to the index of a visible field.
 * The columns are rebuilt once at construction and again inside every dataset reset. The dataset's
 * paired about-to and done signals become Qt's begin and end calls, so views see every insert,
 * remove and reset properly bracketed. Titles set per column take the place of the field labels in
 * the header.
 */
#include "DatasetModel.h"

#include "Dataset.h"

DatasetModel::DatasetModel(Dataset* dataset, QObject* parent)
    : QAbstractTableModel(parent)
    , m_dataset(dataset)
{
    connect(dataset, &Dataset::aboutToReset, this, [this] { beginResetModel(); });
    // rebuildColumns runs between beginResetModel and endResetModel, so views read the new
    // columnCount only once the reset is complete.
    connect(dataset, &Dataset::didReset, this, [this] {
        rebuildColumns();
        endResetModel();
    });
    // Parent {} is the invisible root, since the table has no children.
    connect(dataset, &Dataset::rowAboutToBeInserted, this, [this](int row) { beginInsertRows({}, row, row); });
    connect(dataset, &Dataset::rowInserted, this, [this](int) { endInsertRows(); });
    connect(dataset, &Dataset::rowAboutToBeRemoved, this, [this](int row) { beginRemoveRows({}, row, row); });
    connect(dataset, &Dataset::rowRemoved, this, [this](int) { endRemoveRows(); });
    connect(dataset, &Dataset::rowChanged, this, [this](int row) {
        // With no visible columns, the last column index would be -1, so no change is signalled.
        if (row >= 0 && !m_columns.empty())
            emit dataChanged(index(row, 0), index(row, int(m_columns.size()) - 1));
    });
    rebuildColumns();
}

// Example: with four fields where field 1 is hidden, m_columns becomes {0, 2, 3}, so model column
// 1 shows field 2.
void DatasetModel::rebuildColumns()
{
    m_columns.clear();
    if (!m_dataset)
        return;
    for (int i = 0; i < m_dataset->fieldCount(); ++i) {
        if (m_dataset->field(i).display.visible)
            m_columns.push_back(i);
    }
}

int DatasetModel::fieldOfColumn(int column) const
{
    if (column < 0 || column >= int(m_columns.size()))
        return -1;
    return m_columns[size_t(column)];
}

// A hidden field is absent from m_columns, so it also yields -1.
int DatasetModel::columnOfField(const QString& name) const
{
    if (!m_dataset)
        return -1;
    const int field = m_dataset->fieldIndex(name);
    for (size_t c = 0; c < m_columns.size(); ++c) {
        if (m_columns[c] == field)
            return int(c);
    }
    return -1;
}

void DatasetModel::setColumnTitle(int column, const QString& title)
{
    // value() gives an empty string for a column with no title, so storing an empty title there
    // returns early and emits nothing.
    if (m_titles.value(column) == title)
        return;
    // Titles are keyed by column position, not by field, so a title stays with its position.
    m_titles.insert(column, title);
    emit headerDataChanged(Qt::Horizontal, column, column);
}

int DatasetModel::rowCount(const QModelIndex& parent) const
{
    if (parent.isValid() || !m_dataset)
        return 0;
    return m_dataset->rowCount();
}

int DatasetModel::columnCount(const QModelIndex& parent) const
{
    if (parent.isValid())
        return 0;
    return int(m_columns.size());
}

QVariant DatasetModel::data(const QModelIndex& index, int role) const
{
    if (!m_dataset || !index.isValid())
        return QVariant();
    const int field = fieldOfColumn(index.column());
    if (field < 0)
        return QVariant();
    switch (role) {
    case Qt::DisplayRole:
        return m_dataset->displayText(index.row(), field);
    // Unlike DisplayRole, this gives the stored value rather than the dataset's formatted text.
    case RawValueRole:
        return m_dataset->value(index.row(), field);
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(m_dataset->field(field).display.alignment);
    default:
        return QVariant();
    }
}

QVariant DatasetModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Vertical headers and a detached dataset fall back to the base class.
    if (orientation != Qt::Horizontal || !m_dataset)
        return QAbstractTableModel::headerData(section, orientation, role);
    const int field = fieldOfColumn(section);
    if (field < 0)
        return QVariant();
    if (role == Qt::DisplayRole) {
        auto it = m_titles.constFind(section);
        // A title set through setColumnTitle takes the place of the field's label.
        return it != m_titles.constEnd() ? *it : m_dataset->field(field).display.label;
    }
    if (role == FieldNameRole)
        return m_dataset->field(field).name;
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(Qt::Alignment(Qt::AlignCenter));
    return QVariant();
}
