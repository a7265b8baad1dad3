#include "PreSetForm.h"

#include "MessageService.h"
#include "SearchPresets.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>
#include <QVBoxLayout>

PreSetForm::PreSetForm(const QString& dataFolder, Save save, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
    , m_dataFolder(dataFolder)
    , m_save(std::move(save))
{
    setObjectName(QStringLiteral("PreSetForm"));
    setWindowTitle(QStringLiteral("Задайте имя предустановки"));

    m_preSetComboBox = new QComboBox(this);
    m_preSetComboBox->setObjectName(QStringLiteral("PreSetComboBox"));
    m_preSetComboBox->setEditable(true);
    m_preSetComboBox->setInsertPolicy(QComboBox::NoInsert);
    m_preSetComboBox->setMinimumWidth(260);
    m_okButton = new QPushButton(QStringLiteral("OK"), this);
    m_okButton->setObjectName(QStringLiteral("OkButton"));
    m_okButton->setDefault(true);
    m_cancelButton = new QPushButton(QStringLiteral("Отмена"), this);
    m_cancelButton->setObjectName(QStringLiteral("CancelButton"));

    auto* buttons = new QDialogButtonBox(this);
    buttons->addButton(m_okButton, QDialogButtonBox::ActionRole);
    buttons->addButton(m_cancelButton, QDialogButtonBox::RejectRole);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_preSetComboBox);
    layout->addWidget(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    adjustSize();
    // Centred on the screen, not on the search window.
    if (const QScreen* screen = parent ? parent->screen() : QGuiApplication::primaryScreen()) {
        QRect frame(QPoint(0, 0), size());
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    }

    connect(m_okButton, &QPushButton::clicked, this, &PreSetForm::okButtonClick);
    connect(m_cancelButton, &QPushButton::clicked, this, &QDialog::reject);
}

void PreSetForm::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (!event->spontaneous())
        formShow();
}

void PreSetForm::formShow()
{
    m_preSetComboBox->setFocus();
    fillPresetNameList();
}

void PreSetForm::fillPresetNameList()
{
    m_preSetComboBox->clear();
    m_preSetComboBox->addItems(SearchPresets::names(m_dataFolder));
    m_preSetComboBox->setCurrentIndex(-1);
    m_preSetComboBox->setEditText(QString());
}

void PreSetForm::okButtonClick()
{
    const QString name = m_preSetComboBox->currentText();
    QString error;
    if (!SearchPresets::isValidNewName(name, &error)) {
        MessageService::warning(this, error);
        m_preSetComboBox->setFocus();
    } else if (!QFileInfo::exists(SearchPresets::path(m_dataFolder, name))) {
        saveAndClose(name);
    } else if (MessageService::question(this, QStringLiteral("Предустановка с таким именем уже существует.\nЗаменить?"))
               == QMessageBox::Yes) {
        saveAndClose(name);
    }
    emit presetsChanged();
}

void PreSetForm::saveAndClose(const QString& name)
{
    QString error;
    if (m_save(name, &error)) {
        accept();
        return;
    }
    MessageService::error(this, QStringLiteral("Не удалось сохранить предустановку ") + name + QLatin1Char('!'),
                          MessageService::reasonLine(error));
    m_preSetComboBox->setFocus();
}
