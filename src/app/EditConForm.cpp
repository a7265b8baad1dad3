#include "EditConForm.h"

#include "CatalogueSchema.h"

#include "BaseDataModule.h"
#include "Dataset.h"
#include "MessageService.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

EditConForm::EditConForm(BaseDataModule* data, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
    , m_data(data)
{
    setObjectName(QStringLiteral("EditConForm"));
    setWindowTitle(QStringLiteral("Редактирование содержимого"));

    m_conDBEdit = new QLineEdit(this);
    m_conDBEdit->setObjectName(QStringLiteral("ConDBEdit"));
    m_conDBEdit->setMaxLength(Catalogue::columnSize(QStringLiteral("Содержимое"), QStringLiteral("Content")));
    m_conDBEdit->setMinimumWidth(380);
    m_okConButton = new QPushButton(QStringLiteral("OK"), this);
    m_okConButton->setObjectName(QStringLiteral("OkConButton"));
    m_okConButton->setDefault(true);
    m_cancelConButton = new QPushButton(QStringLiteral("Отмена"), this);
    m_cancelConButton->setObjectName(QStringLiteral("CancelConButton"));

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Содержимое:"), m_conDBEdit);
    auto* buttons = new QDialogButtonBox(this);
    buttons->addButton(m_okConButton, QDialogButtonBox::ActionRole);
    buttons->addButton(m_cancelConButton, QDialogButtonBox::ActionRole);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    // Fixed before the window exists, so that the window system is told once.
    adjustSize();

    connect(m_okConButton, &QPushButton::clicked, this, &EditConForm::okConButtonClick);
    connect(m_cancelConButton, &QPushButton::clicked, this, &EditConForm::cancelConButtonClick);
    connect(m_conDBEdit, &QLineEdit::textChanged, this, [this](const QString& text) {
        if (!m_loading)
            m_data->conTable()->setValue(QStringLiteral("Content"), text);
    });
}

void EditConForm::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    formShow();
}

void EditConForm::formShow()
{
    Dataset* con = m_data->conTable();
    if (con->state() == Dataset::State::Browse)
        con->edit();
    m_loading = true;
    m_conDBEdit->setText(con->value(QStringLiteral("Content")).toString());
    m_loading = false;
    m_conDBEdit->selectAll();
    m_conDBEdit->setFocus();
}

void EditConForm::okConButtonClick()
{
    // Adding refuses a text of blanks; editing keeps to the same rule.
    if (m_conDBEdit->text().trimmed().isEmpty()) {
        MessageService::information(this, QStringLiteral("Содержимое не может быть пустым!"));
        return;
    }
    QString error;
    if (!m_data->conTable()->post(&error)) {
        MessageService::error(this, QStringLiteral("Не удалось сохранить содержимое."), error);
        return;
    }
    accept();
}

void EditConForm::cancelConButtonClick()
{
    reject();
}

void EditConForm::done(int result)
{
    // Whatever did not go through OK (Cancel, Escape, the close box) is discarded.
    if (result != QDialog::Accepted)
        m_data->conTable()->cancel();
    QDialog::done(result);
}
