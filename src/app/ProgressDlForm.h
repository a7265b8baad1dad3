#pragma once
// "Загрузка...": the small window shown while a gateway call or a download lasts. It stays on top,
// centred on the main window, and takes the program's input for as long as it is up (the windows
// under it still repaint: no call blocks the GUI thread). It shows the moving animation for a
// search, the progress bar for a download, or neither; "Отмена" (or Escape) tells its user to end
// the call. Made once and kept for the whole run; its users show it before a call and hide it after.

#include <QDialog>

class FileDownload;
class ProgressAnimation;
class QProgressBar;
class QPushButton;

class ProgressDlForm : public QDialog
{
    Q_OBJECT
public:
    /// mainWindow: the window it is centred on.
    explicit ProgressDlForm(QWidget* mainWindow);

    /// Shows the window with or without the animation and the bar (the bar at 0 %).
    void start(bool animation, bool bar);
    /// Hides the window, the animation and the bar.
    void finish();
    void setPercent(int percent);
    /// DownloadFile's progress: the bar at 0 % and shown, moved by the download's blocks, at 100 %
    /// when it ends (however it ends) and hidden again.
    void follow(FileDownload* download);

    QProgressBar* progressBar() const { return m_bar; }
    ProgressAnimation* animation() const { return m_animation; }

signals:
    /// "Отмена" or Escape: the user wants the call ended.
    void cancelled();

public slots:
    void reject() override;

private:
    void centreOnMainWindow();

    QWidget* m_mainWindow;
    ProgressAnimation* m_animation;
    QProgressBar* m_bar;
    QPushButton* m_cancelButton;
};
