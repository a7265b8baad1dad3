#pragma once
// The main window: the two list pages (disks, all contents), the current disk's categories and
// contents, the information panel, and the catalogue's life cycle (open on first show, close on
// close). It owns the process-wide data folder and the settings; the data module is shared with
// every other window, which hand records to one another by positioning its datasets.

#include <QHash>

#include <functional>
#include <QMainWindow>
#include <QPixmap>
#include <QPointer>

class AppSettings;
class BaseDataModule;
class DataGrid;
class BackupCommands;
class EditForm;
class HelpForm;
class Dataset;
class ExportCommands;
class MoviePage;
class QAction;
class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QScrollArea;
class QSplitter;
class QTabWidget;
class QTextBrowser;
class QTimer;
class QToolBar;

class MainForm : public QMainWindow
{
    Q_OBJECT
public:
    /// FormCreate: fixes the data folder from the arguments (without the program name), sets the
    /// caption and restores the layouts. Never touches the database.
    MainForm(BaseDataModule* data, AppSettings* settings, const QStringList& arguments, QWidget* parent = nullptr);
    ~MainForm() override;

    QString dataFolder() const { return m_dataFolder; }
    QString databaseFileName() const;
    BaseDataModule* dataModule() const { return m_data; }
    AppSettings* appSettings() const { return m_settings; }
    int relocateKey() const { return m_relocateKey; }
    void setRelocateKey(int key) { m_relocateKey = key; }
    bool isDiskPage() const;
    /// True once the window's first showing has opened (or failed to open) the catalogue.
    bool isStarted() const { return !m_formCreating; }
    QAction* action(const QString& name) const { return m_actions.value(name); }
    ExportCommands* exportCommands() const { return m_exportCommands; }
    BackupCommands* backupCommands() const { return m_backupCommands; }
    /// The disk editor, made on first use and kept for the whole run.
    EditForm* editForm();
    /// The help window, made on first use.
    HelpForm* helpForm();
    int menuStyle() const { return m_menuStyle; }
    int mainSplitterPercent() const;
    int secondSplitterPercent() const;
    void setMainSplitterPercent(int percent);
    void setSecondSplitterPercent(int percent);

    bool openDatabase();
    /// Why the last openDatabase() failed (shown as the error's details).
    QString lastOpenError() const { return m_lastOpenError; }
    bool closeDatabase();
    void enableMainWindow(bool enabled);
    bool wasRunBefore();
    void loadMenuStyle();
    /// Menu style 1 standard flat, 2 Windows XP, 3 Office 2003.
    void setMenuStyle(int style);
    /// Menu animation by tag: 1 none, 2 fade, 3 slide, 4 unfold, 5 random.
    void setMenuAnimation(int tag);
    void setLargeIcons(bool large);
    void saveMenuStyle();
    void updateCommandStates();
    void updateCounters();
    void showCategoryCaptions();
    void applyGridSorting();
    void reopenDiskContents();
    void refreshInfoPanel();
    /// Whether picture commands act on the current content item of the disk's content grid.
    bool contentPictureTarget() const { return m_contentPictureTarget; }

    // Filters and quick search.
    void setContentsCondition(const QString& condition);
    void resetButtonClick();
    void allButtonClick();
    void findEditChange();
    void searchTimerTimer();
    /// Opening a filter menu: "Сбросить фильтр" and the check marks show the filter in force.
    void filtrItemClick();
    void homeItemClick();
    void catItemClick();
    bool isSearchArmed() const { return m_searchArmed; }

    // Record commands.
    void newButtonClick();
    void editButtonClick();
    void delButtonClick();
    void inOutButtonClick();
    void goNumButtonClick();
    /// NumEditChange: the committed go-to text selects that disk in the list as filtered and searched.
    void numEditChange();
    /// Attaches or detaches the row-change notifications of the two list queries.
    void setScrollHandlers(bool on);
    /// The lend-to dialog: shown with DiskTable in edit mode, it sets the borrower and says whether
    /// the user confirmed.
    void setLendDialog(std::function<bool()> dialog) { m_lendDialog = std::move(dialog); }

    // Information panel.
    void updateMovieTab();
    /// The dataset whose "Comment" the comment viewer shows.
    Dataset* commentDataset() const;
    void saveImageButtonClick();

    // Handlers of the data module's row-change notifications.
    void conTableAfterScroll();
    void diskQueryAfterScroll();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildActions();
    void buildMenus();
    void buildToolBars();
    void buildCentralArea();
    void buildStatusBar();
    QAction* makeAction(const QString& name, const QString& caption, const QString& hint = QString(),
                        const QKeySequence& shortcut = QKeySequence());

    void formShow();
    void formClose();
    void formResize();
    void applyFormPlacement();
    void saveFormPlacement();

    void gridControlPageChange();
    void firstButtonClick();
    void priorButtonClick();
    void nextButtonClick();
    void lastButtonClick();
    void gridTitleClick(DataGrid* grid, int column);
    void updateStateStatus();
    void updateClock();
    void homeDBCheckBoxClick();
    void refreshDiskCard();
    void applyFilter(const QString& filterText, const QString& condition);
    void catButtonClick(int index);
    void movieButtonClick();
    void refreshComment();
    bool isMainActive() const;
    void conGridEnter();
    void conGridExit();

    BaseDataModule* m_data;
    AppSettings* m_settings;
    QString m_dataFolder;
    QString m_lastOpenError;
    int m_relocateKey = 0;
    int m_goNumValue = -1;
    bool m_formCreating = true;
    bool m_searchArmed = false;
    bool m_shown = false;
    bool m_formShowPending = false;
    bool m_databaseOpen = false;
    bool m_contentPictureTarget = false;
    int m_movieCardLeft = 0;
    int m_movieCardTop = 0;
    int m_menuStyle = 2;
    int m_menuAnimation = 1;
    int m_mainMaxPercent = 100;
    int m_secondMaxPercent = 100;

    struct GridSort {
        int column = 0;
        bool descending = false;
    };
    GridSort m_diskSort;
    GridSort m_conSort;

    QHash<QString, QAction*> m_actions;
    QHash<QString, QMenu*> m_menus;
    QList<QToolBar*> m_toolBars;

    QSplitter* m_mainSplitter = nullptr;
    QSplitter* m_secondSplitter = nullptr;
    QTabWidget* m_gridControl = nullptr;
    DataGrid* m_diskGrid = nullptr;
    DataGrid* m_allConGrid = nullptr;
    DataGrid* m_conGrid = nullptr;
    QTabWidget* m_infoControl = nullptr;
    QTextBrowser* m_comRichEdit = nullptr;
    QWidget* m_movieTabSheet = nullptr;
    QGroupBox* m_catGroupBox = nullptr;
    QCheckBox* m_catBoxes[10] = {};
    QGroupBox* m_diskGroupBox = nullptr;
    QLabel* m_diskNumberLabel = nullptr;
    QLabel* m_diskTitleLabel = nullptr;
    QCheckBox* m_homeDBCheckBox = nullptr;
    QWidget* m_whoWhenPanel = nullptr;
    QLabel* m_dateOutLabel = nullptr;
    QLabel* m_whoLabel = nullptr;
    QWidget* m_imageMenuPanel = nullptr;
    QGroupBox* m_imageGroupBox = nullptr;
    QLabel* m_dvdImage = nullptr;
    QMenu* m_imageMenu = nullptr;
    QLineEdit* m_numEdit = nullptr;
    QLineEdit* m_findEdit = nullptr;
    QLabel* m_baseStatusPane = nullptr;
    QLabel* m_numStatus = nullptr;
    QLabel* m_dbStateStatus = nullptr;
    QLabel* m_clockStatus = nullptr;
    QTimer* m_clockTimer = nullptr;
    QTimer* m_searchTimer = nullptr;
    MoviePage* m_moviePage = nullptr;
    QScrollArea* m_movieScroll = nullptr;
    QMenu* m_listMenu = nullptr;
    QMenu* m_movieMenu = nullptr;
    QString m_shownComment;
    bool m_commentShown = false;
    QPixmap m_picture;
    std::function<bool()> m_lendDialog;
    ExportCommands* m_exportCommands = nullptr;
    BackupCommands* m_backupCommands = nullptr;
    EditForm* m_editForm = nullptr;
    HelpForm* m_helpForm = nullptr;
};
