#pragma once
// The settings window of the automatic backup at close: off, a fixed period or every n days, and the
// archive file that every automatic backup overwrites. It reads the settings ("AutoBk") at every
// showing and writes them only on OK after a change; it never runs a backup itself.

#include <QDialog>

class AppSettings;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;

class AutoBackUpForm : public QDialog
{
    Q_OBJECT
public:
    /// settings stays owned by the caller and must outlive the window.
    explicit AutoBackUpForm(AppSettings* settings, QWidget* parent = nullptr);

    /// Whether a control was changed since the settings were read.
    bool isChanged() const { return m_changed; }

    /// Whether path can take an automatic backup: an absolute file name in an existing folder.
    static bool isUsableArchivePath(const QString& path);

public slots:
    void okButtonClick();
    void cancelButtonClick();
    void fileButtonEditButtonClick();

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void formShow();
    void noRadioButtonClick();
    void fileButtonEditChange();
    /// DaysSpinEditKeyPress: true when the typed key is to be swallowed.
    bool daysSpinEditKeyPress(QKeyEvent* event) const;
    int chosenDays() const;

    AppSettings* m_settings;
    bool m_changed = false;

    QGroupBox* m_autoBkGroupBox;
    QRadioButton* m_noRadioButton;
    QRadioButton* m_periodRadioButton;
    QComboBox* m_periodComboBox;
    QRadioButton* m_daysRadioButton;
    QSpinBox* m_daysSpinEdit;
    QLabel* m_fileLabel;
    QLineEdit* m_fileButtonEdit;
    QPushButton* m_okButton;
    QPushButton* m_cancelButton;
};
