#pragma once
// The layout shared by the small name dialogs of the reference lists: a caption and its line edit
// (and, where there is one, a check box under it) above OK and "Отмена", at a size fixed before the
// window exists, so that the window system is told once.

#include <QCheckBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

inline void layOutOneLineDialog(QDialog* dialog, const QString& caption, QLineEdit* edit, QCheckBox* mark,
                                QPushButton* ok, QPushButton* cancel)
{
    auto* form = new QFormLayout;
    form->addRow(caption, edit);
    if (mark)
        form->addRow(QString(), mark);
    auto* buttons = new QDialogButtonBox(dialog);
    buttons->addButton(ok, QDialogButtonBox::AcceptRole);
    buttons->addButton(cancel, QDialogButtonBox::RejectRole);
    auto* layout = new QVBoxLayout(dialog);
    layout->addLayout(form);
    layout->addWidget(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    dialog->adjustSize();
}
