#include "ProgressForm.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>

namespace {
// Often enough for a window that feels alive, rarely enough to cost nothing per row.
constexpr qint64 EventInterval = 40;
} // namespace

ProgressForm::ProgressForm(QWidget* parent)
    : WorkProgressDialog(parent)
{
    setObjectName(QStringLiteral("ProgressForm"));
    setWindowTitle(QStringLiteral("Выполняется экспорт..."));
    auto* layout = new QVBoxLayout(this);
    m_exportProgressBar = new QProgressBar(this);
    m_exportProgressBar->setObjectName(QStringLiteral("ExportProgressBar"));
    m_exportProgressBar->setRange(0, 100);
    m_exportProgressBar->setMinimumWidth(320);
    m_initLabel = new QLabel(QStringLiteral("Инициализация..."), this);
    m_initLabel->setObjectName(QStringLiteral("InitLabel"));
    m_initLabel->setAlignment(Qt::AlignCenter);
    layout->addWidget(m_exportProgressBar);
    layout->addWidget(m_initLabel);
    m_exportProgressBar->hide();
    setFixedSize(sizeHint());
}

void ProgressForm::start()
{
    m_exportProgressBar->setValue(0);
    m_exportProgressBar->hide();
    m_initLabel->show();
    setRunning(true);
    showCentred();
    repaint();
    if (QWidget* owner = parentWidget())
        owner->repaint();
    QCoreApplication::processEvents();
    m_sinceEvents.start();
}

void ProgressForm::wordExportProgress(quint32 min, quint32 max, quint32 position, const QString&, bool&)
{
    const quint32 span = max - min;
    const int percent = span == 0 ? 0 : int(qBound(qint64(0), qRound64(position * 100.0 / span), qint64(100)));
    m_exportProgressBar->setValue(percent);
    const bool first = position == min;
    if (first) {
        m_exportProgressBar->show();
        m_initLabel->hide();
        repaint();
    }
    // The window stays up after the last report: the office formats are assembled after the walk.
    if (first || position == max || !m_sinceEvents.isValid() || m_sinceEvents.elapsed() >= EventInterval) {
        QCoreApplication::processEvents();
        m_sinceEvents.start();
    }
}

void ProgressForm::finish()
{
    setRunning(false);
    hide();
    m_exportProgressBar->hide();
    m_initLabel->show();
}
