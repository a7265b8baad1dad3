#pragma once
// A read-only grid over a Dataset. The grid's current index and the dataset's current row are one
// state: moving either moves the other. Columns fill the grid's width: short values get what they
// need and long texts the rest. Title clicks are reported; the window decides how to sort.

#include <QTableView>

class ColumnFindDialog;
class Dataset;
class DatasetModel;
struct ColumnSearch;

class DataGrid : public QTableView
{
    Q_OBJECT
public:
    DataGrid(const QString& name, QWidget* parent = nullptr);

    void setDataset(Dataset* dataset);
    Dataset* dataset() const { return m_dataset; }
    DatasetModel* datasetModel() const { return m_model; }

    /// Marks a column as sorted: ascending shows the "down" marker, descending "up".
    void setSortMarker(int column, bool descending);
    void clearSortMarkers();
    int sortMarkerColumn() const { return m_sortColumn; }
    bool sortMarkerDescending() const { return m_sortDescending; }
    void setTitleButtons(bool enabled);
    /// Shows the yes/no field of a column as one of two pictures.
    void setYesNoIcons(int column, const QIcon& yes, const QIcon& no);
    void fitColumns();
    /// Moves to the next row whose shown value in the column matches; false when there is none.
    bool findInColumn(int column, const ColumnSearch& search);
    /// Opens the find-in-column dialog beside the grid (Ctrl+Shift+F; Enter there finds the next match).
    void showFindDialog();

signals:
    void titleClicked(int column);
    void rowActivated();

protected:
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    void resizeEvent(QResizeEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    bool viewportEvent(QEvent* event) override;

private:
    struct ColumnFit
    {
        int need = 0; ///< what the values and the title's longest word take
        int oneLine = 0; ///< what the title takes on one line
        int weight = 1;
        bool stretch = false; ///< a long text, given the room left
    };

    void followDataset();
    void refreshHeaderHeight();

    Dataset* m_dataset = nullptr;
    DatasetModel* m_model = nullptr;
    ColumnFindDialog* m_findDialog = nullptr;
    bool m_syncing = false;
    bool m_titleButtons = false;
    int m_sortColumn = -1;
    bool m_sortDescending = false;
};
