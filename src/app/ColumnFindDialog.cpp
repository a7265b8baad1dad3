#include "ColumnFindDialog.h"

#include "DataGrid.h"
#include "Dataset.h"
#include "DatasetModel.h"
#include "MessageService.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

ColumnFindDialog::ColumnFindDialog(DataGrid* grid)
    : QDialog(grid->window())
    , m_grid(grid)
{
    setObjectName(QStringLiteral("ColumnFindDialog"));
    setWindowTitle(QStringLiteral("Поиск в столбце"));
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    m_text = new QLineEdit(this);
    m_text->setObjectName(QStringLiteral("FindText"));
    form->addRow(QStringLiteral("&Найти:"), m_text);
    m_column = new QComboBox(this);
    m_column->setObjectName(QStringLiteral("FindColumn"));
    form->addRow(QStringLiteral("&Столбец:"), m_column);
    layout->addLayout(form);

    auto* options = new QHBoxLayout;
    auto* match = new QVBoxLayout;
    m_whole = new QCheckBox(QStringLiteral("Поле &целиком"), this);
    m_whole->setObjectName(QStringLiteral("WholeValue"));
    m_case = new QCheckBox(QStringLiteral("С учётом &регистра"), this);
    m_case->setObjectName(QStringLiteral("CaseSensitive"));
    match->addWidget(m_whole);
    match->addWidget(m_case);
    match->addStretch(1);
    options->addLayout(match);
    auto* direction = new QGroupBox(QStringLiteral("Направление"), this);
    auto* directionLayout = new QVBoxLayout(direction);
    m_forward = new QRadioButton(QStringLiteral("&Вперёд"), direction);
    m_forward->setObjectName(QStringLiteral("Forward"));
    m_forward->setChecked(true);
    m_backward = new QRadioButton(QStringLiteral("Н&азад"), direction);
    m_backward->setObjectName(QStringLiteral("Backward"));
    directionLayout->addWidget(m_forward);
    directionLayout->addWidget(m_backward);
    options->addWidget(direction);
    layout->addLayout(options);

    auto* buttons = new QDialogButtonBox(this);
    QPushButton* find = buttons->addButton(QStringLiteral("Найти &далее"), QDialogButtonBox::AcceptRole);
    find->setObjectName(QStringLiteral("FindNextButton"));
    find->setDefault(true);
    QPushButton* close = buttons->addButton(QStringLiteral("Закрыть"), QDialogButtonBox::RejectRole);
    close->setObjectName(QStringLiteral("CloseButton"));
    layout->addWidget(buttons);
    // Finding does not close the dialog; the next press finds the next match.
    connect(find, &QPushButton::clicked, this, &ColumnFindDialog::findNext);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_text, &QLineEdit::textChanged, this, [find](const QString& text) { find->setEnabled(!text.isEmpty()); });
    find->setEnabled(false);
}

void ColumnFindDialog::prepare()
{
    QAbstractItemModel* model = m_grid->model();
    const int current = m_grid->currentIndex().isValid() ? m_grid->currentIndex().column() : 0;
    m_column->clear();
    for (int c = 0; c < model->columnCount(); ++c)
        m_column->addItem(model->headerData(c, Qt::Horizontal).toString());
    m_column->setCurrentIndex(qBound(0, current, m_column->count() - 1));
    m_text->selectAll();
    m_text->setFocus();
}

ColumnSearch ColumnFindDialog::search() const
{
    ColumnSearch s;
    s.text = m_text->text();
    s.forward = m_forward->isChecked();
    s.wholeValue = m_whole->isChecked();
    s.caseSensitive = m_case->isChecked();
    return s;
}

int ColumnFindDialog::column() const
{
    return m_column->currentIndex();
}

void ColumnFindDialog::findNext()
{
    const ColumnSearch s = search();
    if (s.text.isEmpty())
        return;
    if (!m_grid->findInColumn(column(), s))
        MessageService::information(this, QStringLiteral("Значение «%1» не найдено.").arg(s.text));
}
