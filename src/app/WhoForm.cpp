#include "WhoForm.h"

#include "AddRowDialog.h"
#include "CatalogueModel.h"
#include "BaseDataModule.h"
#include "Dataset.h"
#include "MessageService.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

WhoForm::WhoForm(CatalogueModel* model, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
    , m_model(model)
    , m_data(model->data())
{
    setObjectName(QStringLiteral("WhoForm"));
    setWindowTitle(QStringLiteral("Кому отдан диск"));

    m_whoLookupComboBox = new QComboBox(this);
    m_whoLookupComboBox->setObjectName(QStringLiteral("WhoLookupComboBox"));
    m_whoLookupComboBox->setMaxVisibleItems(10);
    m_whoLookupComboBox->setMinimumWidth(200);
    m_addBitBtn = new QPushButton(QIcon(QStringLiteral(":/icons/person-add.svg")), QString(), this);
    m_addBitBtn->setObjectName(QStringLiteral("AddBitBtn"));
    m_addBitBtn->setToolTip(QStringLiteral("Добавить должника..."));
    m_okButton = new QPushButton(QStringLiteral("OK"), this);
    m_okButton->setObjectName(QStringLiteral("OkButton"));
    m_okButton->setDefault(true);
    m_cancelButton = new QPushButton(QStringLiteral("Отмена"), this);
    m_cancelButton->setObjectName(QStringLiteral("CancelButton"));

    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel(QStringLiteral("Кому отдан:"), this));
    row->addWidget(m_whoLookupComboBox, 1);
    row->addWidget(m_addBitBtn);
    auto* buttons = new QDialogButtonBox(this);
    buttons->addButton(m_okButton, QDialogButtonBox::AcceptRole);
    buttons->addButton(m_cancelButton, QDialogButtonBox::RejectRole);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(row);
    layout->addWidget(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    // Fixed before the window exists, so that the window system is told once.
    adjustSize();

    connect(m_okButton, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_cancelButton, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_addBitBtn, &QPushButton::clicked, this, &WhoForm::addBitBtnClick);
}

void WhoForm::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    formShow();
}

void WhoForm::formShow()
{
    fillBorrowers(QVariant());
    m_whoLookupComboBox->setFocus();
}

void WhoForm::fillBorrowers(const QVariant& selected)
{
    Dataset* people = m_data->peopleTable();
    m_whoLookupComboBox->clear();
    const int keyField = people->fieldIndex(QStringLiteral("Key"));
    const int nameField = people->fieldIndex(QStringLiteral("Name"));
    for (int row = 0; row < people->rowCount(); ++row)
        m_whoLookupComboBox->addItem(people->value(row, nameField).toString(), people->value(row, keyField));
    m_whoLookupComboBox->setCurrentIndex(selected.isValid() ? m_whoLookupComboBox->findData(selected) : -1);
}

QVariant WhoForm::borrower() const
{
    const int index = m_whoLookupComboBox->currentIndex();
    return index < 0 ? QVariant() : m_whoLookupComboBox->itemData(index);
}

void WhoForm::addBitBtnClick()
{
    const QVariant added = AddRowDialog::addBorrower(m_model, this);
    if (added.isValid())
        fillBorrowers(added);
}

void WhoForm::done(int result)
{
    if (result == QDialog::Accepted && m_whoLookupComboBox->currentText().isEmpty()) {
        MessageService::warning(this, QStringLiteral("Выберите кому отдан диск!"));
        return;
    }
    QDialog::done(result);
}
