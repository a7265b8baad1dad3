#pragma once
// "Редактирование содержимого": edits the text of the current content item. The disk editor puts
// ConTable into edit state before showing it; OK stores the text, Cancel and the close box discard it.

#include <QDialog>

class BaseDataModule;
class QLineEdit;
class QPushButton;

class EditConForm : public QDialog
{
    Q_OBJECT
public:
    explicit EditConForm(BaseDataModule* data, QWidget* parent = nullptr);

protected:
    void showEvent(QShowEvent* event) override;
    void done(int result) override;

private:
    void formShow();
    void okConButtonClick();
    void cancelConButtonClick();

    BaseDataModule* m_data;
    QLineEdit* m_conDBEdit;
    QPushButton* m_okConButton;
    QPushButton* m_cancelConButton;
    bool m_loading = false;
};
