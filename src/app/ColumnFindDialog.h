#pragma once
// The grids' own find dialog: a value in one column, forward or back from the current row, the whole
// value or any part of it, with or without regard to case. It stays open beside its grid.

#include "ColumnSearch.h"

#include <QDialog>

class DataGrid;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QRadioButton;

class ColumnFindDialog : public QDialog
{
    Q_OBJECT
public:
    explicit ColumnFindDialog(DataGrid* grid);

    /// Fills the column choice from the grid and preselects its current column.
    void prepare();
    ColumnSearch search() const;
    int column() const;
    /// "Найти далее": moves the grid to the next match, or says that there is none.
    void findNext();

private:
    DataGrid* m_grid;
    QLineEdit* m_text;
    QComboBox* m_column;
    QCheckBox* m_whole;
    QCheckBox* m_case;
    QRadioButton* m_forward;
    QRadioButton* m_backward;
};
