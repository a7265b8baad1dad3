/*
 * One dialog class serves both reference lists, driven by a Wording that gives its texts, table,
 * fields, row limit and ordering. Showing appends a row to the chosen dataset and binds the edit,
 * and for categories the film check box, to it. done() posts the row on OK with a name that is not
 * blank, or cancels it. A valid m_addedKey alone marks success: it decides the result, the model
 * notification and rowAdded().
 */
#include "AddRowDialog.h"

#include "BaseDataModule.h"
#include "CatalogueModel.h"
#include "CatalogueSchema.h"
#include "Dataset.h"
#include "MessageService.h"
#include "OneLineDialogLayout.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QTimer>

// Categories carry the Movie mark, stop at MaxCategories rows and are not re-read after a store.
const AddRowDialog::Wording AddRowDialog::CategoryWording = { "AddCatForm",
                                                              "Добавление категории",
                                                              "Категория:",
                                                              "CatEdit",
                                                              "Категории",
                                                              "Category",
                                                              "Movie",
                                                              "Не удалось добавить категорию.",
                                                              Catalogue::MaxCategories,
                                                              false };
// Borrowers have no mark and no row limit, and are re-read after a store so the new name takes its
// place in the sorted list.
const AddRowDialog::Wording AddRowDialog::BorrowerWording = { "AddPeopleForm",
                                                              "Добавление должника",
                                                              "Имя:",
                                                              "AddPeopleEdit",
                                                              "Люди",
                                                              "Name",
                                                              nullptr,
                                                              "Не удалось добавить должника.",
                                                              0,
                                                              true };

AddRowDialog::AddRowDialog(CatalogueModel* model, Kind kind, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
    , m_model(model)
    , m_kind(kind)
    , m_dataset(kind == Kind::Category ? model->data()->catTable() : model->data()->peopleTable())
    , m_wording(kind == Kind::Category ? CategoryWording : BorrowerWording)
{
    const Wording& wording = m_wording;
    setObjectName(QString::fromUtf8(wording.objectName));
    setWindowTitle(QString::fromUtf8(wording.title));

    m_edit = new QLineEdit(this);
    m_edit->setObjectName(QString::fromUtf8(wording.editName));
    m_edit->setMaxLength(Catalogue::columnSize(QString::fromUtf8(wording.table), QString::fromUtf8(wording.field)));
    m_edit->setMinimumWidth(220);
    // The check box exists only for a wording with a mark field; later code tests m_mark or
    // markField before using it.
    if (wording.markField) {
        m_mark = new QCheckBox(QStringLiteral("Кино?"), this);
        m_mark->setObjectName(QStringLiteral("CatCheckBox"));
    }
    m_okButton = new QPushButton(QStringLiteral("OK"), this);
    m_okButton->setObjectName(QStringLiteral("OkButton"));
    m_okButton->setDefault(true);
    m_cancelButton = new QPushButton(QStringLiteral("Отмена"), this);
    m_cancelButton->setObjectName(QStringLiteral("CancelButton"));

    layOutOneLineDialog(this, QString::fromUtf8(wording.label), m_edit, m_mark, m_okButton, m_cancelButton);

    connect(m_okButton, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_cancelButton, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_edit, &QLineEdit::textChanged, this, [this](const QString& text) {
        if (m_pending)
            m_dataset->setValue(QString::fromUtf8(m_wording.field), text);
    });
    if (m_mark) {
        connect(m_mark, &QCheckBox::toggled, this, [this](bool checked) {
            if (m_pending)
                m_dataset->setValue(QString::fromUtf8(m_wording.markField), checked);
        });
    }
}

void AddRowDialog::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    m_addedKey = QVariant();
    // Cleared before the controls are reset, so those resets write nothing into the dataset.
    m_pending = false;
    m_edit->clear();
    if (m_mark)
        m_mark->setChecked(false);
    // A maxRows of 0 skips this check, so only categories are limited here.
    if (m_wording.maxRows > 0 && m_dataset->rowCount() >= m_wording.maxRows) {
        MessageService::information(this, QStringLiteral("Добавить больше десяти категогрий невозможно!"));
        // Closing from inside the showing would leave exec() waiting; close once it runs.
        QTimer::singleShot(0, this, &QDialog::reject);
        return;
    }
    QString error;
    m_pending = m_dataset->append(&error);
    if (!m_pending) {
        MessageService::error(this, QString::fromUtf8(m_wording.failMessage), error);
        QTimer::singleShot(0, this, &QDialog::reject);
        return;
    }
    // Unchecking an already unchecked box sends no toggled signal, so the mark is written
    // explicitly.
    if (m_wording.markField)
        m_dataset->setValue(QString::fromUtf8(m_wording.markField), false);
    m_edit->setFocus();
}

void AddRowDialog::done(int result)
{
    if (m_pending) {
        // Cleared first, so a repeated done() for the same showing leaves the dataset alone.
        m_pending = false;
        QString error;
        if (result == QDialog::Accepted && !m_edit->text().trimmed().isEmpty()) {
            if (m_dataset->post(&error)) {
                // The key is read right after post(), while the new row is still current.
                m_addedKey = m_dataset->value(QStringLiteral("Key"));
                if (m_wording.keepsOrder) {
                    // reopen() re-reads the sorted list and moves the current row; locate() makes
                    // the new row current again.
                    m_dataset->reopen();
                    m_dataset->locate(QStringLiteral("Key"), m_addedKey);
                }
            } else {
                m_dataset->cancel();
                MessageService::error(this, QString::fromUtf8(m_wording.failMessage), error);
            }
        } else {
            m_dataset->cancel();
        }
    }
    // OK that stored nothing, because of a blank name or a failed post, still ends Rejected.
    QDialog::done(m_addedKey.isValid() ? result : int(QDialog::Rejected));
    if (!m_addedKey.isValid())
        return;
    // The model is told only after the dialog has closed and only when a row was stored.
    if (m_kind == Kind::Category)
        m_model->notifyCategoriesChanged();
    else
        m_model->notifyBorrowerAdded();
    emit rowAdded(m_addedKey);
}

QVariant AddRowDialog::addCategory(CatalogueModel* model, QWidget* parent)
{
    // Refused before the dialog is built, so at the limit only the message appears; showEvent()
    // keeps its own check for dialogs opened otherwise.
    if (model->data()->catTable()->rowCount() >= Catalogue::MaxCategories) {
        MessageService::information(parent, QStringLiteral("Добавить больше десяти категогрий невозможно!"));
        return QVariant();
    }
    AddRowDialog dialog(model, Kind::Category, parent);
    // exec() returns after done(), so addedKey() here is the result of this showing.
    dialog.exec();
    return dialog.addedKey();
}

QVariant AddRowDialog::addBorrower(CatalogueModel* model, QWidget* parent)
{
    AddRowDialog dialog(model, Kind::Borrower, parent);
    dialog.exec();
    return dialog.addedKey();
}
