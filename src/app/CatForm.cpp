#include "CatForm.h"

#include "CatalogueSchema.h"

#include "BaseDataModule.h"
#include "Dataset.h"
#include "MessageService.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

CatForm::CatForm(BaseDataModule* data, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
    , m_data(data)
{
    setObjectName(QStringLiteral("CatForm"));
    setWindowTitle(QStringLiteral("Редактирование категории"));

    m_catDBEdit = new QLineEdit(this);
    m_catDBEdit->setObjectName(QStringLiteral("CatDBEdit"));
    m_catDBEdit->setMaxLength(Catalogue::columnSize(QStringLiteral("Категории"), QStringLiteral("Category")));
    m_catDBEdit->setMinimumWidth(220);
    m_okCatButton = new QPushButton(QStringLiteral("OK"), this);
    m_okCatButton->setObjectName(QStringLiteral("OkCatButton"));
    m_okCatButton->setDefault(true);
    m_cancelCatButton = new QPushButton(QStringLiteral("Отмена"), this);
    m_cancelCatButton->setObjectName(QStringLiteral("CancelCatButton"));

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Категория:"), m_catDBEdit);
    auto* buttons = new QDialogButtonBox(this);
    buttons->addButton(m_okCatButton, QDialogButtonBox::ActionRole);
    buttons->addButton(m_cancelCatButton, QDialogButtonBox::ActionRole);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    // Fixed before the window exists, so that the window system is told once.
    adjustSize();

    connect(m_okCatButton, &QPushButton::clicked, this, &CatForm::okCatButtonClick);
    connect(m_cancelCatButton, &QPushButton::clicked, this, &CatForm::cancelCatButtonClick);
    connect(m_catDBEdit, &QLineEdit::textChanged, this, [this](const QString& text) {
        if (!m_loading)
            m_data->catTable()->setValue(QStringLiteral("Category"), text);
    });
}

void CatForm::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    formShow();
}

void CatForm::formShow()
{
    m_state = QStringLiteral("Cancel");
    Dataset* cat = m_data->catTable();
    if (cat->state() == Dataset::State::Browse)
        cat->edit();
    m_loading = true;
    m_catDBEdit->setText(cat->value(QStringLiteral("Category")).toString());
    m_loading = false;
    m_catDBEdit->selectAll();
    m_catDBEdit->setFocus();
}

void CatForm::okCatButtonClick()
{
    // A name of blanks would show as a check box without a caption: it counts as empty.
    if (m_catDBEdit->text().trimmed().isEmpty()) {
        MessageService::information(this, QStringLiteral("Имя категории не может быть пустым!"));
        return;
    }
    m_state = QStringLiteral("Ok");
    accept();
}

void CatForm::cancelCatButtonClick()
{
    m_state = QStringLiteral("Cancel");
    reject();
}

void CatForm::done(int result)
{
    Dataset* cat = m_data->catTable();
    if (m_state == QLatin1String("Cancel"))
        cat->cancel();
    if (cat->state() == Dataset::State::Edit) {
        QString error;
        if (!cat->post(&error)) {
            MessageService::error(this, QStringLiteral("Не удалось сохранить категорию."), error);
            return;
        }
        emit categoryRenamed();
    }
    QDialog::done(result);
}
