#pragma once
// "Редактирование": the modal disk editor. It holds no copy of the data: its controls are bound to
// the current records of the shared data module (the disk DiskTable is on, that disk's contents in
// ConTable) and every change goes into those records at once. Closing decides what stays: a disk
// that "Новый" has just created (DiscardOnClose) is deleted again with its contents, movie rows,
// history and picture files unless OK confirmed it; otherwise the checks of validateDisk() must pass
// and the lend is recorded. Either way the main window's lists are re-read and the disk re-selected.
//
// The hand-over is one call, beginNewDisk() or beginDisk(), followed by exec() (or open()). The rules
// of the edit (lending fields, checks, what closing keeps) are DiskEditSession's; the picture
// buttons go through the picture commands shared with the main window; closing re-reads the lists
// through the catalogue model, whose signals bring the main window up to date.

#include "DiskEditSession.h"
#include "DriveScan.h"
#include "PictureCommands.h"

#include <QDialog>
#include <QVariant>

#include <functional>

class AppSettings;
class BaseDataModule;
class CatalogueModel;
class DataGrid;
class Dataset;
class HelpForm;
class QAction;
class QActionGroup;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QFrame;
class QGroupBox;
class QGridLayout;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QSpinBox;
class QTabBar;
class QTextEdit;
class QToolButton;

class EditForm : public QDialog
{
    Q_OBJECT
public:
    /// settings keeps the drive scanned last; without them the first drive is checked.
    EditForm(CatalogueModel* model, PictureCommands* pictures, AppSettings* settings, QWidget* parent);
    ~EditForm() override;

    /// "Новый": appends a new disk with its defaults and readies the editor on it; it is deleted again
    /// unless OK keeps it. False (after saying why) when the disk could not be made.
    bool beginNewDisk();
    /// "Редактировать": readies the editor on the disk with this key. commentFocused: the main window's
    /// comment viewer had the focus, so the editor starts on that comment (the content item's when
    /// contentComment).
    bool beginDisk(qint64 diskKey, bool commentFocused = false, bool contentComment = false);

    /// LoadCategories: one check item per category in table order, in two columns above five; for
    /// an existing disk (newDisk false) item i is checked when the disk's Cat<i> is.
    void loadCategories(bool newDisk);
    /// DiscardOnClose: the disk shown is new and is deleted again unless OK confirms it. The value
    /// set before showing is also the one a failed check returns to.
    void setDiscardOnClose(bool discard);
    bool discardOnClose() const { return m_discardOnClose; }
    /// "Отмена" is offered for a new disk only.
    void setCancelEnabled(bool enabled);

    /// DeleteCurrentContent: the current content item with its movie row and picture file.
    bool deleteCurrentContent();
    /// RefreshContentTabs: the content tabs and the content column's caption follow the list.
    void refreshContentTabs();
    /// HasMovieCategory: a checked category is a film category.
    bool hasMovieCategory() const;
    /// ValidateDisk: the checks before a confirmed close; a failure is shown and answers false.
    bool validateDisk();

    /// LoadImageButtonClick: loads a JPEG or PNG file as the picture of the picture tab's record.
    void loadImageButtonClick();
    /// DeleteImageButtonClick: deletes the picture of the picture tab's record after asking.
    void deleteImageButtonClick();

    /// Where the drive menu finds the machine's optical drives and their mounts.
    void setDriveSources(const DriveScan::Sources& sources) { m_driveSources = sources; }

    /// FillDriveMenu: one radio item per optical drive ("D1", "D2", ...; caption root, blank, model)
    /// with the remembered one checked, then "Папка..." for any other medium or folder.
    void fillDriveMenu();
    /// ScanDriveButtonClick: the button (item nullptr) scans the checked drive; a drive item checks
    /// and scans its drive; "Папка..." scans a folder picked in a dialog. The old items go first when
    /// the user wants them to.
    void scanDriveButtonClick(QAction* item);
    /// SaveDriveIndex / LoadDriveIndex: the settings value "Drive".
    void saveDriveIndex(int index);
    int loadDriveIndex() const;

    /// The movie information editor: it shows MovieTable's current row (an appended row when newRecord)
    /// and, once closed, tells closed whether every field it shows is empty. Until one is installed the
    /// movie button does nothing.
    using MovieWizard = std::function<void(bool newRecord, std::function<void(bool allEmpty)> closed)>;
    void setMovieWizard(MovieWizard wizard) { m_movieWizard = std::move(wizard); }
    /// The poster download for the picture tab's record; until one is installed the poster button
    /// stays disabled.
    void setPosterDownload(std::function<void()> download) { m_posterDownload = std::move(download); }
    /// The picture tab's record: the disk's, or the current content item's on the content tab.
    PictureCommands::Target pictureTarget() const;

protected:
    void showEvent(QShowEvent* event) override;
    void done(int result) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    /// What the editor holds of the disk: its row, its items with their comments, its categories.
    struct Snapshot
    {
        QVariantList disk;
        QVariantList contents;
        QList<bool> categories;
        bool operator==(const Snapshot& other) const
        {
            return disk == other.disk && contents == other.contents && categories == other.categories;
        }
    };
    Snapshot snapshot() const;

    void buildControls();
    void formShow();
    bool formClose();

    void fillBorrowers();
    void fillDiskTypes();
    void showDiskValues();
    void setLendControlsEnabled(bool enabled);
    bool storeCategories(QString* error = nullptr);
    bool editDisk();
    bool currentContentHasText() const;
    int categoryCount() const;

    void numSpinEditChange(int value);
    void homeCheckBoxClick();
    void dateSelectChange();
    void peopleLookupComboboxChange(int index);
    void addPeopleButtonClick();
    void catCheckGroupChange();
    void addCatButtonClick();
    void editCatButtonClick();
    void diskTypeChange(int index);
    void diskTypeNotInList();
    void titleEditChange(const QString& text);
    void conEditChange(const QString& text);
    void addConButtonClick();
    void editConButtonClick();
    void delConButtonClick();
    void conTableScrolled();
    void richEditTabControlChange();
    void bindComment();
    void comRichEditChange();
    void additionBitBtnClick();
    void fillTemplateMenu();
    void templateClick(QAction* item);
    bool storeCommentRecord();
    void imageTabControlTabClick();
    void enableMovieButtons(bool on);
    void movieWizardBitBtnClick();
    void dlPosterBitBtnClick();
    bool scanRoot(const QString& root, bool clearFirst);
    bool clearContents();
    void okButtonClick();
    void cancelButtonClick();
    /// Shows the picture file read to the picture box's size; "" hides the picture.
    void showPicture(const QString& path);
    bool anyContentWithText() const;
    QWidget* messageParent();

    CatalogueModel* m_model;
    BaseDataModule* m_data;
    PictureCommands* m_pictures;
    AppSettings* m_settings;
    DiskEditSession m_session;

    QSpinBox* m_numSpinEdit = nullptr;
    QCheckBox* m_homeCheckBox = nullptr;
    QDateEdit* m_dateSelect = nullptr;
    QComboBox* m_peopleLookupCombobox = nullptr;
    QToolButton* m_addPeopleButton = nullptr;
    QGroupBox* m_catCheckGroup = nullptr;
    QGridLayout* m_catLayout = nullptr;
    QList<QCheckBox*> m_catChecks;
    QToolButton* m_addCatButton = nullptr;
    QToolButton* m_editCatButton = nullptr;
    QComboBox* m_diskTypeDBLookupComboBoxEh = nullptr;
    QLineEdit* m_titleEdit = nullptr;
    QLineEdit* m_conEdit = nullptr;
    QToolButton* m_addConButton = nullptr;
    QToolButton* m_editConButton = nullptr;
    QToolButton* m_delConButton = nullptr;
    DataGrid* m_conGrid = nullptr;
    QToolButton* m_scanDriveButton = nullptr;
    QMenu* m_drivesPopupMenu = nullptr;
    QActionGroup* m_driveGroup = nullptr;
    QAction* m_folderItem = nullptr;
    DriveScan::Sources m_driveSources;
    QList<DriveScan::Drive> m_drives;
    QTabBar* m_richEditTabControl = nullptr;
    QTextEdit* m_comRichEdit = nullptr;
    QToolButton* m_additionBitBtn = nullptr;
    QToolButton* m_templateMenuButton = nullptr;
    QMenu* m_templatesPopupMenu = nullptr;
    QTabBar* m_imageTabControl = nullptr;
    QFrame* m_imagePanel = nullptr;
    QLabel* m_dvdEditImage = nullptr;
    QToolButton* m_loadImageButton = nullptr;
    QToolButton* m_deleteImageButton = nullptr;
    QWidget* m_movieWizardBevel = nullptr;
    QWidget* m_dlPosterBevel = nullptr;
    QPushButton* m_movieWizardBitBtn = nullptr;
    QPushButton* m_dlPosterBitBtn = nullptr;
    QPushButton* m_okButton = nullptr;
    QPushButton* m_cancelButton = nullptr;

    bool m_discardOnClose = false;
    bool m_discardAtOpen = false;
    bool m_commentFocused = false;
    bool m_contentComment = false;
    bool m_closing = false;
    bool m_closeUnchanged = false;
    Snapshot m_openSnapshot;
    HelpForm* m_helpForm = nullptr;
    bool m_loading = false;
    bool m_loadingComment = false;
    Dataset* m_commentDataset = nullptr;
    MovieWizard m_movieWizard;
    std::function<void()> m_posterDownload;
};
