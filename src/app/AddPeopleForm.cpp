/*
 * Runs the add-borrower dialog as one edit of the people table. Showing it appends a row, typing
 * writes the name into that row while it is pending, and closing posts or cancels it. A stored
 * borrower is found again after the table is re-read in name order, and its key is kept for
 * addedKey().
 */
#include "AddPeopleForm.h"

#include "CatalogueSchema.h"

#include "BaseDataModule.h"
#include "Dataset.h"
#include "MessageService.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

AddPeopleForm::AddPeopleForm(BaseDataModule* data, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
    , m_data(data)
{
    setObjectName(QStringLiteral("AddPeopleForm"));
    setWindowTitle(QStringLiteral("Добавление должника"));

    m_addPeopleEdit = new QLineEdit(this);
    m_addPeopleEdit->setObjectName(QStringLiteral("AddPeopleEdit"));
    // Names are limited to the width of the Name column of "Люди".
    m_addPeopleEdit->setMaxLength(Catalogue::columnSize(QStringLiteral("Люди"), QStringLiteral("Name")));
    m_addPeopleEdit->setMinimumWidth(220);
    m_okButton = new QPushButton(QStringLiteral("OK"), this);
    m_okButton->setObjectName(QStringLiteral("OkButton"));
    m_okButton->setDefault(true);
    m_cancelButton = new QPushButton(QStringLiteral("Отмена"), this);
    m_cancelButton->setObjectName(QStringLiteral("CancelButton"));

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Имя:"), m_addPeopleEdit);
    auto* buttons = new QDialogButtonBox(this);
    buttons->addButton(m_okButton, QDialogButtonBox::AcceptRole);
    buttons->addButton(m_cancelButton, QDialogButtonBox::RejectRole);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    // Fixed before the window exists, so that the window system is told once.
    adjustSize();

    connect(m_okButton, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_cancelButton, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_addPeopleEdit, &QLineEdit::textChanged, this, &AddPeopleForm::addPeopleEditChange);
}

void AddPeopleForm::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    formShow();
}

void AddPeopleForm::formShow()
{
    // Cleared on each showing, so addedKey() never reports a borrower from an earlier showing.
    m_addedKey = QVariant();
    Dataset* people = m_data->peopleTable();
    QString error;
    m_pending = people->append(&error);
    // On failure the dialog still opens; with nothing pending, its edits reach no row and done()
    // stores nothing.
    if (!m_pending)
        MessageService::error(this, QStringLiteral("Не удалось добавить должника."), error);
    m_addPeopleEdit->clear();
    m_addPeopleEdit->setFocus();
}

void AddPeopleForm::addPeopleEditChange(const QString& text)
{
    if (m_pending)
        m_data->peopleTable()->setValue(QStringLiteral("Name"), text);
}

void AddPeopleForm::done(int result)
{
    Dataset* people = m_data->peopleTable();
    if (m_pending) {
        // Only OK with a name that has something besides spaces posts the row.
        if (result == QDialog::Accepted && !m_addPeopleEdit->text().trimmed().isEmpty()) {
            QString error;
            // A failed post discards the row and ends the dialog Rejected, whichever button closed
            // it.
            if (!people->post(&error)) {
                people->cancel();
                m_pending = false;
                MessageService::error(this, QStringLiteral("Не удалось добавить должника."), error);
                QDialog::done(QDialog::Rejected);
                return;
            }
            // Read before reopen(), which re-reads the table and so loses the current row;
            // locate() then makes the new borrower current again.
            const QVariant key = people->value(QStringLiteral("Key"));
            // The list is kept in name order; a new name goes to its place.
            people->reopen();
            people->locate(QStringLiteral("Key"), key);
            m_addedKey = key;
        } else {
            people->cancel();
            // Cancel, the close button or a blank name all end Rejected with the row discarded.
            result = QDialog::Rejected;
        }
        m_pending = false;
    }
    QDialog::done(result);
}
