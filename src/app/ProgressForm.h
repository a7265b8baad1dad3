#pragma once
// The small window that shows how far an export of a list has got ("Выполняется экспорт..."). It
// stays on top of the main window and blocks input to every other window while it is up, so that
// the list cannot be re-queried, filtered or exported a second time under a running export; pending
// events are let through as the rows go by, so the windows repaint and can be moved meanwhile. An
// export runs to its end: the window has no close button and ignores Escape. The export commands
// own it.

#include "WorkProgressDialog.h"
#include <QElapsedTimer>

class QLabel;
class QProgressBar;

class ProgressForm : public WorkProgressDialog
{
    Q_OBJECT
public:
    explicit ProgressForm(QWidget* parent = nullptr);

    /// Shows the window centred on its parent with "Инициализация..." and repaints it and the parent.
    void start();
    /// WordExportProgress, the progress handler of every exporter: the bar shows position as a whole
    /// percentage of max - min (0 when they are equal); the first report (position = min) shows the
    /// bar in place of the label. Pending events are processed every few dozen milliseconds rather
    /// than after every row, which would cost more than a million-row export itself. aContinue is
    /// left as it is: an export runs to its end.
    void wordExportProgress(quint32 min, quint32 max, quint32 position, const QString& text, bool& aContinue);
    /// Hides the window once the export, its saving included, is over.
    void finish();

private:
    QProgressBar* m_exportProgressBar;
    QLabel* m_initLabel;
    QElapsedTimer m_sinceEvents;
};
