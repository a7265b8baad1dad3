#include "ProgressBkForm.h"

#include "BackupArchive.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QProgressBar>
#include <QVBoxLayout>

ProgressBkForm::ProgressBkForm(QWidget* parent)
    : WorkProgressDialog(parent)
{
    setObjectName(QStringLiteral("ProgressBkForm"));
    auto* layout = new QVBoxLayout(this);
    m_bkProgressBar = new QProgressBar(this);
    m_bkProgressBar->setObjectName(QStringLiteral("BkProgressBar"));
    m_bkProgressBar->setRange(0, 100);
    m_bkProgressBar->setMinimumWidth(320);
    layout->addWidget(m_bkProgressBar);
    setFixedSize(sizeHint());
}

void ProgressBkForm::start(const QString& caption)
{
    setWindowTitle(caption);
    m_bkProgressBar->setValue(0);
    setRunning(true);
    showCentred();
    QCoreApplication::processEvents();
}

bool ProgressBkForm::showBackupProgress(qint64 done, qint64 total)
{
    m_bkProgressBar->setValue(BackupArchive::progressPercent(done, total));
    QCoreApplication::processEvents();
    return true;
}

void ProgressBkForm::finish()
{
    setRunning(false);
    hide();
}

int ProgressBkForm::percent() const
{
    return m_bkProgressBar->value();
}
