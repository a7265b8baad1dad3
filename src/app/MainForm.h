#pragma once
// The main window: the frame that holds the parts of the main window together. It builds the menus,
// tool bars and status bar, places the list pages and the information panel in its splitters, keeps
// the window's placement, and runs the catalogue's life cycle (opened when the window is first shown,
// closed when it closes). The parts do the work: ListPages, InfoPanel, FilterCommands,
// RecordCommands, PictureCommands, ViewOptions, ExportCommands and BackupCommands. The frame connects
// the catalogue model's signals to them in the order the window is brought up to date.
//
// Nothing but the application's start-up includes this header: dialogs and other windows learn of
// changes from the catalogue model's signals.

#include <QMainWindow>
#include <QPointer>

class ActionSet;
class AppSettings;
class BackupCommands;
class BaseDataModule;
class CatalogueModel;
class ExportCommands;
class FilterCommands;
class FindForm;
class HelpForm;
class InfoPanel;
class ListPages;
class MovieCommands;
class PictureCommands;
class QAction;
class QLabel;
class QMenu;
class QProgressBar;
class HotSpotSplitter;
class MovieForm;
class QSplitter;
class QTimer;
class QToolBar;
class RecordCommands;
class StatForm;
class ViewOptions;

class MainForm : public QMainWindow
{
    Q_OBJECT
public:
    /// FormCreate: sets the caption and restores the layouts. Never touches the catalogue, whose data
    /// folder the model already holds.
    MainForm(CatalogueModel* model, AppSettings* settings, QWidget* parent = nullptr);
    ~MainForm() override;

    CatalogueModel* catalogue() const { return m_model; }
    BaseDataModule* dataModule() const;
    /// True once the window's first showing has opened (or failed to open) the catalogue.
    bool isStarted() const { return !m_formCreating; }
    QAction* action(const QString& name) const;
    bool isDiskPage() const;
    qint64 relocateKey() const;

    ListPages* listPages() const { return m_pages; }
    InfoPanel* infoPanel() const { return m_panel; }
    FilterCommands* filterCommands() const { return m_filters; }
    RecordCommands* recordCommands() const { return m_records; }
    PictureCommands* pictureCommands() const { return m_pictures; }
    ViewOptions* viewOptions() const { return m_view; }
    ExportCommands* exportCommands() const { return m_exportCommands; }
    BackupCommands* backupCommands() const { return m_backupCommands; }
    MovieCommands* movieCommands() const { return m_movies; }
    /// The help window, made on first use.
    HelpForm* helpForm();

    int mainSplitterPercent() const;
    int secondSplitterPercent() const;
    void setMainSplitterPercent(int percent);
    void setSecondSplitterPercent(int percent);

    /// OpenDatabase: true when the connection and all datasets opened (a first run gets an empty
    /// catalogue); the model's signal brings the window into its working state.
    bool openDatabase();
    /// Why the last openDatabase() failed (shown as the error's details).
    QString lastOpenError() const { return m_lastOpenError; }
    bool closeDatabase();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private slots:
    void formShow();
    /// The first showing's open ended: the window comes into its working state, or says why not.
    void openFinished(bool opened);
    /// While the lists are read the window takes no commands and shows the read's progress.
    void setOpening(bool opening);
    void showOpenProgress();
    void catalogueOpened();
    void catalogueClosed();
    /// The lists were re-read or moved in bulk: command states, counters and the panel follow.
    void listsChanged();
    void gridControlPageChange();
    void updateStateStatus();
    void updateClock();

private:
    void buildActions();
    void buildMenus();
    void buildToolBars();
    void buildCentralArea();
    void buildStatusBar();
    QMenu* makeMenu(QMenu* parent, const QString& name, const QString& title);

    void formClose();
    void formResize();
    void applyFormPlacement();
    void saveFormPlacement();
    /// EnableMainWindow: the catalogue commands as a group.
    void enableMainWindow(bool enabled);
    void updateCounters();
    /// The movie card exports are offered only with the movie page.
    void updateMovieCardCommands();
    /// "Информация о фильме": the movie card of the current film.
    void movieBitBtnClick();

    CatalogueModel* m_model;
    AppSettings* m_settings;
    ActionSet* m_actions;
    ListPages* m_pages = nullptr;
    InfoPanel* m_panel = nullptr;
    FilterCommands* m_filters = nullptr;
    RecordCommands* m_records = nullptr;
    PictureCommands* m_pictures = nullptr;
    ViewOptions* m_view = nullptr;
    ExportCommands* m_exportCommands = nullptr;
    BackupCommands* m_backupCommands = nullptr;
    MovieCommands* m_movies = nullptr;
    HelpForm* m_helpForm = nullptr;
    StatForm* m_statForm = nullptr;
    FindForm* m_findForm = nullptr;

    QString m_lastOpenError;
    bool m_formCreating = true;
    bool m_shown = false;
    bool m_formShowPending = false;
    QPointer<MovieForm> m_movieCard;
    int m_movieCardLeft = 0;
    int m_movieCardTop = 0;
    int m_mainMaxPercent = 100;
    int m_secondMaxPercent = 100;

    QList<QToolBar*> m_toolBars;
    QProgressBar* m_openProgress = nullptr;
    QTimer* m_openProgressTimer = nullptr;
    HotSpotSplitter* m_mainSplitter = nullptr;
    QSplitter* m_secondSplitter = nullptr;
    QMenu* m_listMenu = nullptr;
    QMenu* m_movieMenu = nullptr;
    QMenu* m_imageMenu = nullptr;
    QLabel* m_baseStatusPane = nullptr;
    QLabel* m_numStatus = nullptr;
    QLabel* m_dbStateStatus = nullptr;
    QLabel* m_clockStatus = nullptr;
    QTimer* m_clockTimer = nullptr;
};
