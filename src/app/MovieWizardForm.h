#pragma once
// "Информация о фильме": the movie information editor. It edits the current record of the data
// module's movie table (the record of the current content item), which its caller has put in edit
// or insert state: every control is bound to a field and writes into the record as it changes; the
// caller posts the record afterwards, or deletes it when the form was left empty (MovieRecord's
// hand-over). Its button fills the record from the movie site through the gateway: a search by
// the title, the first result fetched at once, the other results offered in a drop-down menu.
//
// The gateway calls run while the window's modal loop goes on; the progress window takes the input
// meanwhile and its "Отмена" ends the call. Made once and kept for the whole run: the close mode,
// the busy flag and the results menu stay between showings.

#include "Internet.h"

#include <QDialog>
#include <QHash>
#include <QJsonArray>
#include <QPointer>

#include <functional>

class CatalogueModel;
class Dataset;
class GatewayCall;
class GatewayClient;
class ProgressDlForm;
class QAction;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QScrollArea;
class QToolButton;

class MovieWizardForm : public QDialog
{
    Q_OBJECT
public:
    /// mainWindow: the window it is centred on and stays above; it is not its parent.
    MovieWizardForm(CatalogueModel* model, GatewayClient* gateway, ProgressDlForm* progress, QWidget* mainWindow);
    ~MovieWizardForm() override;

    /// The close mode: "Ok" keeps the record, "Cancel" deletes it when the window closes.
    QString closeMode() const { return m_closeMode; }
    void setCloseMode(const QString& mode) { m_closeMode = mode; }
    /// The caller's hand-over: an existing record can only be confirmed, a new one also cancelled.
    void setCancelEnabled(bool enabled);
    /// Shows the window, modal to the whole program, on the record the caller prepared (cancelable:
    /// "Отмена" offered and the close mode "Cancel"); once it is closed, closed gets IsMovieFormEmpty.
    /// The call returns at once: no nested event loop.
    void editRecord(bool cancelable, std::function<void(bool formEmpty)> closed);

    /// True while a search runs.
    bool isBusy() const { return m_busy; }
    QMenu* resultsMenu() const { return m_resultsMenu; }
    bool isResultsMenuAttached() const;

    /// IsMovieFormEmpty: no box of the window shows text, no number other than 0, bonus unticked.
    bool isMovieFormEmpty() const;
    /// ClearMovieForm: the record discarded (deleted when stored) and a new empty one started.
    void clearMovieForm();
    /// ShowAudioStreams: rows 1 to n in view with the buttons that fit.
    void showAudioStreams(int n);
    /// Search (the button while no results menu is attached).
    void loadInfoBitBtnClick();
    /// FetchMovie: gets one film and fills the record; done runs when the call is over (false when
    /// the user cancelled it).
    void fetchMovie(qint64 id, std::function<void(bool finished)> done);
    /// TickGenresFromText / RebuildGenreText / CloseGenreList.
    void tickGenresFromText();
    void rebuildGenreText();
    void closeGenreList();

protected:
    void showEvent(QShowEvent* event) override;
    void done(int result) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    enum class Kind { Text, Memo, Combo, Integer, Decimal, Year, Date, Check };
    struct Binding
    {
        QWidget* widget;
        QString field;
        Kind kind;
    };

    void buildControls();
    QWidget* buildAboutGroup();
    QWidget* buildTechGroup();
    QWidget* buildAudioGroup();
    QLabel* caption(const QString& text, QWidget* parent);
    QLineEdit* lineEdit(const QString& name, const QString& field, Kind kind, QWidget* parent);
    QComboBox* comboBox(const QString& name, const QString& field, const QStringList& choices, QWidget* parent);
    QDateEdit* dateEdit(const QString& name, const QString& field, QWidget* parent);
    void bind(QWidget* widget, const QString& field, Kind kind);

    Dataset* movie() const;
    bool isEditing() const;
    /// Shows the record's values in every bound control.
    void loadFromRecord();
    /// Writes a control's value into the record (not while the controls are being loaded).
    void store(const QString& field, const QVariant& value);
    void commitNumber(QLineEdit* edit, const QString& field, Kind kind);

    void formShow();
    void okButtonClick();
    void cancelButtonClick();
    void titleDBEditChange();
    void refreshMpaaHint();
    void searchFinished(const Internet::GatewayReply& reply);
    void endSearch();
    /// FillResultsMenu: false when a result's id is not an integer.
    bool fillResultsMenu(const QJsonArray& list);
    void attachResultsMenu(bool attached);
    void resultsMenuItemClick(QAction* item);
    void fillMovieFromReply(const QJsonObject& movie);
    void addAudioStream(int row);
    void deleteAudioStream(int row);
    void setAudioCaption(int n);
    int audioBorder(int n) const;
    void genreButtonEditButtonClick();
    void focusChanged(QWidget* old, QWidget* now);
    /// Tracks the running call, so that "Отмена" and closing can end it.
    void track(GatewayCall* call);
    void message(const std::function<void()>& show);

    CatalogueModel* m_model;
    QWidget* m_mainWindow;
    GatewayClient* m_gateway;
    ProgressDlForm* m_progress;
    QString m_closeMode = QStringLiteral("Ok");
    bool m_busy = false;
    bool m_loading = false;
    QPointer<GatewayCall> m_call;
    QList<Binding> m_bindings;

    QLineEdit* m_title = nullptr;
    QLineEdit* m_genreEdit = nullptr;
    QAction* m_genreDropDown = nullptr;
    QListWidget* m_genreList = nullptr;
    QLineEdit* m_year = nullptr;
    QLineEdit* m_mpaa = nullptr;
    QToolButton* m_loadInfo = nullptr;
    QMenu* m_resultsMenu = nullptr;
    QCheckBox* m_bonusCheck = nullptr;
    QLineEdit* m_bonusEdit = nullptr;
    QGroupBox* m_audioGroup = nullptr;
    QScrollArea* m_audioScroll = nullptr;
    QWidget* m_audioPanel = nullptr;
    QToolButton* m_addButtons[5] = {}; // rows 1 to 4
    QToolButton* m_delButtons[6] = {}; // rows 2 to 5
    QWidget* m_audioBorders[6] = {}; // rows 1 to 5
    QPushButton* m_okButton = nullptr;
    QPushButton* m_cancelButton = nullptr;
    QToolButton* m_clearButton = nullptr;
    QString m_shownTitle;
    std::function<void(bool)> m_closed;
};
