#include "WhoForm.h"

#include "AddPeopleForm.h"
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

WhoForm::WhoForm(BaseDataModule* data, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
    , m_data(data)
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
    connect(m_whoLookupComboBox, &QComboBox::currentIndexChanged, this, &WhoForm::whoLookupComboBoxChange);
}

void WhoForm::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    formShow();
}

void WhoForm::formShow()
{
    Dataset* disk = m_data->diskTable();
    // The lend command has put the disk into edit state; a caller that has not is served all the same.
    if (disk->state() == Dataset::State::Browse)
        disk->edit();
    m_whoAtOpen = disk->value(QStringLiteral("Who"));
    fillBorrowers();
    m_whoLookupComboBox->setFocus();
}

void WhoForm::fillBorrowers()
{
    Dataset* people = m_data->peopleTable();
    m_loading = true;
    m_whoLookupComboBox->clear();
    const int keyField = people->fieldIndex(QStringLiteral("Key"));
    const int nameField = people->fieldIndex(QStringLiteral("Name"));
    for (int row = 0; row < people->rowCount(); ++row)
        m_whoLookupComboBox->addItem(people->value(row, nameField).toString(), people->value(row, keyField));
    const QVariant who = m_data->diskTable()->value(QStringLiteral("Who"));
    m_whoLookupComboBox->setCurrentIndex(who.isValid() ? m_whoLookupComboBox->findData(who) : -1);
    m_loading = false;
}

void WhoForm::whoLookupComboBoxChange(int index)
{
    if (m_loading)
        return;
    m_data->diskTable()->setValue(QStringLiteral("Who"), index < 0 ? QVariant() : m_whoLookupComboBox->itemData(index));
}

void WhoForm::addBitBtnClick()
{
    AddPeopleForm dialog(m_data, this);
    if (dialog.exec() != QDialog::Accepted || !dialog.addedKey().isValid())
        return;
    m_data->diskTable()->setValue(QStringLiteral("Who"), dialog.addedKey());
    fillBorrowers();
}

void WhoForm::done(int result)
{
    if (result == QDialog::Accepted && m_whoLookupComboBox->currentText().isEmpty()) {
        MessageService::warning(this, QStringLiteral("Выберите кому отдан диск!"));
        return;
    }
    if (result != QDialog::Accepted)
        m_data->diskTable()->setValue(QStringLiteral("Who"), m_whoAtOpen);
    QDialog::done(result);
}
