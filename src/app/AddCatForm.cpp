/*
 * Runs the add-category dialog as one edit of the category table. Showing it appends a row, and
 * the name edit and film check box write straight into that row while it is pending. Closing posts
 * the row or cancels it. The category limit is checked on every showing, and a refused or failed
 * showing closes itself once exec() runs. Only a stored row makes the dialog end Accepted, refresh
 * the main window's captions and emit categoryAdded().
 */
#include "AddCatForm.h"

#include "BaseDataModule.h"
#include "CatalogueSchema.h"
#include "Dataset.h"
#include "MainForm.h"
#include "MessageService.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

AddCatForm::AddCatForm(MainForm* mainForm, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
    , m_mainForm(mainForm)
{
    setObjectName(QStringLiteral("AddCatForm"));
    setWindowTitle(QStringLiteral("Добавление категории"));

    m_catEdit = new QLineEdit(this);
    m_catEdit->setObjectName(QStringLiteral("CatEdit"));
    // The edit cannot hold a name longer than the Category column of the table.
    m_catEdit->setMaxLength(Catalogue::columnSize(QStringLiteral("Категории"), QStringLiteral("Category")));
    m_catEdit->setMinimumWidth(220);
    m_catCheckBox = new QCheckBox(QStringLiteral("Кино?"), this);
    m_catCheckBox->setObjectName(QStringLiteral("CatCheckBox"));
    m_okButton = new QPushButton(QStringLiteral("OK"), this);
    m_okButton->setObjectName(QStringLiteral("OkButton"));
    m_okButton->setDefault(true);
    m_cancelButton = new QPushButton(QStringLiteral("Отмена"), this);
    m_cancelButton->setObjectName(QStringLiteral("CancelButton"));

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Категория:"), m_catEdit);
    form->addRow(QString(), m_catCheckBox);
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
    // Writes only while a row is pending, so clearing the edit for a new showing changes no row in
    // the table.
    connect(m_catEdit, &QLineEdit::textChanged, this, [this](const QString& text) {
        if (m_pending)
            m_mainForm->dataModule()->catTable()->setValue(QStringLiteral("Category"), text);
    });
    connect(m_catCheckBox, &QCheckBox::toggled, this, [this](bool checked) {
        if (m_pending)
            m_mainForm->dataModule()->catTable()->setValue(QStringLiteral("Movie"), checked);
    });
}

void AddCatForm::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    formShow();
}

void AddCatForm::formShow()
{
    // These flags are reset before the controls, so the clear() and setChecked() below write
    // nothing into the table.
    m_added = false;
    m_pending = false;
    m_catEdit->clear();
    m_catCheckBox->setChecked(false);
    Dataset* cat = m_mainForm->dataModule()->catTable();
    // This is checked on each showing, whoever opened the dialog; with the limit reached, no row
    // is appended.
    if (cat->rowCount() >= Catalogue::MaxCategories) {
        MessageService::information(this, QStringLiteral("Добавить больше десяти категогрий невозможно!"));
        // Closing from inside the showing would leave exec() waiting; close once it runs.
        QTimer::singleShot(0, this, &QDialog::reject);
        return;
    }
    QString error;
    m_pending = cat->append(&error);
    if (!m_pending) {
        MessageService::error(this, QStringLiteral("Не удалось добавить категорию."), error);
        QTimer::singleShot(0, this, &QDialog::reject);
        return;
    }
    // Set explicitly because unchecking an already unchecked box emits no toggled signal, so the
    // new row would otherwise get no film mark.
    cat->setValue(QStringLiteral("Movie"), false);
    m_catEdit->setFocus();
}

void AddCatForm::done(int result)
{
    Dataset* cat = m_mainForm->dataModule()->catTable();
    if (m_pending) {
        // Cleared first, so a second call of done() for the same showing leaves the row alone.
        m_pending = false;
        // A name of only spaces counts as blank: OK then discards the row the same way Cancel
        // does.
        if (result == QDialog::Accepted && !m_catEdit->text().trimmed().isEmpty()) {
            QString error;
            if (cat->post(&error)) {
                m_added = true;
            } else {
                cat->cancel();
                MessageService::error(this, QStringLiteral("Не удалось добавить категорию."), error);
            }
        } else {
            cat->cancel();
        }
    }
    // OK with a blank or unstorable name still ends Rejected, so exec() reports Accepted only when
    // a category was stored.
    if (!m_added)
        result = QDialog::Rejected;
    QDialog::done(result);
    // Captions are refreshed and the signal is sent after the dialog has closed, with the new row
    // already posted.
    if (m_added) {
        m_mainForm->showCategoryCaptions();
        emit categoryAdded();
    }
}
