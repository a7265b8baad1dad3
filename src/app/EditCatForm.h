#pragma once
// "Категории": the list of categories in table order (category i is the disk column Cat<i>), with
// commands to add one and to rename one. Names and film marks can also be changed in place in the
// grid. Categories are never deleted: that would shift every later category onto another column.

#include <QDialog>

class EditableDatasetModel;
class CatalogueModel;
class QPushButton;
class QTableView;

class EditCatForm : public QDialog
{
    Q_OBJECT
public:
    EditCatForm(CatalogueModel* model, QWidget* parent);

    void addCatButtonClick();
    void editCatButtonClick();

signals:
    /// A category was added, renamed or re-marked; lists of categories elsewhere are out of date.
    void categoriesChanged();

protected:
    void showEvent(QShowEvent* event) override;
    void done(int result) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void formShow();
    void formClose();
    void catGridDblClick();
    void followCatTable();
    void fitColumns();

    CatalogueModel* m_model;
    QTableView* m_catGrid;
    EditableDatasetModel* m_gridModel;
    QPushButton* m_addCatBitBtn;
    QPushButton* m_editCatBitBtn;
    QPushButton* m_closeBitBtn;
    bool m_syncing = false;
    bool m_marksChanged = false;
};
