#pragma once
// The small window that shows how far a backup, a restore or a copy of the catalogue has got. It
// stays on top of the main window and blocks input to every other window while it is up, so that the
// catalogue cannot be changed under a running copy; pending events are let through after every block,
// so the windows repaint and can be moved while the work goes on. The commands own it.

#include "WorkProgressDialog.h"

class QProgressBar;

class ProgressBkForm : public WorkProgressDialog
{
    Q_OBJECT
public:
    explicit ProgressBkForm(QWidget* parent = nullptr);

    /// Sets the caption and the bar to 0 and shows the window centred on its parent.
    void start(const QString& caption);
    /// ShowBackupProgress: the bar shows BackupArchive::progressPercent(done, total), then pending
    /// events are processed. Returns true (the work is never cancelled from here).
    bool showBackupProgress(qint64 done, qint64 total);
    /// Hides the window.
    void finish();

    int percent() const;

private:
    QProgressBar* m_bkProgressBar;
};
