#pragma once
// "Должники": the list of borrowers by name, with commands to add and to rename one. Borrowers are
// never deleted here: the lending history refers to them.

#include <QDialog>

class DataGrid;
class CatalogueModel;
class QPushButton;

class PeopleForm : public QDialog
{
    Q_OBJECT
public:
    PeopleForm(CatalogueModel* model, QWidget* parent);

    void addPeopleButtonClick();
    void editPeopleButtonClick();

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void formShow();
    void peopleGridDblClick();

    CatalogueModel* m_model;
    DataGrid* m_peopleGrid;
    QPushButton* m_addPeopleBitBtn;
    QPushButton* m_editPeopleBitBtn;
    QPushButton* m_closeBitBtn;
};
