#include "DataGrid.h"

#include "Dataset.h"
#include "DatasetModel.h"

#include <QHeaderView>
#include <QMouseEvent>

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
    connect(dataset, &Dataset::afterScroll, this, &DataGrid::followDataset);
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
}

void DataGrid::clearSortMarkers()
{
    m_sortColumn = -1;
    horizontalHeader()->setSortIndicatorShown(false);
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
    int total = 0;
    for (int c = 0; c < columns; ++c)
        total += qMax(1, m_dataset->field(m_model->fieldOfColumn(c)).display.width);
    const int available = viewport()->width();
    int used = 0;
    for (int c = 0; c < columns; ++c) {
        const int weight = qMax(1, m_dataset->field(m_model->fieldOfColumn(c)).display.width);
        const int width = c == columns - 1 ? available - used : available * weight / total;
        setColumnWidth(c, qMax(20, width));
        used += available * weight / total;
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
