#include "FindForm.h"

#include "BaseDataModule.h"
#include "CatalogueModel.h"
#include "Dataset.h"
#include "MessageService.h"
#include "PreSetForm.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QShowEvent>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

const QString NoPresets = QStringLiteral("(нет предустановок)");
const QString Ignore = QStringLiteral("Не учитывать");
/// How many skipped values a message names before it only counts the rest.
constexpr int ShownSkips = 12;

/// "Не учитывать", then one item a row of a reference table with its key as the item's data.
void fillLookup(QComboBox* box, const Dataset* table, const QString& textField)
{
    box->clear();
    box->addItem(Ignore);
    if (table->isOpen()) {
        const int key = table->fieldIndex(QStringLiteral("Key"));
        const int text = table->fieldIndex(textField);
        for (int row = 0; row < table->rowCount(); ++row)
            box->addItem(table->value(row, text).toString(), table->value(row, key));
    }
    box->setCurrentIndex(0);
}

} // namespace

FindForm::FindForm(CatalogueModel* model, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
    , m_model(model)
{
    setObjectName(QStringLiteral("FindForm"));
    setWindowTitle(QStringLiteral("Поиск"));

    m_findEdit = new QLineEdit(this);
    m_findEdit->setObjectName(QStringLiteral("FindEdit"));
    m_findEdit->setMinimumWidth(330);
    m_whereComboBox = new QComboBox(this);
    m_whereComboBox->setObjectName(QStringLiteral("WhereComboBox"));
    m_whereComboBox->addItems({ QStringLiteral("Содержимое"), QStringLiteral("Название"), QStringLiteral("Номер") });
    m_findOptComboBox = new QComboBox(this);
    m_findOptComboBox->setObjectName(QStringLiteral("FindOptComboBox"));
    m_findOptComboBox->addItems(
        { QStringLiteral("С любой частью поля"), QStringLiteral("С начала поля"), QStringLiteral("Со всем полем") });

    m_savePreSetBitBtn = new QToolButton(this);
    m_savePreSetBitBtn->setObjectName(QStringLiteral("SavePreSetBitBtn"));
    m_savePreSetBitBtn->setIcon(QIcon(QStringLiteral(":/icons/document-save.svg")));
    m_savePreSetBitBtn->setToolTip(QStringLiteral("Сохранить предустановки"));
    m_preSetPopupMenu = new QMenu(this);
    m_preSetPopupMenu->setObjectName(QStringLiteral("PreSetPopupMenu"));
    m_loadPreSetButton = new QToolButton(this);
    m_loadPreSetButton->setObjectName(QStringLiteral("LoadPreSetButton"));
    m_loadPreSetButton->setIcon(style()->standardIcon(QStyle::SP_DialogOpenButton));
    m_loadPreSetButton->setToolTip(QStringLiteral("Загрузить предустановки"));
    m_loadPreSetButton->setMenu(m_preSetPopupMenu);
    m_loadPreSetButton->setPopupMode(QToolButton::InstantPopup);
    m_moreButton = new QPushButton(this);
    m_moreButton->setObjectName(QStringLiteral("MoreButton"));
    m_moreButton->setAutoDefault(false);
    // Wide enough for both captions, so that the buttons do not shift when it changes.
    m_moreButton->setMinimumWidth(m_moreButton->fontMetrics().horizontalAdvance(AdvancedSearch::HiddenCaption) + 24);
    m_findButton = new QPushButton(QStringLiteral("Найти"), this);
    m_findButton->setObjectName(QStringLiteral("FindButton"));
    m_findButton->setDefault(true);
    m_cancelFindButton = new QPushButton(QStringLiteral("Отмена"), this);
    m_cancelFindButton->setObjectName(QStringLiteral("CancelFindButton"));
    m_cancelFindButton->setAutoDefault(false);

    m_addonGroupBox = new QGroupBox(QStringLiteral("Дополнительные настройки"), this);
    m_addonGroupBox->setObjectName(QStringLiteral("AddonGroupBox"));
    m_catCheckList = new QListWidget(m_addonGroupBox);
    m_catCheckList->setObjectName(QStringLiteral("CatCheckList"));
    m_catCheckList->setMinimumWidth(150);
    m_homeRadioGroup = new QGroupBox(QStringLiteral("В наличии"), m_addonGroupBox);
    m_homeRadioGroup->setObjectName(QStringLiteral("HomeRadioGroup"));
    m_homeButtons = new QButtonGroup(this);
    auto* homeRow = new QHBoxLayout;
    const QString homeCaptions[] = { Ignore, QStringLiteral("Да"), QStringLiteral("Нет") };
    for (int i = 0; i < 3; ++i) {
        auto* radio = new QRadioButton(homeCaptions[i], m_homeRadioGroup);
        radio->setObjectName(QStringLiteral("HomeRadioButton%1").arg(i));
        m_homeButtons->addButton(radio, i);
        homeRow->addWidget(radio);
    }
    m_whoLabel = new QLabel(QStringLiteral("Кому отдано:"), m_homeRadioGroup);
    m_whoComboBox = new QComboBox(m_homeRadioGroup);
    m_whoComboBox->setObjectName(QStringLiteral("WhoComboBox"));
    m_whoLabel->setBuddy(m_whoComboBox);
    auto* whoRow = new QHBoxLayout;
    whoRow->addWidget(m_whoLabel);
    whoRow->addWidget(m_whoComboBox, 1);
    auto* homeLayout = new QVBoxLayout(m_homeRadioGroup);
    homeLayout->addLayout(homeRow);
    homeLayout->addLayout(whoRow);
    m_diskTypeComboBox = new QComboBox(m_addonGroupBox);
    m_diskTypeComboBox->setObjectName(QStringLiteral("DiskTypeComboBox"));

    auto* addonLayout = new QGridLayout(m_addonGroupBox);
    auto* catLabel = new QLabel(QStringLiteral("Категории:"), m_addonGroupBox);
    catLabel->setBuddy(m_catCheckList);
    addonLayout->addWidget(catLabel, 0, 0);
    addonLayout->addWidget(m_catCheckList, 1, 0, 3, 1);
    addonLayout->addWidget(m_homeRadioGroup, 1, 1);
    auto* typeRow = new QHBoxLayout;
    auto* typeLabel = new QLabel(QStringLiteral("Носитель:"), m_addonGroupBox);
    typeLabel->setBuddy(m_diskTypeComboBox);
    typeRow->addWidget(typeLabel);
    typeRow->addWidget(m_diskTypeComboBox, 1);
    addonLayout->addLayout(typeRow, 2, 1);
    addonLayout->setRowStretch(3, 1);
    addonLayout->setColumnStretch(1, 1);

    auto* fields = new QGridLayout;
    const auto label = [this](const QString& text, QWidget* buddy) {
        auto* l = new QLabel(text, this);
        l->setBuddy(buddy);
        return l;
    };
    fields->addWidget(label(QStringLiteral("Образец:"), m_findEdit), 0, 0);
    fields->addWidget(m_findEdit, 0, 1, 1, 3);
    fields->addWidget(label(QStringLiteral("Искать в:"), m_whereComboBox), 1, 0);
    fields->addWidget(m_whereComboBox, 1, 1);
    fields->addWidget(label(QStringLiteral("Совпадение:"), m_findOptComboBox), 1, 2);
    fields->addWidget(m_findOptComboBox, 1, 3);
    fields->setColumnStretch(1, 1);
    fields->setColumnStretch(3, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_savePreSetBitBtn);
    buttons->addWidget(m_loadPreSetButton);
    buttons->addStretch();
    buttons->addWidget(m_moreButton);
    buttons->addWidget(m_findButton);
    buttons->addWidget(m_cancelFindButton);
    auto* top = new QWidget(this);
    auto* topLayout = new QVBoxLayout(top);
    topLayout->setContentsMargins(0, 0, 0, 0);
    topLayout->addLayout(fields);
    topLayout->addLayout(buttons);
    // One width for both states, so that the window only grows downwards when the criteria show.
    for (QComboBox* box : { m_whoComboBox, m_diskTypeComboBox }) {
        box->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        box->setMinimumContentsLength(18);
    }
    top->setMinimumWidth(m_addonGroupBox->sizeHint().width());
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(top);
    layout->addWidget(m_addonGroupBox);
    // The window takes the height of what it shows: the extra criteria or not.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    // FormCreate: collapsed, "Не учитывать" without a borrower line.
    setMoreCaption(AdvancedSearch::HiddenCaption);
    setHomeIndex(0);

    connect(m_findButton, &QPushButton::clicked, this, &FindForm::findButtonClick);
    connect(m_cancelFindButton, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_moreButton, &QPushButton::clicked, this, &FindForm::moreButtonClick);
    connect(m_homeButtons, &QButtonGroup::idClicked, this, &FindForm::homeRadioGroupClick);
    connect(m_savePreSetBitBtn, &QToolButton::clicked, this, &FindForm::savePreSetBitBtnClick);
    connect(m_preSetPopupMenu, &QMenu::triggered, this, &FindForm::preSetClick);
    // A category added or renamed, or another catalogue: the list is filled again at the next showing,
    // and until then keeps its marks.
    connect(m_model, &CatalogueModel::categoriesChanged, this, [this] { m_categoriesStale = true; });
    connect(m_model, &CatalogueModel::opened, this, [this] { m_categoriesStale = true; });
}

void FindForm::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (!event->spontaneous())
        formShow();
}

void FindForm::formShow()
{
    m_findEdit->setFocus();
    if (m_categoriesStale) {
        fillCategoryList();
        m_categoriesStale = false;
    }
    fillBorrowerList();
    fillPresetMenu();
    fillDiskTypeList();
}

void FindForm::fillCategoryList()
{
    m_catCheckList->clear();
    const Dataset* cat = m_model->data()->catTable();
    if (!cat->isOpen())
        return;
    const int caption = cat->fieldIndex(QStringLiteral("Category"));
    for (int row = 0; row < cat->rowCount(); ++row) {
        auto* item = new QListWidgetItem(cat->value(row, caption).toString(), m_catCheckList);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
    }
}

void FindForm::fillBorrowerList()
{
    fillLookup(m_whoComboBox, m_model->data()->peopleTable(), QStringLiteral("Name"));
}

void FindForm::fillDiskTypeList()
{
    fillLookup(m_diskTypeComboBox, m_model->data()->diskTypeTable(), QStringLiteral("DiskType"));
}

void FindForm::setMoreCaption(const QString& caption)
{
    // Kept apart from the button's text, which a desktop may give a keyboard marker.
    m_moreCaption = caption;
    m_moreButton->setText(caption);
    m_addonGroupBox->setVisible(AdvancedSearch::extraCriteriaShown(caption));
}

void FindForm::moreButtonClick()
{
    setMoreCaption(AdvancedSearch::extraCriteriaShown(m_moreCaption) ? AdvancedSearch::HiddenCaption
                                                                     : AdvancedSearch::ShownCaption);
}

void FindForm::setHomeIndex(int index)
{
    if (QAbstractButton* button = m_homeButtons->button(index))
        button->setChecked(true);
    homeRadioGroupClick();
}

void FindForm::homeRadioGroupClick()
{
    // The borrower counts only for "Нет", so it shows only then.
    const bool lent = m_homeButtons->checkedId() == int(AdvancedSearch::Stock::Lent);
    m_whoLabel->setVisible(lent);
    m_whoComboBox->setVisible(lent);
}

AdvancedSearch::Criteria FindForm::criteria() const
{
    AdvancedSearch::Criteria c;
    c.text = m_findEdit->text();
    c.place = AdvancedSearch::Place(qMax(0, m_whereComboBox->currentIndex()));
    c.match = AdvancedSearch::Match(qMax(0, m_findOptComboBox->currentIndex()));
    c.moreCaption = m_moreCaption;
    for (int i = 0; i < m_catCheckList->count(); ++i) {
        if (m_catCheckList->item(i)->checkState() == Qt::Checked)
            c.categories << i;
    }
    c.stock = AdvancedSearch::Stock(qMax(0, m_homeButtons->checkedId()));
    if (m_whoComboBox->currentIndex() > 0)
        c.borrowerKey = m_whoComboBox->currentData();
    if (m_diskTypeComboBox->currentIndex() > 0)
        c.diskTypeKey = m_diskTypeComboBox->currentData();
    return c;
}

void FindForm::findButtonClick()
{
    if (AdvancedSearch::isBlank(m_findEdit->text())) {
        MessageService::information(this, QStringLiteral("Задайте строку поиска!"));
        m_findEdit->setFocus();
        return;
    }
    QString error;
    const int found = m_model->advancedSearch(AdvancedSearch::build(criteria()), &error);
    if (found > 0) {
        accept();
        return;
    }
    if (found < 0)
        MessageService::error(this, QStringLiteral("Не удалось выполнить поиск!"), error);
    else
        MessageService::information(this, QStringLiteral("Поиск не дал результатов!"));
    m_findEdit->setFocus();
}

// --- presets -------------------------------------------------------------------------------------

SearchPreset FindForm::currentPreset() const
{
    SearchPreset p;
    p.where = qMax(0, m_whereComboBox->currentIndex());
    p.match = qMax(0, m_findOptComboBox->currentIndex());
    p.moreCaption = m_moreCaption;
    p.stock = qMax(0, m_homeButtons->checkedId());
    p.borrower = qMax(0, m_whoComboBox->currentIndex());
    for (int i = 0; i < m_catCheckList->count(); ++i)
        p.categories << (m_catCheckList->item(i)->checkState() == Qt::Checked);
    return p;
}

void FindForm::applyPreset(const SearchPreset& preset)
{
    m_whereComboBox->setCurrentIndex(preset.where);
    m_findOptComboBox->setCurrentIndex(preset.match);
    setMoreCaption(preset.moreCaption);
    setHomeIndex(preset.stock);
    m_whoComboBox->setCurrentIndex(preset.borrower);
    for (int i = 0; i < m_catCheckList->count() && i < preset.categories.size(); ++i)
        m_catCheckList->item(i)->setCheckState(preset.categories[i] ? Qt::Checked : Qt::Unchecked);
}

bool FindForm::savePreset(const QString& name, QString* error)
{
    const QString path = SearchPresets::path(m_model->dataFolder(), name, error);
    return !path.isEmpty() && SearchPresets::save(path, currentPreset(), error);
}

void FindForm::loadPreset(const QString& name)
{
    const QString fileName = SearchPresets::folder(m_model->dataFolder()) + name + QStringLiteral(".ini");
    QString error;
    const QString path = SearchPresets::path(m_model->dataFolder(), name, &error);
    SearchPresets::Loaded loaded;
    const SearchPresets::Lists lists { m_whoComboBox->count(), m_catCheckList->count() };
    if (path.isEmpty() || !SearchPresets::load(path, lists, &loaded, &error)) {
        MessageService::error(this, QStringLiteral("Не удалось загрузить файл ") + fileName,
                              MessageService::reasonLine(error));
        return;
    }
    applyPreset(loaded.preset);
    if (loaded.skipped.isEmpty())
        return;
    QStringList shown = loaded.skipped.mid(0, ShownSkips);
    if (loaded.skipped.size() > ShownSkips)
        shown << QStringLiteral("и ещё %1").arg(loaded.skipped.size() - ShownSkips);
    MessageService::warning(this,
                            QStringLiteral("Предустановка «%1» загружена не полностью: вместо того, что не "
                                           "удалось прочитать, взяты значения по умолчанию.\n\n%2")
                                .arg(name, shown.join(QLatin1Char('\n'))));
}

void FindForm::fillPresetMenu()
{
    m_preSetPopupMenu->clear();
    for (const QString& name : SearchPresets::names(m_model->dataFolder())) {
        QAction* item = m_preSetPopupMenu->addAction(name);
        item->setObjectName(QStringLiteral("N%1").arg(m_preSetPopupMenu->actions().size()));
    }
    if (m_preSetPopupMenu->actions().isEmpty())
        m_preSetPopupMenu->addAction(NoPresets)->setObjectName(QStringLiteral("N1"));
}

void FindForm::preSetClick(QAction* item)
{
    // The menu took every "&" of the caption for a keyboard marker; the name is the caption without them.
    const QString name = item->text().remove(QLatin1Char('&'));
    if (name == NoPresets)
        return;
    loadPreset(name);
}

void FindForm::savePreSetBitBtnClick()
{
    PreSetForm dialog(
        m_model->dataFolder(), [this](const QString& name, QString* error) { return savePreset(name, error); }, this);
    connect(&dialog, &PreSetForm::presetsChanged, this, &FindForm::fillPresetMenu);
    dialog.exec();
}
