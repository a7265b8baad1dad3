#include "PeopleForm.h"

#include "AddRowDialog.h"
#include "CatalogueModel.h"
#include "FieldEditDialog.h"

#include "BaseDataModule.h"
#include "DataGrid.h"
#include "Dataset.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

PeopleForm::PeopleForm(CatalogueModel* model, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
    , m_model(model)
{
    setObjectName(QStringLiteral("PeopleForm"));
    setWindowTitle(QStringLiteral("Должники"));

    m_peopleGrid = new DataGrid(QStringLiteral("PeopleGrid"), this);
    m_peopleGrid->setDataset(model->data()->peopleTable());
    m_peopleGrid->setMinimumSize(240, 260);

    m_addPeopleBitBtn = new QPushButton(QIcon(QStringLiteral(":/icons/person-add.svg")), QString(), this);
    m_addPeopleBitBtn->setObjectName(QStringLiteral("AddPeopleBitBtn"));
    m_addPeopleBitBtn->setToolTip(QStringLiteral("Добавить"));
    m_editPeopleBitBtn = new QPushButton(QIcon(QStringLiteral(":/icons/edit.svg")), QString(), this);
    m_editPeopleBitBtn->setObjectName(QStringLiteral("EditPeopleBitBtn"));
    m_editPeopleBitBtn->setToolTip(QStringLiteral("Редактировать"));
    m_closeBitBtn = new QPushButton(style()->standardIcon(QStyle::SP_DialogCloseButton), QString(), this);
    m_closeBitBtn->setObjectName(QStringLiteral("CloseBitBtn"));
    m_closeBitBtn->setToolTip(QStringLiteral("Закрыть"));

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_addPeopleBitBtn);
    buttons->addWidget(m_editPeopleBitBtn);
    buttons->addStretch(1);
    buttons->addWidget(m_closeBitBtn);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_peopleGrid, 1);
    layout->addLayout(buttons);

    connect(m_addPeopleBitBtn, &QPushButton::clicked, this, &PeopleForm::addPeopleButtonClick);
    connect(m_editPeopleBitBtn, &QPushButton::clicked, this, &PeopleForm::editPeopleButtonClick);
    connect(m_closeBitBtn, &QPushButton::clicked, this, &QDialog::accept);
    // An empty list has no row to double-click, and the click there adds the first borrower.
    m_peopleGrid->viewport()->installEventFilter(this);
}

bool PeopleForm::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_peopleGrid->viewport() && event->type() == QEvent::MouseButtonDblClick) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        if (m_model->data()->peopleTable()->isEmpty() || m_peopleGrid->indexAt(mouse->position().toPoint()).isValid()) {
            peopleGridDblClick();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void PeopleForm::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    formShow();
}

void PeopleForm::formShow()
{
    m_editPeopleBitBtn->setEnabled(!m_model->data()->peopleTable()->isEmpty());
}

void PeopleForm::addPeopleButtonClick()
{
    AddRowDialog::addBorrower(m_model, this);
    formShow();
}

void PeopleForm::editPeopleButtonClick()
{
    FieldEditDialog::run(m_model, FieldEditDialog::Kind::Borrower, this);
}

void PeopleForm::peopleGridDblClick()
{
    if (m_model->data()->peopleTable()->isEmpty())
        addPeopleButtonClick();
    else
        editPeopleButtonClick();
}
