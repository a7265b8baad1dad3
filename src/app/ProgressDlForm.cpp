#include "ProgressDlForm.h"

#include "FileDownload.h"
#include "ProgressAnimation.h"

#include <QApplication>
#include <QProgressBar>
#include <QPushButton>

namespace {
// The picture area of the window; the "Отмена" button has a strip of its own below it.
constexpr int ClientWidth = 282;
constexpr int PictureHeight = 75;
constexpr int ButtonStrip = 34;
} // namespace

ProgressDlForm::ProgressDlForm(QWidget* mainWindow)
    : QDialog(mainWindow, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowStaysOnTopHint)
    , m_mainWindow(mainWindow)
{
    setObjectName(QStringLiteral("ProgressDlForm"));
    setWindowTitle(QStringLiteral("Загрузка..."));
    setFixedSize(ClientWidth, PictureHeight + ButtonStrip);
    // It takes the input while a call runs, so nothing else can start one meanwhile.
    setWindowModality(Qt::ApplicationModal);

    m_animation = new ProgressAnimation(this);
    m_animation->setGeometry(0, 0, ClientWidth, PictureHeight + ButtonStrip);
    m_animation->hide();

    m_bar = new QProgressBar(this);
    m_bar->setObjectName(QStringLiteral("DlProgressBar"));
    m_bar->setGeometry(23, 24, 234, 20);
    m_bar->setRange(0, 100);
    m_bar->setValue(0);
    m_bar->setTextVisible(true);
    m_bar->setStyleSheet(QStringLiteral(
        "QProgressBar { border: 1px solid #7a8599; border-radius: 3px; background: #f4f6fa; text-align: center; }"
        "QProgressBar::chunk { background: qlineargradient(x1:0, y1:0, x2:1, y2:0, stop:0 #2f6fc0, stop:1 #6fb4f0); "
        "}"));
    m_bar->hide();

    m_cancelButton = new QPushButton(QStringLiteral("Отмена"), this);
    m_cancelButton->setObjectName(QStringLiteral("DlCancelButton"));
    m_cancelButton->setAutoDefault(false);
    const QSize button = m_cancelButton->sizeHint().expandedTo(QSize(80, 24));
    m_cancelButton->setGeometry(ClientWidth - button.width() - 8, PictureHeight + (ButtonStrip - button.height()) / 2,
                                button.width(), button.height());
    connect(m_cancelButton, &QPushButton::clicked, this, &ProgressDlForm::reject);
}

void ProgressDlForm::centreOnMainWindow()
{
    const QWidget* over = m_mainWindow ? m_mainWindow->window() : nullptr;
    if (!over || !over->isVisible())
        return;
    QRect frame(QPoint(0, 0), size());
    frame.moveCenter(over->frameGeometry().center());
    move(frame.topLeft());
}

void ProgressDlForm::start(bool animation, bool bar)
{
    m_animation->setVisible(animation);
    m_bar->setValue(0);
    m_bar->setVisible(bar);
    if (!isVisible()) {
        centreOnMainWindow();
        show();
    }
    // Above the window that started the call, also where no window manager keeps it on top.
    raise();
    activateWindow();
}

void ProgressDlForm::finish()
{
    m_animation->hide();
    m_bar->hide();
    hide();
}

void ProgressDlForm::setPercent(int percent)
{
    m_bar->setValue(qBound(0, percent, 100));
}

void ProgressDlForm::follow(FileDownload* download)
{
    m_bar->setValue(0);
    m_bar->show();
    connect(download, &FileDownload::progressChanged, this, &ProgressDlForm::setPercent);
    connect(download, &FileDownload::finished, this, [this] {
        m_bar->setValue(100);
        m_bar->hide();
    });
    connect(this, &ProgressDlForm::cancelled, download, &FileDownload::abort);
}

void ProgressDlForm::reject()
{
    // The window stays until its user has ended the call and hides it.
    emit cancelled();
}
