#pragma once
// "Редактирование категории": renames the current category. The caller puts CatTable into edit
// state before showing it; the dialog ends that pending change: discarded unless OK was pressed
// (the close box included), stored otherwise.

#include <QDialog>

class BaseDataModule;
class QLineEdit;
class QPushButton;

class CatForm : public QDialog
{
    Q_OBJECT
public:
    explicit CatForm(BaseDataModule* data, QWidget* parent = nullptr);

    /// "Ok" or "Cancel": how the last showing ended.
    QString state() const { return m_state; }

signals:
    /// A category got a new name or film mark; lists of categories elsewhere are out of date.
    void categoryRenamed();

protected:
    void showEvent(QShowEvent* event) override;
    void done(int result) override;

private:
    void formShow();
    void okCatButtonClick();
    void cancelCatButtonClick();

    BaseDataModule* m_data;
    QLineEdit* m_catDBEdit;
    QPushButton* m_okCatButton;
    QPushButton* m_cancelCatButton;
    QString m_state = QStringLiteral("Cancel");
    bool m_loading = false;
};
