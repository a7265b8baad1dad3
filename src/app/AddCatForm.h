#pragma once
// "Добавление категории": adds one category to "Категории". The dialog starts a new row of CatTable
// when it is shown and ends it when it closes: stored on OK with a name that is not blank, discarded
// otherwise without a word. Category i stands for the disk column Cat<i>, so there are never more
// than ten; the dialog refuses an eleventh whoever opens it.

#include <QDialog>

class MainForm;
class QCheckBox;
class QLineEdit;
class QPushButton;

class AddCatForm : public QDialog
{
    Q_OBJECT
public:
    explicit AddCatForm(MainForm* mainForm, QWidget* parent = nullptr);

    /// Whether the last showing stored a category.
    bool added() const { return m_added; }

signals:
    /// A category was stored; lists of categories elsewhere are out of date.
    void categoryAdded();

protected:
    void showEvent(QShowEvent* event) override;
    void done(int result) override;

private:
    void formShow();

    MainForm* m_mainForm;
    QLineEdit* m_catEdit;
    QCheckBox* m_catCheckBox;
    QPushButton* m_okButton;
    QPushButton* m_cancelButton;
    bool m_pending = false;
    bool m_added = false;
};
