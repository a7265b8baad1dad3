#pragma once
// "Редактирование имени": renames the current borrower. The borrowers list puts PeopleTable into edit
// state before showing it; OK stores the name and re-reads the main window's disk list, whose
// borrower names come from a join; Cancel and the close box discard the change.

#include <QDialog>

class MainForm;
class QLineEdit;
class QPushButton;

class EditPeopleForm : public QDialog
{
    Q_OBJECT
public:
    explicit EditPeopleForm(MainForm* mainForm, QWidget* parent = nullptr);

protected:
    void showEvent(QShowEvent* event) override;
    void done(int result) override;

private:
    void formShow();
    void okPeopleButtonClick();
    void cancelPeopleButtonClick();
    void refreshMainLists();

    MainForm* m_mainForm;
    QLineEdit* m_peopleDBEdit;
    QPushButton* m_okPeopleButton;
    QPushButton* m_cancelPeopleButton;
    bool m_loading = false;
};
