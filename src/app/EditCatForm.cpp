#include "EditCatForm.h"

#include "AddRowDialog.h"
#include "BaseDataModule.h"
#include "CatalogueModel.h"
#include "FieldEditDialog.h"
#include "CatalogueSchema.h"
#include "CatalogueText.h"
#include "Dataset.h"
#include "EditableDatasetModel.h"
#include "MessageService.h"

#include <QAction>
#include <QApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QVBoxLayout>

namespace {

class CategoryNameDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QWidget* editor = QStyledItemDelegate::createEditor(parent, option, index);
        if (auto* line = qobject_cast<QLineEdit*>(editor))
            line->setMaxLength(Catalogue::columnSize(QStringLiteral("Категории"), QStringLiteral("Category")));
        return editor;
    }
};

} // namespace

EditCatForm::EditCatForm(CatalogueModel* model, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
    , m_model(model)
{
    setObjectName(QStringLiteral("EditCatForm"));
    setWindowTitle(QStringLiteral("Категории"));

    Dataset* cat = model->data()->catTable();
    m_catGrid = new QTableView(this);
    m_catGrid->setObjectName(QStringLiteral("CatGrid"));
    m_gridModel = new EditableDatasetModel(cat, { QStringLiteral("Category"), QStringLiteral("Movie") }, this);
    m_catGrid->setModel(m_gridModel);
    m_catGrid->setItemDelegateForColumn(0, new CategoryNameDelegate(m_catGrid));
    m_catGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_catGrid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_catGrid->setAlternatingRowColors(true);
    m_catGrid->setTabKeyNavigation(false);
    m_catGrid->verticalHeader()->hide();
    m_catGrid->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_catGrid->verticalHeader()->setDefaultSectionSize(m_catGrid->fontMetrics().height() + 8);
    m_catGrid->horizontalHeader()->setHighlightSections(false);
    m_catGrid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_catGrid->setMinimumSize(300, 12 * (m_catGrid->fontMetrics().height() + 8));
    m_catGrid->viewport()->installEventFilter(this);

    m_addCatBitBtn = new QPushButton(QIcon(QStringLiteral(":/icons/add.svg")), QString(), this);
    m_addCatBitBtn->setObjectName(QStringLiteral("AddCatBitBtn"));
    m_addCatBitBtn->setToolTip(QStringLiteral("Добавить категорию"));
    m_editCatBitBtn = new QPushButton(QIcon(QStringLiteral(":/icons/edit.svg")), QString(), this);
    m_editCatBitBtn->setObjectName(QStringLiteral("EditCatBitBtn"));
    m_editCatBitBtn->setToolTip(QStringLiteral("Редактировать категорию"));
    m_closeBitBtn = new QPushButton(style()->standardIcon(QStyle::SP_DialogCloseButton), QString(), this);
    m_closeBitBtn->setObjectName(QStringLiteral("CloseBitBtn"));
    m_closeBitBtn->setToolTip(QStringLiteral("Закрыть"));

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_addCatBitBtn);
    buttons->addWidget(m_editCatBitBtn);
    buttons->addStretch(1);
    buttons->addWidget(m_closeBitBtn);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_catGrid, 1);
    layout->addLayout(buttons);

    connect(m_addCatBitBtn, &QPushButton::clicked, this, &EditCatForm::addCatButtonClick);
    connect(m_editCatBitBtn, &QPushButton::clicked, this, &EditCatForm::editCatButtonClick);
    connect(m_closeBitBtn, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_gridModel, &EditableDatasetModel::blankRefused, this,
            [this] { MessageService::information(this, QStringLiteral("Имя категории не может быть пустым!")); });
    connect(m_gridModel, &EditableDatasetModel::writeFailed, this, [this](const QString& error) {
        MessageService::error(this, QStringLiteral("Не удалось сохранить категорию."), error);
    });
    connect(m_gridModel, &EditableDatasetModel::valueWritten, this, &EditCatForm::categoriesChanged);
    // Names and film marks changed in place reach the rest of the program when the list closes.
    connect(m_gridModel, &EditableDatasetModel::valueWritten, this, [this] { m_marksChanged = true; });
    // The grid's current row and CatTable's are one.
    connect(cat, &Dataset::currentRowChanged, this, &EditCatForm::followCatTable);
    connect(cat, &Dataset::didReset, this, &EditCatForm::followCatTable);
    connect(m_catGrid->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current) {
                Dataset* table = m_model->data()->catTable();
                if (m_syncing || !current.isValid() || current.row() == table->currentRow())
                    return;
                m_syncing = true;
                table->moveTo(current.row());
                m_syncing = false;
            });
}

void EditCatForm::followCatTable()
{
    if (m_syncing)
        return;
    Dataset* cat = m_model->data()->catTable();
    m_syncing = true;
    if (cat->currentRow() < 0) {
        m_catGrid->selectionModel()->clearCurrentIndex();
    } else {
        const QModelIndex current = m_catGrid->currentIndex();
        const QModelIndex target = m_gridModel->index(cat->currentRow(), current.isValid() ? current.column() : 0);
        m_catGrid->selectionModel()->setCurrentIndex(target,
                                                     QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    }
    m_syncing = false;
}

void EditCatForm::fitColumns()
{
    if (m_gridModel->columnCount() < 2)
        return;
    const int flag = qMax(m_catGrid->fontMetrics().horizontalAdvance(QStringLiteral("Кино")) + 24, 56);
    m_catGrid->setColumnWidth(1, flag);
    m_catGrid->setColumnWidth(0, qMax(80, m_catGrid->viewport()->width() - flag));
}

void EditCatForm::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    formShow();
}

void EditCatForm::formShow()
{
    const bool any = !m_model->data()->catTable()->isEmpty();
    m_editCatBitBtn->setEnabled(any);
    m_gridModel->setEditable(any);
    m_catGrid->setEditTriggers(any ? QAbstractItemView::EditKeyPressed | QAbstractItemView::SelectedClicked
                                   : QAbstractItemView::NoEditTriggers);
    followCatTable();
    fitColumns();
}

void EditCatForm::addCatButtonClick()
{
    if (m_model->data()->catTable()->rowCount() >= Catalogue::MaxCategories) {
        MessageService::information(this, QStringLiteral("Добавить больше десяти категогрий невозможно!"));
    } else {
        if (AddRowDialog::addCategory(m_model, this).isValid())
            emit categoriesChanged();
    }
    formShow();
}

void EditCatForm::editCatButtonClick()
{
    if (FieldEditDialog::run(m_model, FieldEditDialog::Kind::Category, this))
        emit categoriesChanged();
}

void EditCatForm::catGridDblClick()
{
    if (m_model->data()->catTable()->isEmpty())
        addCatButtonClick();
    else
        editCatButtonClick();
}

bool EditCatForm::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_catGrid->viewport() && event->type() == QEvent::MouseButtonDblClick) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        const QModelIndex index = m_catGrid->indexAt(mouse->position().toPoint());
        // The film mark toggles with a click of its own; a double click elsewhere opens a dialog.
        if (!index.isValid() || index.column() == 0) {
            catGridDblClick();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void EditCatForm::done(int result)
{
    formClose();
    QDialog::done(result);
}

void EditCatForm::formClose()
{
    if (m_marksChanged)
        m_model->notifyCategoriesChanged();
    m_marksChanged = false;
}
