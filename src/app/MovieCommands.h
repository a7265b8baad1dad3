#pragma once
// The main window's movie editing commands and the windows behind them: the gateway client with the
// network manager it runs on, the download progress window, the movie information editor, and the
// gateway's address in "Параметры...". It makes the hand-overs of a movie record to the editor:
// from the disk editor's button (installed into the disk editor by the main window) and from the
// main window's movie page and its command "Редактирование информации о фильме".

#include <QObject>

#include <functional>

class ActionSet;
class AppSettings;
class DlPosterForm;
class CatalogueModel;
class GatewayClient;
class GatewayOptionsForm;
class MovieWizardForm;
class ProgressDlForm;
class QNetworkAccessManager;
class QWidget;

class MovieCommands : public QObject
{
    Q_OBJECT
public:
    MovieCommands(CatalogueModel* model, ActionSet* actions, AppSettings* settings, QWidget* window);
    ~MovieCommands() override;

    GatewayClient* gateway() const { return m_gateway; }
    ProgressDlForm* progressDlForm() const { return m_progress; }
    MovieWizardForm* movieWizardForm() const { return m_wizard; }
    DlPosterForm* dlPosterForm() const { return m_poster; }
    /// "Параметры...", made on first use.
    GatewayOptionsForm* optionsForm();

    /// The disk editor's hand-over: the record is prepared (edited, or appended with its content
    /// key when newRecord); the editor may cancel a new record only. closed gets IsMovieFormEmpty.
    void editFromDiskEditor(bool newRecord, std::function<void(bool formEmpty)> closed);
    /// "Редактирование информации о фильме" and a double-click on the movie page: the content
    /// item's record (a new one when it has none) confirmed in the editor, then posted, or deleted
    /// when left empty.
    void movieEditButtonClick();
    void optionsItemClick();
    /// "Загрузить постер из Интернета..." and the disk editor's poster button.
    void loadPosterButtonClick();

private:
    CatalogueModel* m_model;
    ActionSet* m_actions;
    AppSettings* m_settings;
    QWidget* m_window;
    QNetworkAccessManager* m_network;
    GatewayClient* m_gateway;
    ProgressDlForm* m_progress;
    /// A window of its own, not one of the main window's children: the movie page has controls of
    /// the same names, and the main window's parts find theirs by name. Deleted with the commands.
    MovieWizardForm* m_wizard;
    /// A window of its own as well: its search button is called like the main window's command.
    DlPosterForm* m_poster;
    GatewayOptionsForm* m_optionsForm = nullptr;
};
