#include "FieldEditDialog.h"

#include "BaseDataModule.h"
#include "CatalogueModel.h"
#include "CatalogueSchema.h"
#include "Dataset.h"
#include "MessageService.h"
#include "OneLineDialogLayout.h"

#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>

// A name of blanks would show as a check box without a caption, or leave the borrower lists with an
// entry nobody can read; adding content refuses a text of blanks and editing keeps to the same rule.
const FieldEditDialog::Wording FieldEditDialog::CategoryWording = { "CatForm",
                                                                    "Редактирование категории",
                                                                    "Категория:",
                                                                    "CatDBEdit",
                                                                    "OkCatButton",
                                                                    "CancelCatButton",
                                                                    "Категории",
                                                                    "Category",
                                                                    220,
                                                                    "Имя категории не может быть пустым!",
                                                                    "Не удалось сохранить категорию.",
                                                                    false };
const FieldEditDialog::Wording FieldEditDialog::BorrowerWording = { "EditPeopleForm",
                                                                    "Редактирование имени",
                                                                    "Имя:",
                                                                    "PeopleDBEdit",
                                                                    "OkPeopleButton",
                                                                    "CancelPeopleButton",
                                                                    "Люди",
                                                                    "Name",
                                                                    220,
                                                                    "Имя пользователя не может быть пустым!",
                                                                    "Не удалось сохранить имя.",
                                                                    true };
const FieldEditDialog::Wording FieldEditDialog::ContentWording = { "EditConForm",
                                                                   "Редактирование содержимого",
                                                                   "Содержимое:",
                                                                   "ConDBEdit",
                                                                   "OkConButton",
                                                                   "CancelConButton",
                                                                   "Содержимое",
                                                                   "Content",
                                                                   380,
                                                                   "Содержимое не может быть пустым!",
                                                                   "Не удалось сохранить содержимое.",
                                                                   false };

const FieldEditDialog::Wording& FieldEditDialog::wordingOf(Kind kind)
{
    switch (kind) {
    case Kind::Category:
        return CategoryWording;
    case Kind::Borrower:
        return BorrowerWording;
    case Kind::Content:
        break;
    }
    return ContentWording;
}

namespace {
Dataset* datasetOf(CatalogueModel* model, FieldEditDialog::Kind kind)
{
    switch (kind) {
    case FieldEditDialog::Kind::Category:
        return model->data()->catTable();
    case FieldEditDialog::Kind::Borrower:
        return model->data()->peopleTable();
    case FieldEditDialog::Kind::Content:
        break;
    }
    return model->data()->conTable();
}
} // namespace

FieldEditDialog::FieldEditDialog(CatalogueModel* model, Kind kind, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
    , m_model(model)
    , m_kind(kind)
    , m_dataset(datasetOf(model, kind))
    , m_wording(wordingOf(kind))
{
    const Wording& wording = m_wording;
    setObjectName(QString::fromUtf8(wording.objectName));
    setWindowTitle(QString::fromUtf8(wording.title));

    m_edit = new QLineEdit(this);
    m_edit->setObjectName(QString::fromUtf8(wording.editName));
    m_edit->setMaxLength(Catalogue::columnSize(QString::fromUtf8(wording.table), QString::fromUtf8(wording.field)));
    m_edit->setMinimumWidth(wording.minimumWidth);
    m_okButton = new QPushButton(QStringLiteral("OK"), this);
    m_okButton->setObjectName(QString::fromUtf8(wording.okName));
    m_okButton->setDefault(true);
    m_cancelButton = new QPushButton(QStringLiteral("Отмена"), this);
    m_cancelButton->setObjectName(QString::fromUtf8(wording.cancelName));

    layOutOneLineDialog(this, QString::fromUtf8(wording.label), m_edit, nullptr, m_okButton, m_cancelButton);

    connect(m_okButton, &QPushButton::clicked, this, &FieldEditDialog::okButtonClick);
    connect(m_cancelButton, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_edit, &QLineEdit::textChanged, this, [this](const QString& text) {
        if (!m_loading)
            m_dataset->setValue(QString::fromUtf8(m_wording.field), text);
    });
}

void FieldEditDialog::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (m_dataset->state() == Dataset::State::Browse)
        m_dataset->edit();
    m_loading = true;
    m_edit->setText(m_dataset->value(QString::fromUtf8(m_wording.field)).toString());
    m_loading = false;
    m_edit->selectAll();
    m_edit->setFocus();
}

void FieldEditDialog::okButtonClick()
{
    if (m_edit->text().trimmed().isEmpty()) {
        MessageService::information(this, QString::fromUtf8(m_wording.blankMessage));
        return;
    }
    QString error;
    if (m_dataset->state() != Dataset::State::Browse && !m_dataset->post(&error)) {
        MessageService::error(this, QString::fromUtf8(m_wording.failMessage), error);
        return;
    }
    if (m_wording.keepsOrder) {
        const QVariant key = m_dataset->value(QStringLiteral("Key"));
        m_dataset->reopen();
        m_dataset->locate(QStringLiteral("Key"), key);
    }
    if (m_kind == Kind::Category)
        m_model->notifyCategoriesChanged();
    else if (m_kind == Kind::Borrower)
        m_model->notifyBorrowerRenamed();
    emit stored();
    accept();
}

void FieldEditDialog::done(int result)
{
    if (result != QDialog::Accepted)
        m_dataset->cancel();
    QDialog::done(result);
}

bool FieldEditDialog::run(CatalogueModel* model, Kind kind, QWidget* parent)
{
    Dataset* dataset = datasetOf(model, kind);
    if (dataset->isEmpty() || (dataset->state() == Dataset::State::Browse && !dataset->edit()))
        return false;
    FieldEditDialog dialog(model, kind, parent);
    return dialog.exec() == QDialog::Accepted;
}
