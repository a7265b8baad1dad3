#pragma once
// The main window's record commands: "Новый", "Редактировать", "Удалить", "Отдать"/"Вернуть", the
// go-to-number field, and the reference lists "Категории..." and "Должники...". They act through the
// catalogue model, open the disk editor through its hand-over, and say which commands are available.

#include <QObject>

#include <functional>

class ActionSet;
class CatalogueModel;
class AppSettings;
class EditForm;
class FilterCommands;
class InfoPanel;
class ListPages;
class PictureCommands;
class QLineEdit;
class QMenu;
class QToolBar;
class QVariant;
class QWidget;

class RecordCommands : public QObject
{
    Q_OBJECT
public:
    RecordCommands(CatalogueModel* model, ActionSet* actions, ListPages* pages, InfoPanel* panel,
                   FilterCommands* filters, PictureCommands* pictures, AppSettings* settings, QWidget* window);

    /// Puts the go-to-number field on the navigation bar.
    void buildNumberField(QToolBar* bar);
    QLineEdit* numEdit() const { return m_numEdit; }
    /// The disk editor, made on first use and kept for the whole run.
    EditForm* editForm();
    /// The lend-to dialog: picks the borrower of the disk being lent (invalid when cancelled).
    void setLendDialog(std::function<QVariant()> dialog) { m_lendDialog = std::move(dialog); }
    /// The movie information editor the disk editor hands its movie records to.
    void setMovieWizard(std::function<void(bool, std::function<void(bool)>)> wizard);
    /// The poster window the disk editor's poster button opens.
    void setPosterDownload(std::function<void()> download);
    /// UpdateCommandStates: which record commands the lists allow.
    void updateCommandStates();

private slots:
    void newButtonClick();
    void editButtonClick();
    void delButtonClick();
    void inOutButtonClick();
    void goNumButtonClick();
    /// NumEditChange: the committed go-to text selects that disk in the list as filtered and searched.
    void numEditChange();
    void editCatButtonClick();
    void peopleButtonClick();

private:
    CatalogueModel* m_model;
    ActionSet* m_actions;
    ListPages* m_pages;
    InfoPanel* m_panel;
    FilterCommands* m_filters;
    PictureCommands* m_pictures;
    AppSettings* m_settings;
    QWidget* m_window;
    QLineEdit* m_numEdit = nullptr;
    int m_goNumValue = -1;
    EditForm* m_editForm = nullptr;
    std::function<QVariant()> m_lendDialog;
    std::function<void(bool, std::function<void(bool)>)> m_movieWizard;
    std::function<void()> m_posterDownload;
};
