#pragma once
// The main window's filter menu ("Кино", "В наличии", "Категории", "Сбросить фильтр") and the quick
// search ("Быстрый поиск", "Показать всё"). The rules of the filters live in ListFilter and the
// catalogue model; this part turns commands into them and keeps the menu's marks true.

#include <QObject>

class ActionSet;
class CatalogueModel;
class ListPages;
class QLineEdit;
class QMenu;
class QTimer;
class QToolBar;
class QWidget;
struct ListFilter;

class FilterCommands : public QObject
{
    Q_OBJECT
public:
    FilterCommands(CatalogueModel* model, ActionSet* actions, ListPages* pages, QWidget* parent);

    /// Fills the "Фильтр" menu with its entries and sub-menus.
    void buildMenu(QMenu* filter, QMenu* home, QMenu* categories);
    /// Puts the quick-search field on its bar.
    void buildSearchBar(QToolBar* bar);
    QLineEdit* findEdit() const { return m_findEdit; }
    /// Repaints of this widget are held back while a search re-reads the lists.
    void setHeldWidget(QWidget* widget) { m_heldWidget = widget; }
    bool isSearchArmed() const { return m_searchArmed; }
    /// Empties the quick search and shows everything (the page was switched).
    void clearSearch();
    /// "Показать всё", whether or not a search is in force.
    void showEverything() { allButtonClick(); }

signals:
    /// A search or "Показать всё" re-read the lists.
    void listsSearched();

private slots:
    void resetButtonClick();
    void allButtonClick();
    void findEditChange();
    void searchTimerTimer();
    void movieButtonClick();
    /// Opening a filter menu: "Сбросить фильтр" and the check marks show the filter in force.
    void filtrItemClick();
    void homeItemClick();
    void catItemClick();
    void showListFilter();
    /// The page tabs' icons: the filter's on the disks page while a filter is on, else the search
    /// marker on the page whose list shows an advanced search's result.
    void showTabMarks();

private:
    void applyFilter(const ListFilter& filter);

    CatalogueModel* m_model;
    ActionSet* m_actions;
    ListPages* m_pages;
    QLineEdit* m_findEdit = nullptr;
    QTimer* m_searchTimer = nullptr;
    QWidget* m_heldWidget = nullptr;
    bool m_searchArmed = true;
};
