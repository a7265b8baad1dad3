#pragma once
// "Кому отдан диск": picks the borrower of the disk being lent. The main window's lend command puts
// DiskTable into edit state, shows the dialog and, on Accepted, records the lend itself. The dialog
// only sets the disk's "Who"; closing it any other way than OK puts "Who" back as it was.

#include <QDialog>
#include <QVariant>

class BaseDataModule;
class QComboBox;
class QPushButton;

class WhoForm : public QDialog
{
    Q_OBJECT
public:
    explicit WhoForm(BaseDataModule* data, QWidget* parent = nullptr);

    void addBitBtnClick();

protected:
    void showEvent(QShowEvent* event) override;
    void done(int result) override;

private:
    void formShow();
    void fillBorrowers();
    void whoLookupComboBoxChange(int index);

    BaseDataModule* m_data;
    QComboBox* m_whoLookupComboBox;
    QPushButton* m_addBitBtn;
    QPushButton* m_okButton;
    QPushButton* m_cancelButton;
    QVariant m_whoAtOpen;
    bool m_loading = false;
};
