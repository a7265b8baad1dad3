#include "DataGrid.h"

#include "Dataset.h"
#include "DatasetModel.h"

#include <QHeaderView>
#include <QMouseEvent>
#include <QPainter>
#include <QStyledItemDelegate>

namespace {

// Shows a yes/no field as one of two pictures instead of "Да"/"Нет".
class YesNoIconDelegate : public QStyledItemDelegate
{
public:
    YesNoIconDelegate(const QIcon& yes, const QIcon& no, QObject* parent)
        : QStyledItemDelegate(parent)
        , m_yes(yes)
        , m_no(no)
    {
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QStyleOptionViewItem plain = option;
        initStyleOption(&plain, index);
        plain.text.clear();
        option.widget->style()->drawControl(QStyle::CE_ItemViewItem, &plain, painter, option.widget);
        const QVariant value = index.data(DatasetModel::RawValueRole);
        if (!value.isValid())
            return;
        const int side = qMin(16, option.rect.height() - 2);
        QRect target(0, 0, side, side);
        target.moveCenter(option.rect.center());
        (value.toBool() ? m_yes : m_no).paint(painter, target);
    }

private:
    QIcon m_yes;
    QIcon m_no;
};

} // namespace

DataGrid::DataGrid(const QString& name, QWidget* parent)
    : QTableView(parent)
{
    setObjectName(name);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setAlternatingRowColors(true);
    setWordWrap(false);
    setTabKeyNavigation(false);
    verticalHeader()->hide();
    // Fixed row heights keep a million-row list as cheap to scroll as a short one.
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setSectionsClickable(false);
    horizontalHeader()->setSortIndicatorShown(false);
    horizontalHeader()->setStretchLastSection(false);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    connect(horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int column) {
        if (m_titleButtons)
            emit titleClicked(column);
    });
}

void DataGrid::setDataset(Dataset* dataset)
{
    m_dataset = dataset;
    m_model = new DatasetModel(dataset, this);
    setModel(m_model);
    connect(dataset, &Dataset::currentRowChanged, this, &DataGrid::followDataset);
    connect(dataset, &Dataset::didReset, this, [this] {
        fitColumns();
        followDataset();
    });
    connect(dataset, &Dataset::rowRemoved, this, &DataGrid::followDataset);
    connect(dataset, &Dataset::rowInserted, this, &DataGrid::followDataset);
    fitColumns();
}

void DataGrid::followDataset()
{
    if (!m_dataset || m_syncing)
        return;
    const int row = m_dataset->currentRow();
    const QModelIndex current = currentIndex();
    if (row < 0) {
        m_syncing = true;
        selectionModel()->clearCurrentIndex();
        m_syncing = false;
        return;
    }
    if (current.isValid() && current.row() == row)
        return;
    m_syncing = true;
    const int column = current.isValid() ? current.column() : 0;
    const QModelIndex target = m_model->index(row, qMax(0, column));
    selectionModel()->setCurrentIndex(target, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    scrollTo(target);
    m_syncing = false;
}

void DataGrid::currentChanged(const QModelIndex& current, const QModelIndex& previous)
{
    QTableView::currentChanged(current, previous);
    if (m_syncing || !m_dataset || !current.isValid())
        return;
    if (current.row() != m_dataset->currentRow()) {
        m_syncing = true;
        m_dataset->moveTo(current.row());
        m_syncing = false;
        // The move may have been refused (a pending edit that failed to post).
        if (m_dataset->currentRow() != current.row())
            followDataset();
    }
}

void DataGrid::setSortMarker(int column, bool descending)
{
    m_sortColumn = column;
    m_sortDescending = descending;
    horizontalHeader()->setSortIndicatorShown(true);
    horizontalHeader()->setSortIndicator(column, descending ? Qt::DescendingOrder : Qt::AscendingOrder);
    fitColumns();
}

void DataGrid::clearSortMarkers()
{
    m_sortColumn = -1;
    horizontalHeader()->setSortIndicatorShown(false);
}

void DataGrid::setYesNoIcons(int column, const QIcon& yes, const QIcon& no)
{
    setItemDelegateForColumn(column, new YesNoIconDelegate(yes, no, this));
}

void DataGrid::setTitleButtons(bool enabled)
{
    m_titleButtons = enabled;
    horizontalHeader()->setSectionsClickable(enabled);
}

void DataGrid::fitColumns()
{
    if (!m_model || !m_dataset)
        return;
    const int columns = m_model->columnCount();
    if (columns == 0)
        return;
    // Each column first gets room for its title (and sort marker) and for a typical value of its
    // type; what is left is shared by the fields' relative widths, so the grid fills its width.
    const QFontMetrics header(horizontalHeader()->font());
    const QFontMetrics cells(font());
    std::vector<int> minimum(static_cast<size_t>(columns));
    std::vector<int> weight(static_cast<size_t>(columns));
    int totalWeight = 0;
    int totalMinimum = 0;
    for (int c = 0; c < columns; ++c) {
        const Dataset::Field& f = m_dataset->field(m_model->fieldOfColumn(c));
        int typical = 0;
        switch (f.type) {
        case Dataset::FieldType::Date:
            typical = cells.horizontalAdvance(QStringLiteral("00.00.0000"));
            break;
        case Dataset::FieldType::Integer:
            typical = cells.horizontalAdvance(QStringLiteral("000000"));
            break;
        case Dataset::FieldType::Bool:
            typical = cells.horizontalAdvance(QStringLiteral("Нет"));
            break;
        default:
            typical = cells.horizontalAdvance(QLatin1Char('x')) * (f.display.width >= 30 ? 14 : 6);
            break;
        }
        const QString title = m_model->headerData(c, Qt::Horizontal).toString();
        const int marker = c == m_sortColumn ? 16 : 0;
        minimum[size_t(c)] = qMax(header.horizontalAdvance(title) + 12 + marker, typical + 10);
        weight[size_t(c)] = qMax(1, f.display.width);
        totalWeight += weight[size_t(c)];
        totalMinimum += minimum[size_t(c)];
    }
    const int available = viewport()->width();
    if (totalMinimum > available && totalMinimum > 0) {
        // Too narrow for every title: the columns shrink together rather than scroll sideways.
        for (int c = 0; c < columns; ++c)
            minimum[size_t(c)] = minimum[size_t(c)] * available / totalMinimum;
        totalMinimum = available;
    }
    const int spare = qMax(0, available - totalMinimum);
    int used = 0;
    for (int c = 0; c < columns; ++c) {
        int width = minimum[size_t(c)] + spare * weight[size_t(c)] / totalWeight;
        if (c == columns - 1 && spare > 0)
            width = qMax(minimum[size_t(c)], available - used);
        setColumnWidth(c, width);
        used += width;
    }
}

void DataGrid::resizeEvent(QResizeEvent* event)
{
    QTableView::resizeEvent(event);
    fitColumns();
}

void DataGrid::mouseDoubleClickEvent(QMouseEvent* event)
{
    QTableView::mouseDoubleClickEvent(event);
    if (indexAt(event->position().toPoint()).isValid())
        emit rowActivated();
}
