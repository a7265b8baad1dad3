#pragma once
// "Расширенное редактирование комментариев": the extended comment editor with its formatting tool bars and
// the comment templates. It edits its own document; the disk editor hands the comment over as RTF with
// setRtf() before exec() and takes it back with rtf() afterwards, storing it the way its own comment box
// does. Templates are read from and saved to the data folder given at construction. Its bars can be
// moved, floated and hidden like the main window's; their layout is kept between showings.

#include <QDialog>

class AppSettings;
class QAction;
class QActionGroup;
class QMainWindow;
class QComboBox;
class QTextEdit;
class QToolBar;

class RichEditForm : public QDialog
{
    Q_OBJECT
public:
    /// With settings, the bars take the main window's look and keep their layout under "EditBars".
    explicit RichEditForm(const QString& dataFolder, QWidget* parent = nullptr, AppSettings* settings = nullptr);

    /// Replaces the text with a comment as stored (RTF, plain text or empty); the text counts as unmodified.
    void setRtf(const QString& rtf);
    /// The text as RTF, or an empty string when there is no text.
    QString rtf() const;
    /// Whether the text changed since setRtf().
    bool isModified() const;

    QTextEdit* textEdit() const { return m_comRichEdit; }

signals:
    /// A template was saved under a name; lists of templates elsewhere are out of date.
    void templatesChanged();

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildControls();
    void formShow();
    void fillTemplateList();
    void refreshFormatControls();
    void saveButtonClick();
    void templatesListClick(int index);
    void delButtonClick();
    void boldButtonClick();
    void alignButtonClick(QAction* action);
    void fontComboChange(const QString& family);
    void sizeComboChange(const QString& text);
    void fontColorComboChange(int index);
    void clearTextColour();
    void showContextMenu(const QPoint& position);
    QAction* toolAction(QToolBar* bar, const QString& name, const QString& icon, const QString& text);

    QString m_dataFolder;
    AppSettings* m_settings = nullptr;
    QMainWindow* m_barHost = nullptr;
    QTextEdit* m_comRichEdit = nullptr;
    QToolBar* m_standardBar = nullptr;
    QToolBar* m_formatBar = nullptr;
    QAction* m_saveButton = nullptr;
    QComboBox* m_templatesList = nullptr;
    QAction* m_cutButton = nullptr;
    QAction* m_copyButton = nullptr;
    QAction* m_pasteButton = nullptr;
    QComboBox* m_fontCombo = nullptr;
    QComboBox* m_sizeCombo = nullptr;
    QAction* m_boldButton = nullptr;
    QAction* m_italicButton = nullptr;
    QAction* m_underLnButton = nullptr;
    QActionGroup* m_alignGroup = nullptr;
    QAction* m_leftButton = nullptr;
    QAction* m_centerButton = nullptr;
    QAction* m_rightButton = nullptr;
    QComboBox* m_fontColorCombo = nullptr;
    // Raised when a format control takes the focus: only then do its changes reach the text, so that
    // refreshing the controls from the text never writes back into it.
    bool m_formatControlFlag = false;
};
