#include "FilterCommands.h"

#include "ActionSet.h"
#include "BaseDataModule.h"
#include "CatalogueModel.h"
#include "CatalogueSchema.h"
#include "Dataset.h"
#include "ListFilter.h"
#include "ListPages.h"

#include <QAction>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QStyle>
#include <QTabWidget>
#include <QTimer>
#include <QToolBar>

FilterCommands::FilterCommands(CatalogueModel* model, ActionSet* actions, ListPages* pages, QWidget* parent)
    : QObject(parent)
    , m_model(model)
    , m_actions(actions)
    , m_pages(pages)
{
    QStyle* s = parent->style();
    m_actions->make("AllButton", "Показать всё", "Показать всё|Сбросить результаты поиска", QKeySequence("Ctrl+A"))
        ->setIcon(s->standardIcon(QStyle::SP_BrowserReload));
    m_actions->make("MovieButton", "Кино")->setCheckable(true);
    m_actions->make("YesButton", "Да")->setCheckable(true);
    m_actions->make("NoButton", "Нет")->setCheckable(true);
    for (int i = 0; i < Catalogue::MaxCategories; ++i) {
        QAction* a = m_actions->make(QStringLiteral("CatButton%1").arg(i), QString());
        a->setCheckable(true);
        a->setVisible(false);
        connect(a, &QAction::triggered, this, [this, i] { applyFilter(ListFilter::inCategory(i)); });
    }
    m_actions->make("ResetButton", "Сбросить фильтр", "Показать все диски", QKeySequence("Ctrl+Alt+A"))
        ->setEnabled(false);
    m_actions->get("AllButton")->setEnabled(false);

    connect(m_actions->get("AllButton"), &QAction::triggered, this, &FilterCommands::allButtonClick);
    connect(m_actions->get("ResetButton"), &QAction::triggered, this, &FilterCommands::resetButtonClick);
    connect(m_actions->get("YesButton"), &QAction::triggered, this, [this] { applyFilter(ListFilter::inStock()); });
    connect(m_actions->get("NoButton"), &QAction::triggered, this, [this] { applyFilter(ListFilter::lent()); });
    connect(m_actions->get("MovieButton"), &QAction::triggered, this, &FilterCommands::movieButtonClick);
    connect(m_model, &CatalogueModel::listFilterChanged, this, &FilterCommands::showListFilter);
    connect(m_model, &CatalogueModel::searchResultChanged, this, &FilterCommands::showTabMarks);
    // The advanced search shows the page of the list it searches before it changes the lists, and
    // "Показать всё" undoes what it found.
    connect(m_model, &CatalogueModel::searchStarted, this, [this](AdvancedSearch::Place place) {
        m_pages->widget()->setCurrentIndex(place == AdvancedSearch::Place::Contents ? 1 : 0);
    });
    connect(m_model, &CatalogueModel::searchFinished, this, [this](bool found) {
        if (found)
            m_actions->get("AllButton")->setEnabled(true);
    });

    m_searchTimer = new QTimer(this);
    m_searchTimer->setObjectName(QStringLiteral("SearchTimer"));
    m_searchTimer->setInterval(300);
    m_searchTimer->setSingleShot(true);
    connect(m_searchTimer, &QTimer::timeout, this, &FilterCommands::searchTimerTimer);
}

void FilterCommands::buildMenu(QMenu* filter, QMenu* home, QMenu* categories)
{
    filter->addAction(m_actions->get("MovieButton"));
    connect(filter, &QMenu::aboutToShow, this, &FilterCommands::filtrItemClick);
    filter->addMenu(home);
    home->menuAction()->setStatusTip(QStringLiteral("Выбрать только диски, которые в наличии/не в наличии"));
    connect(home, &QMenu::aboutToShow, this, &FilterCommands::homeItemClick);
    home->addAction(m_actions->get("YesButton"));
    home->addAction(m_actions->get("NoButton"));
    filter->addMenu(categories);
    categories->menuAction()->setStatusTip(QStringLiteral("Выбрать диски, принадлежащие определённой категории"));
    connect(categories, &QMenu::aboutToShow, this, &FilterCommands::catItemClick);
    for (int i = 0; i < Catalogue::MaxCategories; ++i)
        categories->addAction(m_actions->get(QStringLiteral("CatButton%1").arg(i)));
    filter->addSeparator();
    filter->addAction(m_actions->get("ResetButton"));
}

void FilterCommands::buildSearchBar(QToolBar* bar)
{
    bar->addWidget(new QLabel(QStringLiteral(" Быстрый поиск: "), bar));
    m_findEdit = new QLineEdit(bar);
    m_findEdit->setObjectName(QStringLiteral("FindEdit"));
    m_findEdit->setFixedWidth(128);
    m_findEdit->setClearButtonEnabled(true);
    m_findEdit->setToolTip(QStringLiteral("Введите строку поиска"));
    m_findEdit->setStatusTip(m_findEdit->toolTip());
    bar->addWidget(m_findEdit);
    connect(m_findEdit, &QLineEdit::textChanged, this, &FilterCommands::findEditChange);
}

void FilterCommands::applyFilter(const ListFilter& filter)
{
    m_model->setListFilter(filter);
}

void FilterCommands::showListFilter()
{
    showTabMarks();
    // Keeps "Сбросить фильтр" and the check marks true to the filter now in force.
    filtrItemClick();
}

void FilterCommands::showTabMarks()
{
    const QIcon marker(QStringLiteral(":/icons/search.svg"));
    const bool searched = m_model->hasSearchResult();
    const bool contents = m_model->searchResultPlace() == AdvancedSearch::Place::Contents;
    QIcon disks;
    if (m_model->listFilter().isActive())
        disks = QIcon(QStringLiteral(":/icons/filter.svg"));
    else if (searched && !contents)
        disks = marker;
    m_pages->widget()->setTabIcon(0, disks);
    m_pages->widget()->setTabIcon(1, searched && contents ? marker : QIcon());
}

void FilterCommands::movieButtonClick()
{
    // The mark has already toggled: unmarking is a reset.
    if (!m_actions->get("MovieButton")->isChecked()) {
        if (m_actions->get("ResetButton")->isEnabled())
            resetButtonClick();
        return;
    }
    applyFilter(ListFilter::movie());
}

void FilterCommands::resetButtonClick()
{
    applyFilter(ListFilter::none());
}

void FilterCommands::filtrItemClick()
{
    const ListFilter filter = m_model->listFilter();
    m_actions->get("ResetButton")->setEnabled(filter.isActive());
    m_actions->get("MovieButton")->setChecked(filter.kind == ListFilter::Kind::Movie);
}

void FilterCommands::homeItemClick()
{
    const ListFilter filter = m_model->listFilter();
    m_actions->get("YesButton")->setChecked(filter == ListFilter::inStock());
    m_actions->get("NoButton")->setChecked(filter == ListFilter::lent());
}

void FilterCommands::catItemClick()
{
    Dataset* cat = m_model->data()->catTable();
    const ListFilter filter = m_model->listFilter();
    for (int i = 0; i < Catalogue::MaxCategories; ++i) {
        QAction* entry = m_actions->get(QStringLiteral("CatButton%1").arg(i));
        entry->setVisible(false);
        entry->setChecked(false);
    }
    if (!cat->isOpen() || cat->isEmpty())
        return;
    const int caption = cat->fieldIndex(QStringLiteral("Category"));
    for (int i = 0; i < cat->rowCount() && i < Catalogue::MaxCategories; ++i) {
        QAction* entry = m_actions->get(QStringLiteral("CatButton%1").arg(i));
        entry->setChecked(filter == ListFilter::inCategory(i));
        entry->setText(cat->value(i, caption).toString());
        entry->setVisible(true);
    }
}

void FilterCommands::clearSearch()
{
    m_findEdit->clear();
    if (m_actions->get("AllButton")->isEnabled())
        m_actions->get("AllButton")->trigger();
}

void FilterCommands::findEditChange()
{
    const QString text = m_findEdit->text();
    if (text.isEmpty()) {
        m_searchTimer->stop();
        if (m_actions->get("AllButton")->isEnabled())
            allButtonClick();
        return;
    }
    if (m_heldWidget)
        m_heldWidget->setUpdatesEnabled(false);
    if (m_searchArmed) {
        m_searchTimer->start();
    } else {
        if (m_model->quickSearch(m_pages->isDiskPage(), text) > 0)
            m_model->data()->conQuery()->first();
        m_actions->get("AllButton")->setEnabled(true);
        m_searchArmed = true;
        emit listsSearched();
    }
    if (m_heldWidget)
        m_heldWidget->setUpdatesEnabled(true);
}

void FilterCommands::searchTimerTimer()
{
    m_searchArmed = false;
    m_searchTimer->stop();
    findEditChange();
}

void FilterCommands::allButtonClick()
{
    if (!m_findEdit->text().isEmpty()) {
        const QSignalBlocker blocker(m_findEdit);
        m_findEdit->clear();
    }
    m_searchTimer->stop();
    if (m_heldWidget)
        m_heldWidget->setUpdatesEnabled(false);
    BaseDataModule* data = m_model->data();
    Dataset* list = m_pages->isDiskPage() ? data->diskQuery() : data->conQuery();
    const QVariant key = list->isEmpty() ? QVariant(0) : list->value(QStringLiteral("Key"));
    m_model->resetSearch();
    m_actions->get("AllButton")->setEnabled(false);
    showTabMarks();
    m_pages->reopenDiskContents();
    if (!list->locate(QStringLiteral("Key"), key))
        list->first();
    if (m_heldWidget)
        m_heldWidget->setUpdatesEnabled(true);
    emit listsSearched();
}
