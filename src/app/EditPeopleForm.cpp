#include "EditPeopleForm.h"

#include "CatalogueSchema.h"

#include "BaseDataModule.h"
#include "Dataset.h"
#include "MainForm.h"
#include "MessageService.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

EditPeopleForm::EditPeopleForm(MainForm* mainForm, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
    , m_mainForm(mainForm)
{
    setObjectName(QStringLiteral("EditPeopleForm"));
    setWindowTitle(QStringLiteral("Редактирование имени"));

    m_peopleDBEdit = new QLineEdit(this);
    m_peopleDBEdit->setObjectName(QStringLiteral("PeopleDBEdit"));
    m_peopleDBEdit->setMaxLength(Catalogue::columnSize(QStringLiteral("Люди"), QStringLiteral("Name")));
    m_peopleDBEdit->setMinimumWidth(220);
    m_okPeopleButton = new QPushButton(QStringLiteral("OK"), this);
    m_okPeopleButton->setObjectName(QStringLiteral("OkPeopleButton"));
    m_okPeopleButton->setDefault(true);
    m_cancelPeopleButton = new QPushButton(QStringLiteral("Отмена"), this);
    m_cancelPeopleButton->setObjectName(QStringLiteral("CancelPeopleButton"));

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Имя:"), m_peopleDBEdit);
    auto* buttons = new QDialogButtonBox(this);
    buttons->addButton(m_okPeopleButton, QDialogButtonBox::ActionRole);
    buttons->addButton(m_cancelPeopleButton, QDialogButtonBox::ActionRole);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    // Fixed before the window exists, so that the window system is told once.
    adjustSize();

    connect(m_okPeopleButton, &QPushButton::clicked, this, &EditPeopleForm::okPeopleButtonClick);
    connect(m_cancelPeopleButton, &QPushButton::clicked, this, &EditPeopleForm::cancelPeopleButtonClick);
    connect(m_peopleDBEdit, &QLineEdit::textChanged, this, [this](const QString& text) {
        if (!m_loading)
            m_mainForm->dataModule()->peopleTable()->setValue(QStringLiteral("Name"), text);
    });
}

void EditPeopleForm::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    formShow();
}

void EditPeopleForm::formShow()
{
    Dataset* people = m_mainForm->dataModule()->peopleTable();
    if (people->state() == Dataset::State::Browse)
        people->edit();
    m_loading = true;
    m_peopleDBEdit->setText(people->value(QStringLiteral("Name")).toString());
    m_loading = false;
    m_peopleDBEdit->selectAll();
    m_peopleDBEdit->setFocus();
}

void EditPeopleForm::okPeopleButtonClick()
{
    // A name of blanks would leave the borrower lists with an entry nobody can read.
    if (m_peopleDBEdit->text().trimmed().isEmpty()) {
        MessageService::information(this, QStringLiteral("Имя пользователя не может быть пустым!"));
        return;
    }
    Dataset* people = m_mainForm->dataModule()->peopleTable();
    QString error;
    if (!people->post(&error)) {
        MessageService::error(this, QStringLiteral("Не удалось сохранить имя."), error);
        return;
    }
    const QVariant key = people->value(QStringLiteral("Key"));
    // The list is kept in name order: the new name goes to its place.
    people->reopen();
    people->locate(QStringLiteral("Key"), key);
    refreshMainLists();
    accept();
}

void EditPeopleForm::refreshMainLists()
{
    BaseDataModule* data = m_mainForm->dataModule();
    Dataset* diskQuery = data->diskQuery();
    if (!diskQuery->isOpen())
        return;
    const QVariant diskKey = diskQuery->isEmpty() ? QVariant() : diskQuery->value(QStringLiteral("Key"));
    diskQuery->reopen();
    m_mainForm->applyGridSorting();
    if (!diskQuery->isEmpty() && diskKey.isValid())
        diskQuery->locate(QStringLiteral("Key"), diskKey);
    Dataset* conQuery = data->conQuery();
    if (conQuery->isOpen() && !conQuery->locate(QStringLiteral("LinkKey"), diskKey))
        conQuery->first();
    m_mainForm->refreshInfoPanel();
    m_mainForm->updateCommandStates();
}

void EditPeopleForm::cancelPeopleButtonClick()
{
    reject();
}

void EditPeopleForm::done(int result)
{
    if (result != QDialog::Accepted)
        m_mainForm->dataModule()->peopleTable()->cancel();
    QDialog::done(result);
}
