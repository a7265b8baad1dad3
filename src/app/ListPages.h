#pragma once
// The main window's two list pages: "Диски" (the disk list) and "Содержимое" (every content item),
// their sort order by title clicks, and the moves of the navigation commands. The grids show the
// shared list queries; the pages re-apply their sort order whenever the catalogue re-opens the lists.

#include <QObject>

class ActionSet;
class CatalogueModel;
class DataGrid;
class QMenu;
class QTabWidget;
class QWidget;

class ListPages : public QObject
{
    Q_OBJECT
public:
    ListPages(CatalogueModel* model, ActionSet* actions, QWidget* parent);

    /// GridControl: the tab widget holding both pages.
    QTabWidget* widget() const { return m_gridControl; }
    DataGrid* diskGrid() const { return m_diskGrid; }
    DataGrid* allConGrid() const { return m_allConGrid; }
    /// The grid of the page shown.
    DataGrid* currentGrid() const;
    bool isDiskPage() const;
    /// The pop-up menu of both grids.
    void setListMenu(QMenu* menu);

    /// ApplyGridSorting: the stock column's pictures and each list's sort order by its grid's marker.
    void applyGridSorting();
    /// The disk's contents are read again when they show every item of the list (a search changed them).
    void reopenDiskContents();

    /// On the contents page a move of the list also selects the item's disk.
    void followContentItem();

private slots:
    void gridTitleClick(DataGrid* grid, int column);
    void firstButtonClick();
    void priorButtonClick();
    void nextButtonClick();
    void lastButtonClick();

private:
    struct GridSort
    {
        int column = 0;
        bool descending = false;
    };
    CatalogueModel* m_model;
    ActionSet* m_actions;
    QTabWidget* m_gridControl;
    DataGrid* m_diskGrid;
    DataGrid* m_allConGrid;
    GridSort m_diskSort;
    GridSort m_conSort;
};
