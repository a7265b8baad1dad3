#include "DataGrid.h"

#include "ColumnFindDialog.h"
#include "ColumnSearch.h"
#include "Dataset.h"
#include "DatasetModel.h"

#include <QAction>
#include <QHeaderView>
#include <QMouseEvent>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QToolTip>

#include <algorithm>
#include <numeric>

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

// Titles wrap at word boundaries when their column is narrower than the title on one line, and the
// header grows by the lines that takes.
class WrappingHeader : public QHeaderView
{
public:
    explicit WrappingHeader(QWidget* parent)
        : QHeaderView(Qt::Horizontal, parent)
    {
        setTextElideMode(Qt::ElideNone);
    }

    int linesOf(int section) const
    {
        const QString text = model() ? model()->headerData(section, Qt::Horizontal).toString() : QString();
        if (text.isEmpty())
            return 1;
        const bool marked = isSortIndicatorShown() && sortIndicatorSection() == section;
        const int room = qMax(1, sectionSize(section) - 8 - (marked ? 16 : 0));
        const QFontMetrics metrics(font());
        const QRect bounds = metrics.boundingRect(QRect(0, 0, room, 10000), Qt::TextWordWrap, text);
        return qMax(1, (bounds.height() + metrics.lineSpacing() / 2) / metrics.lineSpacing());
    }

    QSize sizeHint() const override
    {
        QSize size = QHeaderView::sizeHint();
        int lines = 1;
        for (int i = 0; i < count(); ++i)
            lines = qMax(lines, linesOf(i));
        size.setHeight(size.height() + (lines - 1) * QFontMetrics(font()).lineSpacing());
        return size;
    }

protected:
    void initStyleOptionForIndex(QStyleOptionHeader* option, int logicalIndex) const override
    {
        QHeaderView::initStyleOptionForIndex(option, logicalIndex);
        option->textAlignment = Qt::Alignment::fromInt(option->textAlignment.toInt() | Qt::TextWordWrap);
    }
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
    setHorizontalHeader(new WrappingHeader(this));
    verticalHeader()->hide();
    // Fixed row heights keep a million-row list as cheap to scroll as a short one.
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setSectionsClickable(false);
    horizontalHeader()->setSortIndicatorShown(false);
    horizontalHeader()->setStretchLastSection(false);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* find = new QAction(QStringLiteral("Найти в столбце..."), this);
    find->setObjectName(QStringLiteral("ColumnFindAction"));
    find->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_F));
    find->setShortcutContext(Qt::WidgetShortcut);
    connect(find, &QAction::triggered, this, &DataGrid::showFindDialog);
    addAction(find);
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
    // Numbers, dates, yes/no marks and short texts get what their values and their titles need; the
    // long texts (a disk's title, a content item) take all the rest, because those are what a reader
    // of the list is after. When that leaves a long text cramped, a title of several words gives up
    // its one-line form and wraps onto a second header line first.
    const QFontMetrics header(horizontalHeader()->font());
    const QFontMetrics cells(font());
    const int padding = 12;
    const int comfortable = cells.averageCharWidth() * 30;
    std::vector<ColumnFit> fit(static_cast<size_t>(columns));
    int totalNeed = 0;
    int stretchWeight = 0;
    for (int c = 0; c < columns; ++c) {
        const Dataset::Field& f = m_dataset->field(m_model->fieldOfColumn(c));
        ColumnFit& col = fit[size_t(c)];
        const QString title = m_model->headerData(c, Qt::Horizontal).toString();
        const int marker = c == m_sortColumn ? 16 : 0;
        int widestWord = 0;
        for (const QString& word : title.split(QLatin1Char(' '), Qt::SkipEmptyParts))
            widestWord = qMax(widestWord, header.horizontalAdvance(word));
        const int oneLine = header.horizontalAdvance(title) + padding + marker;
        int value = 0;
        switch (f.type) {
        case Dataset::FieldType::Date:
            value = cells.horizontalAdvance(QStringLiteral("00.00.0000"));
            break;
        case Dataset::FieldType::Integer:
            value = cells.horizontalAdvance(QStringLiteral("00000"));
            break;
        case Dataset::FieldType::Bool:
            value = cells.horizontalAdvance(QStringLiteral("Нет"));
            break;
        default:
            col.stretch = f.display.width >= 30;
            value = cells.averageCharWidth() * (col.stretch ? 10 : 9);
            break;
        }
        col.need = qMax(widestWord + padding + marker, value + padding);
        col.oneLine = qMax(col.need, oneLine);
        col.weight = qMax(1, f.display.width);
        totalNeed += col.need;
        if (col.stretch)
            stretchWeight += col.weight;
    }
    const int available = viewport()->width();
    if (stretchWeight == 0) {
        // Nothing long to give the room to: every column shares it by its relative width.
        for (ColumnFit& col : fit) {
            col.stretch = true;
            stretchWeight += col.weight;
        }
    }
    int spare = available - totalNeed;
    if (spare < 0) {
        // Too narrow for every title: the columns shrink together rather than scroll sideways.
        int used = 0;
        for (int c = 0; c < columns; ++c) {
            int width = fit[size_t(c)].need * available / qMax(1, totalNeed);
            if (c == columns - 1)
                width = qMax(1, available - used);
            setColumnWidth(c, width);
            used += width;
        }
        refreshHeaderHeight();
        return;
    }
    // One-line titles while the long texts keep a comfortable width, the cheapest first.
    int stretchNeed = 0;
    for (const ColumnFit& col : fit)
        stretchNeed += col.stretch ? col.need : 0;
    const int stretchCount = int(std::count_if(fit.begin(), fit.end(), [](const ColumnFit& c) { return c.stretch; }));
    const int reserve = qMax(0, comfortable * stretchCount - stretchNeed);
    std::vector<int> order(static_cast<size_t>(columns));
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&fit](int a, int b) {
        return fit[size_t(a)].oneLine - fit[size_t(a)].need < fit[size_t(b)].oneLine - fit[size_t(b)].need;
    });
    for (int c : order) {
        ColumnFit& col = fit[size_t(c)];
        const int extra = col.oneLine - col.need;
        if (col.stretch || extra == 0)
            continue;
        if (spare - extra < reserve)
            break;
        col.need = col.oneLine;
        spare -= extra;
    }
    int lastStretch = -1;
    for (int c = 0; c < columns; ++c) {
        if (fit[size_t(c)].stretch)
            lastStretch = c;
    }
    int given = 0;
    for (int c = 0; c < columns; ++c) {
        const ColumnFit& col = fit[size_t(c)];
        int width = col.need;
        if (col.stretch) {
            const int share = c == lastStretch ? spare - given : spare * col.weight / stretchWeight;
            given += share;
            width += share;
        }
        setColumnWidth(c, width);
    }
    refreshHeaderHeight();
}

void DataGrid::refreshHeaderHeight()
{
    // The header's height follows the wrapped titles.
    horizontalHeader()->updateGeometry();
    updateGeometries();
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

bool DataGrid::viewportEvent(QEvent* event)
{
    if (event->type() == QEvent::ToolTip) {
        // A value cut off by its column is shown whole under the mouse.
        const auto* help = static_cast<QHelpEvent*>(event);
        const QModelIndex index = indexAt(help->pos());
        const QString text = index.isValid() ? index.data(Qt::DisplayRole).toString() : QString();
        if (!text.isEmpty() && fontMetrics().horizontalAdvance(text) + 8 > columnWidth(index.column()))
            QToolTip::showText(help->globalPos(), text, viewport(), visualRect(index));
        else
            QToolTip::hideText();
        return true;
    }
    return QTableView::viewportEvent(event);
}

bool DataGrid::findInColumn(int column, const ColumnSearch& search)
{
    if (!m_dataset || !m_model || column < 0 || column >= m_model->columnCount())
        return false;
    const int current = m_dataset->currentRow();
    const int from = current >= 0 ? current : (search.forward ? -1 : m_dataset->rowCount());
    const int row = ::findInColumn(*m_dataset, m_model->fieldOfColumn(column), from, search);
    if (row < 0)
        return false;
    setCurrentIndex(m_model->index(row, column));
    scrollTo(currentIndex());
    return true;
}

void DataGrid::showFindDialog()
{
    if (!m_model || m_model->columnCount() == 0)
        return;
    if (!m_findDialog)
        m_findDialog = new ColumnFindDialog(this);
    m_findDialog->prepare();
    m_findDialog->show();
    m_findDialog->raise();
    m_findDialog->activateWindow();
}
