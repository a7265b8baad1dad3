#pragma once
// "Загрузить постер": finds a film's posters through the gateway, shows their previews side by side
// and, on a double-click, downloads the chosen poster as the picture of the disk or content item
// the opener names, recording the poster's address in the record's ImgURL.
//
// The previews of the last search live in the data folder's "temp" folder, which is emptied and
// removed when a search starts and when the window closes. The gateway calls and downloads run in
// a local event loop while the window's controls are hidden, so that the bar moves and closing the
// window can end them. Made once and kept for the whole run.

#include "PictureCommands.h"

#include <QDialog>
#include <QPointer>
#include <QStringList>

#include <functional>

class CatalogueModel;
class GatewayClient;
class NetworkTransfer;
class ProgressDlForm;
class QComboBox;
class QLabel;
class QListWidget;
class QListWidgetItem;
class QProgressBar;
class QPushButton;

class DlPosterForm : public QDialog
{
    Q_OBJECT
public:
    /// Where a chosen poster goes: the picture file and the record whose ImgURL gets its address.
    struct Target
    {
        PictureCommands::Target picture;
        bool editorVisible = false; ///< the disk editor shows the record (its disk row is current)
    };
    using TargetFinder = std::function<Target()>;

    static constexpr int CompactHeight = 75;
    static constexpr int TallHeight = 360;
    static constexpr int FormWidth = 464;

    /// mainWindow: the window it is centred on and stays above; it is not its parent.
    DlPosterForm(CatalogueModel* model, GatewayClient* gateway, ProgressDlForm* progress, QWidget* mainWindow);
    ~DlPosterForm() override;

    /// The picture-target rule, asked when a poster is chosen.
    void setTargetFinder(TargetFinder finder) { m_targetFinder = std::move(finder); }

    /// Shows the window, modal to the whole program; returns at once.
    void showPosters();

    /// "temp" in the data folder.
    QString downloadFolder() const;
    /// The poster addresses of the last list, in list order.
    QStringList posterAddresses() const { return m_posterAddresses; }

    void loadPosterButtonClick();
    /// SearchPosters: the number of posters, -1 for a failed connection or file, -2 for a gateway
    /// error already shown, -3 when the window was closed meanwhile.
    int searchPosters(const QString& title, const QString& folder);
    void clearDownloadFolder(const QString& folder);
    void postersViewerDblClick();

protected:
    void done(int result) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildControls();
    void formShow();
    void formClose();
    void makePlainBox();
    void loadPreviews(const QString& folder);
    void placeAt(int height, int topFromCentre);
    void centreOnMainWindow(int height);
    /// Runs the local event loop until transfer reports; false when the window was closed meanwhile.
    bool wait(NetworkTransfer* transfer);
    /// Downloads the chosen poster and makes it the target's picture; false with the message shown.
    void storePoster(const Target& target, const QString& address);
    bool writeImgUrl(const Target& target, const QString& address, QString* error);

    CatalogueModel* m_model;
    GatewayClient* m_gateway;
    ProgressDlForm* m_progress;
    QWidget* m_mainWindow;
    TargetFinder m_targetFinder;

    QLabel* m_titleLabel = nullptr;
    QComboBox* m_titleBox = nullptr;
    QPushButton* m_searchButton = nullptr;
    QProgressBar* m_bar = nullptr;
    QLabel* m_numPostersLabel = nullptr;
    QListWidget* m_viewer = nullptr;

    QStringList m_filmIds;
    QStringList m_posterAddresses;
    QPointer<NetworkTransfer> m_running;
    bool m_closing = false;
};
