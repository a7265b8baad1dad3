#pragma once
// "Кому отдан диск": picks the borrower of the disk being lent. The main window's lend command shows
// it and, on Accepted, lends the disk to borrower() through the catalogue model; the dialog itself
// writes nothing but a borrower added with its "+" button.

#include <QDialog>
#include <QVariant>

class BaseDataModule;
class CatalogueModel;
class QComboBox;
class QPushButton;

class WhoForm : public QDialog
{
    Q_OBJECT
public:
    WhoForm(CatalogueModel* model, QWidget* parent);

    /// The borrower chosen (invalid when none).
    QVariant borrower() const;

public slots:
    void addBitBtnClick();

protected:
    void showEvent(QShowEvent* event) override;
    void done(int result) override;

private:
    void formShow();
    void fillBorrowers(const QVariant& selected);

    CatalogueModel* m_model;
    BaseDataModule* m_data;
    QComboBox* m_whoLookupComboBox;
    QPushButton* m_addBitBtn;
    QPushButton* m_okButton;
    QPushButton* m_cancelButton;
};
