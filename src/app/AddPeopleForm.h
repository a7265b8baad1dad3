#pragma once
// "Добавление должника": adds one borrower to "Люди". The dialog starts a new row of PeopleTable when
// it is shown and ends it when it closes: stored on OK with a name that is not blank, discarded
// otherwise without a word. Callers that add a borrower for a disk read addedKey() afterwards.

#include <QDialog>
#include <QVariant>

class BaseDataModule;
class QLineEdit;
class QPushButton;

class AddPeopleForm : public QDialog
{
    Q_OBJECT
public:
    explicit AddPeopleForm(BaseDataModule* data, QWidget* parent = nullptr);

    /// The key of the borrower stored by the last showing, or an invalid value when none was stored.
    QVariant addedKey() const { return m_addedKey; }

protected:
    void showEvent(QShowEvent* event) override;
    void done(int result) override;

private:
    void formShow();
    void addPeopleEditChange(const QString& text);

    BaseDataModule* m_data;
    QLineEdit* m_addPeopleEdit;
    QPushButton* m_okButton;
    QPushButton* m_cancelButton;
    QVariant m_addedKey;
    bool m_pending = false;
};
