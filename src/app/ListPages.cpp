/*
 * Builds a tab widget with two pages: a disk grid on the disk list query and a contents grid on
 * the all-contents query. It also creates the navigation and page-switch actions in the shared
 * action set. A title click stores a column and direction in that grid's GridSort, then re-applies
 * both sorts through applyGridSorting. That function also runs whenever the catalogue opens or
 * re-opens its lists. The four navigation commands move the query of the page shown; on the
 * contents page each move then locates the item's disk in the disk query, so both lists stay on
 * related rows.
 */
#include "ListPages.h"

#include "ActionSet.h"
#include "BaseDataModule.h"
#include "CatalogueModel.h"
#include "DataGrid.h"
#include "Dataset.h"
#include "DatasetModel.h"

#include <QAction>
#include <QActionGroup>
#include <QIcon>
#include <QMenu>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>

// The data module must already exist, because the grids are bound to its queries at once. The tab
// order fixes index 0 as the disk page and index 1 as the contents page, which isDiskPage and the
// DisksButton and ContentButton handlers rely on.
ListPages::ListPages(CatalogueModel* model, ActionSet* actions, QWidget* parent)
    : QObject(parent)
    , m_model(model)
    , m_actions(actions)
{
    BaseDataModule* data = model->data();
    m_gridControl = new QTabWidget(parent);
    m_gridControl->setObjectName(QStringLiteral("GridControl"));
    m_gridControl->setDocumentMode(true);
    // The page shown is told apart by its bold caption.
    m_gridControl->tabBar()->setStyleSheet(QStringLiteral("QTabBar::tab:selected { font-weight: bold; }"));
    m_diskGrid = new DataGrid(QStringLiteral("DiskGrid"));
    m_diskGrid->setDataset(data->diskQuery());
    m_allConGrid = new DataGrid(QStringLiteral("AllConGrid"));
    m_allConGrid->setDataset(data->conQuery());
    // Wraps a grid in a named sheet with no margins, so the page given to the tab widget carries
    // the object name while the grid fills it.
    const auto page = [](const QString& name, DataGrid* grid) {
        auto* sheet = new QWidget;
        sheet->setObjectName(name);
        auto* layout = new QVBoxLayout(sheet);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(grid);
        return sheet;
    };
    m_gridControl->addTab(page(QStringLiteral("DiskSheet"), m_diskGrid), QStringLiteral("Диски"));
    m_gridControl->addTab(page(QStringLiteral("ConSheet"), m_allConGrid), QStringLiteral("Содержимое"));
    // Each lambda passes its own grid, so one gridTitleClick serves both pages and picks the
    // matching GridSort.
    connect(m_diskGrid, &DataGrid::titleClicked, this, [this](int c) { gridTitleClick(m_diskGrid, c); });
    connect(m_allConGrid, &DataGrid::titleClicked, this, [this](int c) { gridTitleClick(m_allConGrid, c); });
    // Activating a disk row always runs the shared EditButton action. On the contents page the
    // action is checked first, so an activation there does nothing while editing is unavailable.
    connect(m_diskGrid, &DataGrid::rowActivated, this, [this] { m_actions->get("EditButton")->trigger(); });
    connect(m_allConGrid, &DataGrid::rowActivated, this, [this] {
        if (m_actions->get("EditButton")->isEnabled())
            m_actions->get("EditButton")->trigger();
    });

    // The caption serves as both text and hint, and the icon comes from the tab widget's style.
    const auto addNavigation = [this](const char* name, const char* caption, QStyle::StandardPixmap icon) {
        QAction* a = m_actions->make(QString::fromUtf8(name), QString::fromUtf8(caption), QString::fromUtf8(caption));
        a->setIcon(m_gridControl->style()->standardIcon(icon));
        return a;
    };
    connect(addNavigation("FirstButton", "К первой записи", QStyle::SP_MediaSkipBackward), &QAction::triggered, this,
            &ListPages::firstButtonClick);
    connect(addNavigation("PriorButton", "К предыдущей записи", QStyle::SP_MediaSeekBackward), &QAction::triggered,
            this, &ListPages::priorButtonClick);
    connect(addNavigation("NextButton", "К следующей записи", QStyle::SP_MediaSeekForward), &QAction::triggered, this,
            &ListPages::nextButtonClick);
    connect(addNavigation("LastButton", "К последней записи", QStyle::SP_MediaSkipForward), &QAction::triggered, this,
            &ListPages::lastButtonClick);
    // The group is exclusive by default, so checking one page entry unchecks the other. Their
    // checked state is not set on a tab change here; the Table menu sets it when it is about to
    // show.
    auto* tableGroup = new QActionGroup(this);
    for (QAction* a : { m_actions->make(QStringLiteral("DisksButton"), QStringLiteral("Диски")),
                        m_actions->make(QStringLiteral("ContentButton"), QStringLiteral("Содержимое")) }) {
        a->setCheckable(true);
        tableGroup->addAction(a);
    }
    connect(m_actions->get("DisksButton"), &QAction::triggered, this, [this] { m_gridControl->setCurrentIndex(0); });
    connect(m_actions->get("ContentButton"), &QAction::triggered, this, [this] { m_gridControl->setCurrentIndex(1); });

    // Re-opening a list drops its order.
    connect(m_model, &CatalogueModel::listsReopened, this, &ListPages::applyGridSorting);
    // A fresh open needs the same, and it also gives the stock column its pictures once the disk
    // query has its fields.
    connect(m_model, &CatalogueModel::opened, this, &ListPages::applyGridSorting);
}

void ListPages::setListMenu(QMenu* menu)
{
    // Each grid pops the same menu at the click point, mapped from the viewport to the screen. The
    // menu is the connection's context, so the connection ends if the menu is destroyed.
    for (DataGrid* grid : { m_diskGrid, m_allConGrid }) {
        grid->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(grid, &QWidget::customContextMenuRequested, menu,
                [menu, grid](const QPoint& pos) { menu->popup(grid->viewport()->mapToGlobal(pos)); });
    }
}

DataGrid* ListPages::currentGrid() const
{
    return isDiskPage() ? m_diskGrid : m_allConGrid;
}

bool ListPages::isDiskPage() const
{
    return m_gridControl->currentIndex() == 0;
}

void ListPages::applyGridSorting()
{
    BaseDataModule* data = m_model->data();
    // The stock column shows a picture for "Да" and "Нет".
    const int homeColumn = m_diskGrid->datasetModel()->columnOfField(QStringLiteral("Home"));
    // Because this runs on every open and every sort change, the test for an existing delegate
    // keeps the icons from being installed again.
    if (homeColumn >= 0 && !m_diskGrid->itemDelegateForColumn(homeColumn)) {
        m_diskGrid->setYesNoIcons(homeColumn, QIcon(QStringLiteral(":/icons/yes.svg")),
                                  QIcon(QStringLiteral(":/icons/no.svg")));
    }
    // Title buttons are switched on even when the column maps to no field (fieldOfColumn below
    // zero). In that case the dataset's sort and the marker are left as they were. Example: column
    // 2 on field "Name" with descending set gives setSort("Name DESC") and a descending marker on
    // column 2.
    const auto apply = [](DataGrid* grid, Dataset* dataset, const GridSort& sort) {
        grid->setTitleButtons(true);
        const int field = grid->datasetModel()->fieldOfColumn(sort.column);
        if (field < 0)
            return;
        const QString name = dataset->field(field).name;
        dataset->setSort(sort.descending ? name + QStringLiteral(" DESC") : name);
        grid->setSortMarker(sort.column, sort.descending);
    };
    // Only an open query is sorted; a closed one keeps its GridSort for the next call.
    if (data->diskQuery()->isOpen())
        apply(m_diskGrid, data->diskQuery(), m_diskSort);
    if (data->conQuery()->isOpen())
        apply(m_allConGrid, data->conQuery(), m_conSort);
}

void ListPages::gridTitleClick(DataGrid* grid, int column)
{
    GridSort& sort = grid == m_diskGrid ? m_diskSort : m_conSort;
    // The first click sorts ascending; each further click on the same column toggles.
    const bool showsAscending = grid->sortMarkerColumn() == column && !grid->sortMarkerDescending();
    sort.column = column;
    sort.descending = showsAscending;
    applyGridSorting();
    // After the contents list is sorted again, the disk list is moved to the current item's disk,
    // just as after a move on that page.
    if (grid == m_allConGrid)
        followContentItem();
}

void ListPages::reopenDiskContents()
{
    // Nothing happens on the contents page, and a closed table is left alone. The only test is
    // equal row counts, so two empty lists also trigger a reopen.
    if (!isDiskPage())
        return;
    BaseDataModule* data = m_model->data();
    Dataset* con = data->conTable();
    if (con->isOpen() && con->rowCount() == data->conQuery()->rowCount())
        con->reopen();
}

void ListPages::followContentItem()
{
    BaseDataModule* data = m_model->data();
    // The content row's LinkKey is matched against the disk's Key; locate's result is not checked.
    data->diskQuery()->locate(QStringLiteral("Key"), data->conQuery()->value(QStringLiteral("LinkKey")));
}

// The four navigation slots share one pattern: the disk page moves only the disk query, while the
// contents page moves the contents query and then follows the item to its disk.
void ListPages::firstButtonClick()
{
    BaseDataModule* data = m_model->data();
    if (isDiskPage()) {
        data->diskQuery()->first();
    } else {
        data->conQuery()->first();
        followContentItem();
    }
}

void ListPages::priorButtonClick()
{
    BaseDataModule* data = m_model->data();
    if (isDiskPage()) {
        data->diskQuery()->prior();
    } else {
        data->conQuery()->prior();
        followContentItem();
    }
}

void ListPages::nextButtonClick()
{
    BaseDataModule* data = m_model->data();
    if (isDiskPage()) {
        data->diskQuery()->next();
    } else {
        data->conQuery()->next();
        followContentItem();
    }
}

void ListPages::lastButtonClick()
{
    BaseDataModule* data = m_model->data();
    if (isDiskPage()) {
        data->diskQuery()->last();
    } else {
        data->conQuery()->last();
        followContentItem();
    }
}
