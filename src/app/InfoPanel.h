#pragma once
// The main window's information panel of the current record: below the lists the comment viewer
// and the movie page; on the right the disk's categories, its contents (or, on the contents page,
// the disk card) and the picture. It follows the current rows of the shared datasets and the
// catalogue's signals; the main window only places its two areas and tells it which page is shown.

#include "PictureCommands.h"

#include <QObject>
#include <QString>

class ActionSet;
class CatalogueModel;
class DataGrid;
class Dataset;
class MoviePage;
class QCheckBox;
class QGroupBox;
class QLabel;
class QMenu;
class QScrollArea;
class QTabWidget;
class QTextBrowser;
class QTimer;
class QWidget;

class InfoPanel : public QObject
{
    Q_OBJECT
public:
    InfoPanel(CatalogueModel* model, ActionSet* actions, QWidget* window);

    /// BottomPanel: the comment viewer and the movie page.
    QWidget* bottomArea() const { return m_bottomPanel; }
    /// RightPanel: categories, the disk's contents or card, the picture.
    QWidget* rightArea() const { return m_rightPanel; }
    DataGrid* conGrid() const { return m_conGrid; }
    void setImageMenu(QMenu* menu);
    void setMovieMenu(QMenu* menu);

    /// The page of the lists shown: the disks page shows the disk's contents, the contents page the
    /// disk card; the comment and picture follow the page's record.
    void setDiskPage(bool diskPage);
    /// EnableMainWindow's part: the movie tab and the picture menu need an open catalogue.
    void setCatalogueEnabled(bool enabled);

    /// ContentPictureTarget: picture commands act on the current item of the disk's content grid.
    bool contentPictureTarget() const { return m_contentPictureTarget; }
    /// The dataset whose "Comment" the comment viewer shows.
    Dataset* commentDataset() const;
    bool commentHasFocus() const;
    /// The picture that picture commands of the main window act on (no path when there is no
    /// record); forDelete leaves the content grid's focus out of it.
    PictureCommands::Target pictureTarget(bool forDelete) const;
    /// The file of the picture shown, for "Сохранить изображение..."; "" when none is shown.
    QString picturePath() const { return m_picturePath; }

    void refreshInfoPanel();
    void updateMovieTab();
    /// The movie page's tab is shown: the current item is a film with its movie record.
    bool isMoviePageOffered() const;
    void showCategoryCaptions();
    void refreshDiskCard();
    void refreshComment();
    /// "Содержимое (N)": the caption of the disk's content grid.
    void updateContentTitle(bool withCount);
    /// Handlers of the data module's row-change notifications.
    void conTableAfterScroll();
    void diskQueryAfterScroll();
    /// Hides the picture and the movie page (the catalogue is closed, or a new disk is being made).
    void clearForNewRecord();
    void hidePicture();
    /// The movie page lays its columns out again (the panel's width changed).
    void resetMovieColumns();
    /// "Загрузить постер из Интернета..." is offered for films once the poster window runs it.
    void setPosterCommandAvailable(bool available) { m_posterAvailable = available; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildBottomArea(QWidget* window);
    void buildRightArea(QWidget* window);
    void homeDBCheckBoxClick();
    bool isMainActive() const;
    void setCommentHint(bool content);
    void conGridEnter();
    /// The movie editor changed the record: a record still being edited is not shown.
    void movieChanged();
    void conGridExit();
    /// Reads the picture file scaled to the picture box, or says in the box that it cannot.
    void showPicture(const QString& path);

    CatalogueModel* m_model;
    ActionSet* m_actions;
    QWidget* m_window;
    bool m_diskPage = true;
    bool m_contentPictureTarget = false;
    bool m_posterAvailable = false;

    QWidget* m_bottomPanel = nullptr;
    QTabWidget* m_infoControl = nullptr;
    QTextBrowser* m_comRichEdit = nullptr;
    QWidget* m_movieTabSheet = nullptr;
    MoviePage* m_moviePage = nullptr;
    QScrollArea* m_movieScroll = nullptr;

    QWidget* m_rightPanel = nullptr;
    QGroupBox* m_catGroupBox = nullptr;
    QCheckBox* m_catBoxes[10] = {};
    DataGrid* m_conGrid = nullptr;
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
    QLabel* m_noImageLabel = nullptr;
    QTimer* m_rescaleTimer = nullptr;

    QString m_shownComment;
    bool m_commentShown = false;
    QString m_picturePath;
};
