#pragma once
// Base of the small progress windows of long work (exports, backups, copies): on top of the main
// window, application-modal so that nothing changes the catalogue under the running work, without a
// close button, and deaf to Escape and close requests while the work runs.

#include <QDialog>

class WorkProgressDialog : public QDialog
{
    Q_OBJECT
public:
    explicit WorkProgressDialog(QWidget* parent = nullptr);

protected:
    void setRunning(bool running) { m_running = running; }
    /// Shows the window centred on the window it belongs to.
    void showCentred();
    bool isRunning() const { return m_running; }
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    bool m_running = false;
};
