#include "WorkProgressDialog.h"

#include <QCloseEvent>
#include <QKeyEvent>

WorkProgressDialog::WorkProgressDialog(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowStaysOnTopHint)
{
    setWindowModality(Qt::ApplicationModal);
}

void WorkProgressDialog::closeEvent(QCloseEvent* event)
{
    // The work cannot be stopped halfway; the window goes when the work is done.
    if (m_running)
        event->ignore();
    else
        QDialog::closeEvent(event);
}

void WorkProgressDialog::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape)
        return;
    QDialog::keyPressEvent(event);
}

void WorkProgressDialog::showCentred()
{
    if (QWidget* owner = parentWidget()) {
        QRect frame(QPoint(0, 0), size());
        frame.moveCenter(owner->frameGeometry().center());
        move(frame.topLeft());
    }
    show();
}
