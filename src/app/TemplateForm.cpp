#include "TemplateForm.h"

#include "CommentTemplates.h"
#include "MessageService.h"
#include "RtfWriter.h"

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

TemplateForm::TemplateForm(const QString& dataFolder, const QTextDocument* document, QWidget* parent)
    : QDialog(parent)
    , m_dataFolder(dataFolder)
    , m_document(document)
{
    setObjectName(QStringLiteral("TemplateForm"));
    setWindowTitle(QStringLiteral("Задайте имя шаблона"));

    m_templateComboBox = new QComboBox(this);
    m_templateComboBox->setObjectName(QStringLiteral("TemplateComboBox"));
    m_templateComboBox->setEditable(true);
    m_templateComboBox->setInsertPolicy(QComboBox::NoInsert);
    m_templateComboBox->setMinimumWidth(260);
    m_okButton = new QPushButton(QStringLiteral("OK"), this);
    m_okButton->setObjectName(QStringLiteral("OkButton"));
    m_okButton->setDefault(true);
    m_cancelButton = new QPushButton(QStringLiteral("Отмена"), this);
    m_cancelButton->setObjectName(QStringLiteral("CancelButton"));

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_okButton);
    buttons->addWidget(m_cancelButton);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_templateComboBox);
    layout->addLayout(buttons);

    connect(m_okButton, &QPushButton::clicked, this, &TemplateForm::okButtonClick);
    connect(m_cancelButton, &QPushButton::clicked, this, &TemplateForm::reject);
}

void TemplateForm::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (!event->spontaneous())
        formShow();
}

void TemplateForm::formShow()
{
    m_templateComboBox->clear();
    m_templateComboBox->addItems(CommentTemplates::names(m_dataFolder));
    m_templateComboBox->setCurrentIndex(-1);
    m_templateComboBox->setEditText(QString());
    m_templateComboBox->setFocus();
}

void TemplateForm::okButtonClick()
{
    const QString name = m_templateComboBox->currentText();
    QString error;
    const QString path = CommentTemplates::isValidNewName(name, &error)
        ? CommentTemplates::path(m_dataFolder, name, &error)
        : QString();
    if (path.isEmpty()) {
        MessageService::warning(this, error);
        m_templateComboBox->setFocus();
        return;
    }
    // A folder that cannot be made shows up as the write error below.
    QDir().mkpath(CommentTemplates::folder(m_dataFolder));
    if (!QFileInfo::exists(path)) {
        saveTemplate(path, name);
    } else if (MessageService::question(this, QStringLiteral("Шаблон с таким именем уже существует.\nЗаменить?"))
               == QMessageBox::Yes) {
        saveTemplate(path, name);
    }
    emit templatesChanged();
}

void TemplateForm::saveTemplate(const QString& path, const QString& name)
{
    RtfWriter writer;
    if (!m_document || !writer.writeFile(*m_document, path))
        MessageService::error(this, QStringLiteral("Не удалось сохранить шаблон ") + name + QStringLiteral("!"),
                              writer.errorString());
    accept();
}
