/*
 * Assembles the main window. The shared actions come first, then the helpers that wire their own
 * commands: list pages, info panel, filter, picture, record, movie, export and backup commands.
 * Menus, tool bars, two splitters and the status bar are built around them. The catalogue opens
 * only after the first showing: formShow starts the open, setOpening disables the bars and polls
 * read progress, and the model's opened or openFailed signal ends it through openFinished. List
 * changes funnel into listsChanged. The window size bounds the splitter shares, and closing saves
 * placement, shares, bar state and settings before an automatic backup.
 */
#include "MainForm.h"

#include "AboutForm.h"
#include "ActionSet.h"
#include "AppSettings.h"
#include "BackupCommands.h"
#include "BaseDataModule.h"
#include "CatalogueModel.h"
#include "Clock.h"
#include "DataGrid.h"
#include "Dataset.h"
#include "ExportCommands.h"
#include "FilterCommands.h"
#include "FindForm.h"
#include "HelpForm.h"
#include "HotSpotSplitter.h"
#include "InfoPanel.h"
#include "ListPages.h"
#include "MessageService.h"
#include "DlPosterForm.h"
#include "EditForm.h"
#include "MovieCommands.h"
#include "MovieForm.h"
#include "PictureCommands.h"
#include "RecordCommands.h"
#include "StatForm.h"
#include "VersionInfo.h"
#include "ViewOptions.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDateTime>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QSplitter>
#include <QProgressBar>
#include <QStatusBar>

#include <utility>
#include <QStyle>
#include <QTabWidget>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Texts for a failed connection, the progress bar's caption and the notice shown on a first run
// with no disks.
const QString ConnectionErrorText
    = QStringLiteral("Не удалось соединиться с базой данных!\nПопробуйте загрузить резервную копию.");
const QString OpeningText = QStringLiteral("Чтение каталога...");
const QString FirstRunText = QStringLiteral(
    "Это первый запуск программыDiskarium. База данных пуста.\nЧтобы добавить первый диск, выполните команду "
    "\"Новый\".\nЧтобы загрузить базу из ранее сохранённой копии, выполните \"Файл\" -> \"Загрузить...\"");

// These are the starting window size and the default splitter shares passed to panelPercent. The
// margins are pixel floors for the second splitter's panes, enforced only while the height has
// room for both.
constexpr int DesignWidth = 970;
constexpr int DesignHeight = 752;
constexpr int MainSplitterDesign = 54;
constexpr int SecondSplitterDesign = 30;
constexpr int MainSplitterMinimum = 40;
constexpr int SecondSplitterTopMargin = 202;
constexpr int SecondSplitterBottomMargin = 203;

// Maps a dataset's state to its status-bar caption; any state outside the switch gives an empty
// text.
QString stateText(const Dataset* dataset)
{
    switch (dataset->state()) {
    case Dataset::State::Inactive:
        return QStringLiteral("Неактивна");
    case Dataset::State::Browse:
        return QStringLiteral("Просмотр");
    case Dataset::State::Edit:
        return QStringLiteral("Редактирование");
    case Dataset::State::Insert:
        return QStringLiteral("Вставка");
    }
    return QString();
}

// Rounds the first pane's share of the first two panes to the nearest percent. Example: sizes 540
// and 430 give total 970 and (54000 + 485) / 970 = 56. A total of zero gives 0.
int sharePercent(const QSplitter* splitter)
{
    const QList<int> sizes = splitter->sizes();
    const int total = sizes.value(0) + sizes.value(1);
    return total > 0 ? (sizes.value(0) * 100 + total / 2) / total : 0;
}

// Before the splitter is laid out its sizes sum to zero, so 10000 is used as the total and the two
// values act as proportions. Example: 54 percent gives 5400 and 4600.
void setSharePercent(QSplitter* splitter, int percent)
{
    const QList<int> sizes = splitter->sizes();
    int total = sizes.value(0) + sizes.value(1);
    if (total <= 0)
        total = 10000;
    splitter->setSizes({ total * percent / 100, total - total * percent / 100 });
}

} // namespace

// The helpers are created in dependency order, since later ones take pointers to earlier ones.
// buildMenus and buildToolBars run after all of them, because they place actions that the helpers
// create, such as FirstButton and DisksButton from ListPages.
MainForm::MainForm(CatalogueModel* model, AppSettings* settings, QWidget* parent)
    : QMainWindow(parent)
    , m_model(model)
    , m_settings(settings)
    , m_actions(new ActionSet(this))
{
    setObjectName(QStringLiteral("MainForm"));
    // FormCreate, in its order.
    setWindowTitle(QStringLiteral("Diskarium ") + getFileVersionText(QCoreApplication::applicationFilePath(), 2));
    setWindowIcon(QIcon(QStringLiteral(":/icons/diskarium.svg")));
    setMinimumSize(640, 480);
    resize(DesignWidth, DesignHeight);

    buildActions();
    // The parts, in the order they are brought up to date after a change.
    m_pages = new ListPages(model, m_actions, this);
    m_panel = new InfoPanel(model, m_actions, this);
    m_filters = new FilterCommands(model, m_actions, m_pages, this);
    m_filters->setHeldWidget(m_panel->conGrid());
    m_pictures = new PictureCommands(model, this);
    m_records = new RecordCommands(model, m_actions, m_pages, m_panel, m_filters, m_pictures, settings, this);
    m_movies = new MovieCommands(model, m_actions, settings, this);
    // The record commands reach movie editing and poster download only through these callbacks,
    // not through a pointer to MovieCommands.
    m_records->setMovieWizard([this](bool newRecord, std::function<void(bool)> closed) {
        m_movies->editFromDiskEditor(newRecord, std::move(closed));
    });
    m_records->setPosterDownload([this] { m_movies->loadPosterButtonClick(); });
    // PictureTarget: the disk editor's record while the editor is up, else the main window's.
    m_movies->dlPosterForm()->setTargetFinder([this] {
        DlPosterForm::Target target;
        target.editorVisible = m_model->isDiskEditorActive();
        target.picture = target.editorVisible ? m_records->editForm()->pictureTarget() : m_panel->pictureTarget(false);
        return target;
    });
    m_panel->setPosterCommandAvailable(true);
    m_exportCommands = new ExportCommands(model, m_pages, this);
    connect(action("WordButton"), &QAction::triggered, m_exportCommands, &ExportCommands::wordButtonClick);
    connect(action("ExcelButton"), &QAction::triggered, m_exportCommands, &ExportCommands::excelButtonClick);
    connect(action("CSVButton"), &QAction::triggered, m_exportCommands, &ExportCommands::csvButtonClick);
    connect(action("HTMLButton"), &QAction::triggered, m_exportCommands, &ExportCommands::htmlButtonClick);
    connect(action("HTMLMovieButton"), &QAction::triggered, m_exportCommands, &ExportCommands::htmlMovieButtonClick);
    connect(action("BBMovieButton"), &QAction::triggered, m_exportCommands, &ExportCommands::bbMovieButtonClick);
    m_backupCommands = new BackupCommands(model, settings, this);
    connect(action("SaveButton"), &QAction::triggered, m_backupCommands, &BackupCommands::saveButtonClick);
    connect(action("LoadButton"), &QAction::triggered, m_backupCommands, &BackupCommands::loadButtonClick);
    connect(action("SaveBkButton"), &QAction::triggered, m_backupCommands, &BackupCommands::saveBkButtonClick);
    connect(action("LoadBkButton"), &QAction::triggered, m_backupCommands, &BackupCommands::loadBkButtonClick);
    connect(action("AutoBkButton"), &QAction::triggered, m_backupCommands, &BackupCommands::autoBkButtonClick);
    // The picture commands read the panel's current path or target each time they are triggered,
    // not at connection time.
    connect(action("SaveImageButton"), &QAction::triggered, this,
            [this] { m_pictures->saveImage(this, m_panel->picturePath()); });
    connect(action("LoadImageButton"), &QAction::triggered, this,
            [this] { m_pictures->loadImage(this, m_panel->pictureTarget(false)); });

    buildMenus();
    buildToolBars();
    buildCentralArea();
    buildStatusBar();
    updateMovieCardCommands();

    // Bar state is restored only after all bars exist with their object names. m_formCreating then
    // marks the first showing's open as pending. While it is set, formResize skips the splitter
    // limits and showEvent schedules formShow.
    restoreState(m_settings->barsState());
    m_view->load();
    m_formCreating = true;
    setMainSplitterPercent(m_settings->panelPercent(QStringLiteral("MainSplitter"), MainSplitterDesign, 1, 100));
    setSecondSplitterPercent(m_settings->panelPercent(QStringLiteral("SecondSplitter"), SecondSplitterDesign, 30, 100));
    // The movie card starts at half the screen's spare width and height beyond 939 and 578.
    // Example: a 1920-wide screen gives a left of 490.
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        m_movieCardLeft = (screen->geometry().width() - 939) / 2;
        m_movieCardTop = (screen->geometry().height() - 578) / 2;
    }

    connect(m_model, &CatalogueModel::opened, this, [this] {
        // The first showing's open ends here once its lists are read. Its bars take commands again
        // before the window brings their states up to date: enabling a menu bar enables its menus.
        const bool firstShowing = m_formCreating && m_openProgressTimer->isActive();
        if (firstShowing)
            setOpening(false);
        catalogueOpened();
        if (firstShowing)
            openFinished(true);
    });
    // During the first showing a failure ends the open with a message. A later failure only keeps
    // the error text for the next message.
    connect(m_model, &CatalogueModel::openFailed, this, [this](const QString& error) {
        m_lastOpenError = error;
        if (m_formCreating)
            openFinished(false);
    });
    connect(m_model, &CatalogueModel::closed, this, &MainForm::catalogueClosed);
    // Changed disks, a changed list filter, a search from the filter commands and a finished
    // search all lead to the same refresh.
    connect(m_model, &CatalogueModel::disksChanged, this, &MainForm::listsChanged);
    connect(m_model, &CatalogueModel::listFilterChanged, this, &MainForm::listsChanged);
    connect(m_filters, &FilterCommands::listsSearched, this, &MainForm::listsChanged);
    connect(m_model, &CatalogueModel::searchFinished, this, &MainForm::listsChanged);
    connect(m_pages->widget(), &QTabWidget::currentChanged, this, &MainForm::gridControlPageChange);
    // The window takes no catalogue commands until an open succeeds and catalogueOpened enables
    // it.
    enableMainWindow(false);
}

MainForm::~MainForm() = default;

BaseDataModule* MainForm::dataModule() const
{
    return m_model->data();
}

QAction* MainForm::action(const QString& name) const
{
    return m_actions->get(name);
}

bool MainForm::isDiskPage() const
{
    return m_pages->isDiskPage();
}

qint64 MainForm::relocateKey() const
{
    return m_model->relocateKey();
}

HelpForm* MainForm::helpForm()
{
    // Made on first use and kept as a child of the window, so later calls show the same form.
    if (!m_helpForm)
        m_helpForm = new HelpForm(this);
    return m_helpForm;
}

void MainForm::buildActions()
{
    // Each action is made under a name, and that name is the key other code uses to look it up
    // through get or the [] operator.
    QStyle* s = style();
    ActionSet& a = *m_actions;
    a.make("SaveButton", "Сохранить...", "Сохранить базу данных на диск", QKeySequence("Ctrl+S"))
        ->setIcon(s->standardIcon(QStyle::SP_DialogSaveButton));
    a.make("LoadButton", "Загрузить...", "Загрузить базу данных на диск", QKeySequence("Ctrl+O"))
        ->setIcon(s->standardIcon(QStyle::SP_DialogOpenButton));
    a.make("WordButton", "В Word...", "Экспортировать в Word");
    a.make("ExcelButton", "В Excel...", "Экспортировать в Excel");
    a.make("CSVButton", "В файл *.csv...", "Экспортировать в файл *.csv");
    a.make("HTMLButton", "В файл *.html...", "Экспортировать в файл *.html");
    a.make("HTMLMovieButton", "Карточка фильма в *.html...", "Экспорт карточки фильма в файл *.html");
    a.make("BBMovieButton", "Карточка фильма в BBCode", "Экспорт карточки фильма в буфер обмена в формате BBCode");
    a.make("SaveBkButton", "Сохранить...", "Сохранить резервную копию базы");
    a.make("LoadBkButton", "Загрузить...", "Загрузить базу из резервной копии");
    a.make("AutoBkButton", "Автоматически...", "Настроить параметры автоматического сохранения копий");
    a.make("StatButton", "Статистика", "Статистика")->setIcon(s->standardIcon(QStyle::SP_FileDialogInfoView));
    a.make("ExitItem", "Выход", QString(), QKeySequence("Ctrl+Q"));
    a.make("LargeButton", "Крупные значки", "Использовать большие/маленькие иконки для панелей инструментов")
        ->setCheckable(true);
    a.make("FindButton", "Найти...", "Расширенный поиск", QKeySequence("Ctrl+F"))
        ->setIcon(s->standardIcon(QStyle::SP_FileDialogContentsView));
    a.make("HelpButton", "Справка", "Справка", QKeySequence("F1"))
        ->setIcon(s->standardIcon(QStyle::SP_DialogHelpButton));
    a.make("HistoryButton", "История версий");
    a.make("AboutItem", "О программе...");
    a.make("MovieInfoButton", "Информация о фильме");
    a.make("MovieEditButton", "Редактирование информации о фильме");
    a.make("SaveImageButton", "Сохранить изображение...");
    a.make("LoadImageButton", "Загрузить изображение с диска...");
    a.make("LoadPosterButton", "Загрузить постер из Интернета...");

    // Closing through this action goes through closeEvent, so placement and settings are saved
    // just as when the window's frame is closed.
    connect(a["ExitItem"], &QAction::triggered, this, &QWidget::close);
    connect(a["HelpButton"], &QAction::triggered, this, [this] { helpForm()->showPage(HelpForm::IndexPage); });
    connect(a["HistoryButton"], &QAction::triggered, this, [this] { helpForm()->showPage(HelpForm::HistoryPage); });
    connect(a["AboutItem"], &QAction::triggered, this, [this] { AboutForm::showAbout(this); });
    connect(a["MovieInfoButton"], &QAction::triggered, this, &MainForm::movieBitBtnClick);
    connect(a["StatButton"], &QAction::triggered, this, [this] {
        // Made once and kept: its tab and page settings stay between showings.
        if (!m_statForm)
            m_statForm = new StatForm(m_model, this);
        m_statForm->exec();
    });
    connect(a["FindButton"], &QAction::triggered, this, [this] {
        // Kept for the run: its settings stay between showings.
        if (!m_findForm)
            m_findForm = new FindForm(m_model, this);
        m_findForm->exec();
    });
}

// Both the menu and its menu action get the name. This lets findChild find the menu (as
// buildToolBars does for FiltrItem, PanelsItem and ViewItem) and lets the action set look up the
// action.
QMenu* MainForm::makeMenu(QMenu* parent, const QString& name, const QString& title)
{
    QMenu* m = parent ? parent->addMenu(title) : menuBar()->addMenu(title);
    m->setObjectName(name);
    m->menuAction()->setObjectName(name);
    return m;
}

void MainForm::buildMenus()
{
    ActionSet& a = *m_actions;
    menuBar()->setObjectName(QStringLiteral("MainMenu"));
    QMenu* file = makeMenu(nullptr, "FileItem", "&Файл");
    file->addAction(a["SaveButton"]);
    file->addAction(a["LoadButton"]);
    file->addSeparator();
    QMenu* exportMenu = makeMenu(file, "ExportItem", "Экспорт");
    exportMenu->menuAction()->setStatusTip(QStringLiteral("Экспортировать таблицу дисков/содержимого"));
    // The submenu's action is registered in the action set so it can be looked up by name, as
    // enableMainWindow does for ItemEdit, NavItem and FiltrItem.
    a.add(exportMenu->menuAction());
    for (const char* name : { "WordButton", "ExcelButton", "CSVButton", "HTMLButton" })
        exportMenu->addAction(a[name]);
    exportMenu->addSeparator();
    exportMenu->addAction(a["HTMLMovieButton"]);
    exportMenu->addAction(a["BBMovieButton"]);
    // ExportItemClick: the movie card commands only while the movie page is offered.
    connect(exportMenu, &QMenu::aboutToShow, this, &MainForm::updateMovieCardCommands);
    file->addSeparator();
    QMenu* backup = makeMenu(file, "BackUpItem", "Резервная копия");
    backup->menuAction()->setStatusTip(QStringLiteral("Работа с резервными копиями"));
    backup->addAction(a["SaveBkButton"]);
    backup->addAction(a["LoadBkButton"]);
    backup->addSeparator();
    backup->addAction(a["AutoBkButton"]);
    file->addSeparator();
    file->addAction(a["StatButton"]);
    file->addSeparator();
    file->addAction(a["ExitItem"]);

    QMenu* view = makeMenu(nullptr, "ViewItem", "&Вид");
    QMenu* panels = makeMenu(view, "PanelsItem", "Панели инструментов");
    panels->menuAction()->setStatusTip(QStringLiteral("Настроить видимость панелей инструментов"));
    makeMenu(view, "AnimItem", "Анимация меню")
        ->menuAction()
        ->setStatusTip(QStringLiteral("Выбрать вид анимации меню"));
    makeMenu(view, "StyleItem", "Стиль меню")->menuAction()->setStatusTip(QStringLiteral("Выбрать стиль меню"));

    QMenu* edit = makeMenu(nullptr, "ItemEdit", "&Правка");
    a.add(edit->menuAction());
    edit->addAction(a["NewButton"]);
    edit->addAction(a["EditButton"]);
    edit->addAction(a["DelButton"]);
    edit->addSeparator();
    edit->addAction(a["FindButton"]);
    edit->addAction(a["AllButton"]);
    edit->addSeparator();
    edit->addAction(a["EditCatButton"]);
    edit->addSeparator();
    edit->addAction(a["PeopleButton"]);

    QMenu* nav = makeMenu(nullptr, "NavItem", "&Навигация");
    a.add(nav->menuAction());
    for (const char* name : { "FirstButton", "PriorButton", "NextButton", "LastButton" })
        nav->addAction(a[name]);
    nav->addSeparator();
    QMenu* table = makeMenu(nav, "TableItem", "Таблица");
    table->addAction(a["DisksButton"]);
    table->addAction(a["ContentButton"]);
    // The entries are checked only when the menu is about to show, not on a page change. Because
    // the group is exclusive, checking one entry clears the other.
    connect(table, &QMenu::aboutToShow, this,
            [this] { (isDiskPage() ? action("DisksButton") : action("ContentButton"))->setChecked(true); });

    QMenu* filter = makeMenu(nullptr, "FiltrItem", "Ф&ильтр");
    a.add(filter->menuAction());
    // These two submenus are only made and named here; FilterCommands fills them and places them
    // in the Filter menu.
    auto* home = new QMenu(QStringLiteral("В наличии"), filter);
    home->setObjectName(QStringLiteral("HomeItem"));
    home->menuAction()->setObjectName(QStringLiteral("HomeItem"));
    auto* cats = new QMenu(QStringLiteral("Категории"), filter);
    cats->setObjectName(QStringLiteral("CatItem"));
    cats->menuAction()->setObjectName(QStringLiteral("CatItem"));
    m_filters->buildMenu(filter, home, cats);

    QMenu* help = makeMenu(nullptr, "HelpItem", "&Справка");
    help->addAction(a["HelpButton"]);
    help->addAction(a["HistoryButton"]);
    help->addSeparator();
    help->addAction(a["AboutItem"]);

    // The list menu goes to both grids in buildCentralArea, and it shares MovieInfoButton with the
    // movie menu.
    m_listMenu = new QMenu(this);
    m_listMenu->setObjectName(QStringLiteral("ListMenu"));
    m_listMenu->addAction(a["MovieInfoButton"]);
    m_listMenu->addSeparator();
    m_listMenu->addAction(a["NewButton"]);
    m_listMenu->addAction(a["EditButton"]);
    m_listMenu->addAction(a["DelButton"]);
    m_listMenu->addSeparator();
    m_listMenu->addAction(a["InOutButton"]);

    m_movieMenu = new QMenu(this);
    m_movieMenu->setObjectName(QStringLiteral("MovieMenu"));
    m_movieMenu->addAction(a["MovieInfoButton"]);
    m_movieMenu->addAction(a["MovieEditButton"]);
    m_movieMenu->addSeparator();
    m_movieMenu->addAction(a["HTMLMovieButton"]);
    m_movieMenu->addAction(a["BBMovieButton"]);
    connect(m_movieMenu, &QMenu::aboutToShow, this, &MainForm::updateMovieCardCommands);

    m_imageMenu = new QMenu(this);
    m_imageMenu->setObjectName(QStringLiteral("ImageMenu"));
    m_imageMenu->addAction(a["SaveImageButton"]);
    m_imageMenu->addAction(a["LoadImageButton"]);
    m_imageMenu->addAction(a["LoadPosterButton"]);
}

void MainForm::buildToolBars()
{
    ActionSet& a = *m_actions;
    // Bars are appended to m_toolBars in creation order. Standard, navigation and search must stay
    // at indexes 0, 1 and 2, because the Panels entries and their aboutToShow handler index the
    // list that way.
    auto bar = [this](const QString& name, const QString& title) {
        QToolBar* b = addToolBar(title);
        b->setObjectName(name);
        m_toolBars << b;
        return b;
    };
    QToolBar* standard = bar("StandardBar", "Стандартная");
    standard->addAction(a["NewButton"]);
    standard->addAction(a["EditButton"]);
    standard->addAction(a["DelButton"]);
    standard->addSeparator();
    standard->addAction(a["FindButton"]);
    standard->addAction(a["AllButton"]);
    standard->addSeparator();
    auto* filterButton = new QToolButton(standard);
    filterButton->setObjectName(QStringLiteral("FilterSubItem"));
    filterButton->setText(QStringLiteral("Фильтр"));
    filterButton->setIcon(style()->standardIcon(QStyle::SP_FileDialogListView));
    filterButton->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    filterButton->setPopupMode(QToolButton::InstantPopup);
    // The button reuses the Filter menu from buildMenus, which must therefore run first.
    filterButton->setMenu(findChild<QMenu*>(QStringLiteral("FiltrItem")));
    standard->addWidget(filterButton);
    standard->addSeparator();
    standard->addAction(a["InOutButton"]);
    if (auto* inOut = qobject_cast<QToolButton*>(standard->widgetForAction(a["InOutButton"]))) {
        inOut->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        // Wide enough for both captions, so that the bar does not shift when "Отдать" becomes "Вернуть".
        const auto fit = [inOut] {
            QFontMetrics metrics(inOut->font());
            const int text = qMax(metrics.horizontalAdvance(QStringLiteral("Отдать")),
                                  metrics.horizontalAdvance(QStringLiteral("Вернуть")));
            // The minimum width is the size hint minus the current caption's width plus the wider
            // caption's width. Example: a hint of 90, a current caption of 40 and a widest caption
            // of 48 give 98.
            inOut->setMinimumWidth(inOut->sizeHint().width() - metrics.horizontalAdvance(inOut->text()) + text);
        };
        fit();
        // It is recomputed when the bar's icon size changes or the action's caption changes, since
        // both alter the hint.
        connect(standard, &QToolBar::iconSizeChanged, inOut, fit);
        connect(a["InOutButton"], &QAction::changed, inOut, fit);
    }
    standard->addSeparator();
    standard->addAction(a["StatButton"]);

    QToolBar* nav = bar("NavBar", "Навигация");
    nav->addAction(a["FirstButton"]);
    nav->addAction(a["PriorButton"]);
    nav->addSeparator();
    m_records->buildNumberField(nav);
    nav->addAction(a["GoNumButton"]);
    nav->addSeparator();
    nav->addAction(a["NextButton"]);
    nav->addAction(a["LastButton"]);

    QToolBar* find = bar("FindBar", "Быстрый поиск");
    // The View menu's bar entries, tagged by the bar's place: 1 standard, 2 navigation, 3 search.
    QMenu* panels = findChild<QMenu*>(QStringLiteral("PanelsItem"));
    const char* const barEntries[] = { "StandButton", "NavButton", "QFindButton" };
    // Triggering an entry sets the bar's visibility to the entry's new checked state.
    for (int tag = 1; tag <= 3; ++tag) {
        QToolBar* target = m_toolBars[tag - 1];
        QAction* entry = a.make(QString::fromUtf8(barEntries[tag - 1]), target->windowTitle());
        entry->setCheckable(true);
        panels->addAction(entry);
        connect(entry, &QAction::triggered, target, &QWidget::setVisible);
    }
    // Bars can also be shown or hidden outside these entries, for example by restoreState, so the
    // checks are synced each time the menu opens.
    connect(panels, &QMenu::aboutToShow, this, [this] {
        const char* const entries[] = { "StandButton", "NavButton", "QFindButton" };
        for (int i = 0; i < 3; ++i)
            action(QString::fromUtf8(entries[i]))->setChecked(!m_toolBars[i]->isHidden());
    });
    m_filters->buildSearchBar(find);

    // ViewOptions is built only after every bar exists, because it receives the full list.
    // OptionsItem is appended after its entries.
    m_view = new ViewOptions(m_settings, m_actions, menuBar(), m_toolBars, this);
    m_view->buildMenu(findChild<QMenu*>(QStringLiteral("ViewItem")));
    QMenu* viewMenu = findChild<QMenu*>(QStringLiteral("ViewItem"));
    viewMenu->addSeparator();
    viewMenu->addAction(a["OptionsItem"]);
}

void MainForm::buildCentralArea()
{
    // The horizontal splitter holds a vertical splitter on the left and the panel's right area on
    // the right. The vertical splitter holds the list pages above and the panel's bottom area
    // below.
    m_mainSplitter = new HotSpotSplitter(Qt::Horizontal, this);
    m_mainSplitter->setObjectName(QStringLiteral("MainSplitter"));
    m_mainSplitter->setHandleWidth(6);
    m_mainSplitter->setChildrenCollapsible(false);

    m_secondSplitter = new QSplitter(Qt::Vertical, m_mainSplitter);
    m_secondSplitter->setObjectName(QStringLiteral("SecondSplitter"));
    m_secondSplitter->setChildrenCollapsible(false);
    m_secondSplitter->setMinimumWidth(387);

    auto* mainPanel = new QWidget(m_secondSplitter);
    mainPanel->setObjectName(QStringLiteral("MainPanel"));
    auto* mainLayout = new QVBoxLayout(mainPanel);
    mainLayout->setContentsMargins(0, 0, 0, 0);
    mainLayout->addWidget(m_pages->widget());
    m_pages->setListMenu(m_listMenu);
    m_secondSplitter->addWidget(m_panel->bottomArea());
    m_mainSplitter->addWidget(m_panel->rightArea());
    // The right panel folds away only whole, from the hot spot or by a drag past its edge.
    m_mainSplitter->setCollapsible(1, true);
    m_panel->setImageMenu(m_imageMenu);
    m_panel->setMovieMenu(m_movieMenu);

    setCentralWidget(m_mainSplitter);
    // The movie columns are reset on every move of the main splitter, before the share check
    // below.
    connect(m_mainSplitter, &QSplitter::splitterMoved, m_panel, &InfoPanel::resetMovieColumns);
    connect(m_mainSplitter, &QSplitter::splitterMoved, this, [this] {
        if (m_mainSplitter->isSecondCollapsed())
            return;
        // The lists keep at least 40 percent and the right panel its share of the width.
        const int p = mainSplitterPercent();
        // Worked cases with a maximum of 52: a share of 60 becomes 52 and a share of 30 becomes
        // 40. In a window 700 wide the maximum is 100 - 67 = 33, which is below 40, so the share
        // is forced to 33.
        const int bounded = m_mainMaxPercent >= MainSplitterMinimum ? qBound(MainSplitterMinimum, p, m_mainMaxPercent)
                                                                    : m_mainMaxPercent;
        if (bounded != p)
            setMainSplitterPercent(bounded);
    });
    connect(m_secondSplitter, &QSplitter::splitterMoved, this, [this] {
        // The share is kept between 30 and the lesser of 70 and the height limit. Example: a
        // height of 752 gives a limit of 100 - 26 = 74, so the upper bound is 70. The margin check
        // then works on the sizes after this adjustment.
        const int p = secondSplitterPercent();
        if (p < 30)
            setSecondSplitterPercent(30);
        else if (p > qMin(70, m_secondMaxPercent))
            setSecondSplitterPercent(qMin(70, m_secondMaxPercent));
        // Neither pane comes closer than its margin to the edge, while the height allows both.
        const QList<int> sizes = m_secondSplitter->sizes();
        const int total = sizes.value(0) + sizes.value(1);
        if (total >= SecondSplitterTopMargin + SecondSplitterBottomMargin) {
            const int top = qBound(SecondSplitterTopMargin, sizes.value(0), total - SecondSplitterBottomMargin);
            if (top != sizes.value(0))
                m_secondSplitter->setSizes({ top, total - top });
        }
    });
}

void MainForm::buildStatusBar()
{
    m_baseStatusPane = new QLabel(this);
    m_baseStatusPane->setObjectName(QStringLiteral("BaseStatusPane"));
    m_numStatus = new QLabel(this);
    m_numStatus->setObjectName(QStringLiteral("NumStatus"));
    m_numStatus->setToolTip(QStringLiteral("Показано записей"));
    m_numStatus->setMinimumWidth(110);
    m_numStatus->setAlignment(Qt::AlignCenter);
    m_dbStateStatus = new QLabel(this);
    m_dbStateStatus->setObjectName(QStringLiteral("DBStateStatus"));
    m_dbStateStatus->setMinimumWidth(110);
    m_dbStateStatus->setAlignment(Qt::AlignCenter);
    m_clockStatus = new QLabel(this);
    m_clockStatus->setObjectName(QStringLiteral("ClockStatus"));
    m_clockStatus->setMinimumWidth(120);
    m_clockStatus->setAlignment(Qt::AlignCenter);
    statusBar()->setObjectName(QStringLiteral("StatusBar"));
    // Only the hint pane stretches. The permanent widgets keep their order from left to right:
    // progress, record count, state, clock.
    statusBar()->addWidget(m_baseStatusPane, 1);
    m_openProgress = new QProgressBar(this);
    m_openProgress->setObjectName(QStringLiteral("OpenProgress"));
    // The bar says what it counts: the first pane shows the hints of the control under the mouse.
    m_openProgress->setMinimumWidth(220);
    m_openProgress->setAlignment(Qt::AlignCenter);
    m_openProgress->setVisible(false);
    m_openProgressTimer = new QTimer(this);
    m_openProgressTimer->setInterval(100);
    connect(m_openProgressTimer, &QTimer::timeout, this, &MainForm::showOpenProgress);
    statusBar()->addPermanentWidget(m_openProgress);
    statusBar()->addPermanentWidget(m_numStatus);
    statusBar()->addPermanentWidget(m_dbStateStatus);
    statusBar()->addPermanentWidget(m_clockStatus);
    // Hints of the control under the mouse go to the first pane.
    connect(statusBar(), &QStatusBar::messageChanged, m_baseStatusPane, &QLabel::setText);
    m_clockTimer = new QTimer(this);
    connect(m_clockTimer, &QTimer::timeout, this, &MainForm::updateClock);
    // The clock is refreshed every second and once at once, so it is never empty at start.
    m_clockTimer->start(1000);
    updateClock();
    BaseDataModule* data = m_model->data();
    // Changes in either dataset refresh the state pane, which shows the state of the one that
    // belongs to the page shown.
    for (Dataset* d : { data->diskTable(), data->conQuery() })
        connect(d, &Dataset::stateChanged, this, &MainForm::updateStateStatus);
    updateStateStatus();
}

void MainForm::updateClock()
{
    // Date and time use Russian short formats, taken from Clock rather than read here from the
    // system.
    const QLocale russian(QLocale::Russian, QLocale::Russia);
    const QDateTime now = Clock::instance().now();
    m_clockStatus->setText(russian.toString(now.date(), QLocale::ShortFormat) + QLatin1Char(' ')
                           + russian.toString(now.time(), QLocale::ShortFormat));
}

void MainForm::updateStateStatus()
{
    BaseDataModule* data = m_model->data();
    m_dbStateStatus->setText(stateText(isDiskPage() ? data->diskTable() : data->conQuery()));
}

void MainForm::updateCounters()
{
    BaseDataModule* data = m_model->data();
    // With no connection the count pane is emptied, and the content title is not touched.
    if (!data->isConnected()) {
        m_numStatus->clear();
        return;
    }
    if (!isDiskPage()) {
        // Example: a contents list filtered to 12 of 340 items shows "12 из 340". On the disk page
        // the second number is the whole disk table's row count.
        m_numStatus->setText(QStringLiteral("%1 из %2").arg(data->conQuery()->rowCount()).arg(m_model->contentCount()));
    } else {
        m_panel->updateContentTitle(!data->diskQuery()->isEmpty());
        m_numStatus->setText(
            QStringLiteral("%1 из %2").arg(data->diskQuery()->rowCount()).arg(data->diskTable()->rowCount()));
    }
}

// --- splitters -----------------------------------------------------------------------------------

int MainForm::mainSplitterPercent() const
{
    return sharePercent(m_mainSplitter);
}

int MainForm::secondSplitterPercent() const
{
    return sharePercent(m_secondSplitter);
}

void MainForm::setMainSplitterPercent(int percent)
{
    setSharePercent(m_mainSplitter, percent);
    // The hot spot is refreshed after every share change made in code, including the clamps
    // applied after a drag.
    m_mainSplitter->refreshHotSpot();
}

void MainForm::setSecondSplitterPercent(int percent)
{
    setSharePercent(m_secondSplitter, percent);
}

void MainForm::formResize()
{
    if (!m_formCreating) {
        // Worked case: width 970 gives 100 - 47500 / 970 = 100 - 48 = 52, so a main share of 56
        // drops to 52 unless the right panel is folded away. Height 752 gives a second limit of
        // 74. A second share of 100 is left alone. The grid columns are refitted even during the
        // first showing.
        m_mainMaxPercent = 100 - 47500 / qMax(1, width());
        const int main = mainSplitterPercent();
        if (m_mainMaxPercent < main && !m_mainSplitter->isSecondCollapsed())
            setMainSplitterPercent(m_mainMaxPercent);
        m_secondMaxPercent = 100 - 20000 / qMax(1, height());
        const int second = secondSplitterPercent();
        if (m_secondMaxPercent < second && second != 100)
            setSecondSplitterPercent(m_secondMaxPercent);
    }
    m_pages->diskGrid()->fitColumns();
    m_panel->conGrid()->fitColumns();
}

void MainForm::resizeEvent(QResizeEvent* event)
{
    QMainWindow::resizeEvent(event);
    formResize();
}

// --- life cycle ----------------------------------------------------------------------------------

void MainForm::applyFormPlacement()
{
    // Only the saved size is used, and never below the minimum size. The window is then centred on
    // its screen's available area and maximized afterwards if it was maximized when saved.
    const AppSettings::FormPlacement p = m_settings->formPlacement();
    QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    if (p.normal.isValid()) {
        QRect rect = p.normal;
        if (!QGuiApplication::screenAt(rect.topLeft()))
            rect.moveTopLeft(QPoint(0, 0));
        resize(rect.size().expandedTo(minimumSize()));
    }
    if (screen) {
        // Always opens centred, keeping the size of the last run.
        const QRect available = screen->availableGeometry();
        QRect frame(QPoint(0, 0), size());
        frame.moveCenter(available.center());
        move(frame.topLeft());
    }
    if (p.maximized)
        setWindowState(windowState() | Qt::WindowMaximized);
}

void MainForm::saveFormPlacement()
{
    AppSettings::FormPlacement p;
    p.maximized = isMaximized();
    // When maximized, the normal geometry is saved so that the restored size survives the next
    // run.
    p.normal = isMaximized() ? normalGeometry() : geometry();
    p.saved = true;
    m_settings->setFormPlacement(p);
}

void MainForm::showEvent(QShowEvent* event)
{
    // Placement is applied on the first show only, so later re-shows keep the window where the
    // user left it.
    if (!m_shown) {
        m_shown = true;
        applyFormPlacement();
    }
    QMainWindow::showEvent(event);
    // Opened once the window is on screen, so that a message about the catalogue has the window behind it.
    if (!m_model->isOpen() && m_formCreating && !m_formShowPending) {
        // The flag stops a second queued open if another show event arrives before the queued call
        // runs.
        m_formShowPending = true;
        QMetaObject::invokeMethod(
            this,
            [this] {
                m_formShowPending = false;
                formShow();
            },
            Qt::QueuedConnection);
    }
}

void MainForm::formShow()
{
    // The relocate key is cleared before the open starts.
    m_model->setRelocateKey(0);
    // The lists of a big catalogue take a while: the window shows their progress meanwhile and
    // takes no commands until they are in. Its first picture comes before the reading threads,
    // which would otherwise share the processor with it.
    repaint();
    QString error;
    // If the open cannot even start, openFinished reports the error at once and the progress bar
    // never appears.
    if (!m_model->beginOpen(!m_settings->hasWasRun(), &error)) {
        m_lastOpenError = error;
        openFinished(false);
        return;
    }
    setOpening(true);
}

void MainForm::openFinished(bool opened)
{
    // The timer is still running only when the open fails after it started. The opened handler
    // already stopped it for a success.
    if (m_openProgressTimer->isActive())
        setOpening(false);
    // Clearing the flag lets later resizes limit the splitters and keeps later opens from counting
    // as the first showing.
    m_formCreating = false;
    if (!opened) {
        enableMainWindow(false);
        MessageService::error(this, ConnectionErrorText, m_lastOpenError);
        return;
    }
    // The splitter limits are applied now, because formResize skipped them while the flag was set.
    formResize();
    if (!m_settings->wasRunBefore() && m_model->data()->diskQuery()->isEmpty())
        MessageService::information(this, FirstRunText);
    m_pages->diskGrid()->setFocus();
}

void MainForm::setOpening(bool opening)
{
    // The menu bar and every tool bar are disabled together. The timer polls the read progress
    // every 100 ms into a 0 to 100 bar.
    menuBar()->setEnabled(!opening);
    for (QToolBar* bar : std::as_const(m_toolBars))
        bar->setEnabled(!opening);
    m_openProgress->setVisible(opening);
    if (opening) {
        m_openProgress->setRange(0, 100);
        m_openProgress->setValue(0);
        m_openProgress->setFormat(OpeningText + QStringLiteral(" %p%"));
        m_openProgressTimer->start();
    } else {
        m_openProgressTimer->stop();
    }
}

void MainForm::showOpenProgress()
{
    // Until the reader has counted the rows the bar stays at its start.
    const double share = m_model->listReadProgress();
    // A fraction is scaled to a percent and cut down, so 0.374 shows as 37; a negative value shows
    // 0.
    m_openProgress->setValue(share < 0 ? 0 : int(share * 100));
}

bool MainForm::openDatabase()
{
    // A true first run (never opened a catalogue, no file yet) gets an empty catalogue; any later
    // run with a missing file is an error that the user mends by loading a copy.
    QString error;
    // This open runs directly, without the progress display. A success clears the stored error,
    // while a failure leaves the window disabled.
    const bool opened = m_model->open(!m_settings->hasWasRun(), &error);
    m_lastOpenError = opened ? QString() : error;
    if (!opened)
        enableMainWindow(false);
    return opened;
}

bool MainForm::closeDatabase()
{
    return m_model->close();
}

void MainForm::catalogueOpened()
{
    // The window is enabled first, then the panel's captions and contents are refreshed, and the
    // counters are computed before the panel's scroll handling.
    enableMainWindow(true);
    m_panel->showCategoryCaptions();
    m_panel->refreshInfoPanel();
    updateCounters();
    m_panel->conTableAfterScroll();
}

void MainForm::catalogueClosed()
{
    m_panel->clearForNewRecord();
    updateCounters();
}

void MainForm::listsChanged()
{
    // Command states are refreshed first, then the disk's contents are re-read if needed, then the
    // panel and counters follow the new rows.
    m_records->updateCommandStates();
    m_pages->reopenDiskContents();
    m_panel->conTableAfterScroll();
    m_panel->refreshInfoPanel();
    updateCounters();
}

void MainForm::gridControlPageChange()
{
    // The current disk's key is kept as the relocate key before any search is cleared. An empty
    // disk list keeps the previous key.
    Dataset* diskQuery = m_model->data()->diskQuery();
    if (!diskQuery->isEmpty())
        m_model->setRelocateKey(diskQuery->value(QStringLiteral("Key")).toLongLong());
    m_filters->clearSearch();
    const bool diskPage = isDiskPage();
    if (!diskPage) {
        BaseDataModule* data = m_model->data();
        // On the contents page the list tries to land on the item current in the contents table,
        // and otherwise falls back to its first row.
        if (!data->conQuery()->locate(QStringLiteral("Key"), data->conTable()->value(QStringLiteral("Key"))))
            data->conQuery()->first();
    }
    m_records->updateCommandStates();
    // These two are set after updateCommandStates, so the page's rule overrides whatever that call
    // decided.
    action("NewButton")->setEnabled(diskPage);
    action("DelButton")->setEnabled(diskPage);
    if (diskPage) {
        m_records->updateCommandStates();
        m_pages->reopenDiskContents();
    }
    updateStateStatus();
    updateCounters();
    m_panel->setDiskPage(diskPage);
}

void MainForm::closeEvent(QCloseEvent* event)
{
    // Placement is saved before formClose closes the catalogue, and the close is always accepted.
    saveFormPlacement();
    formClose();
    event->accept();
}

void MainForm::formClose()
{
    // The catalogue is closed first and the automatic backup runs last, after the splitter shares
    // and bar state are written and synced.
    closeDatabase();
    m_view->save();
    m_settings->setPanelPercent(QStringLiteral("SecondSplitter"), secondSplitterPercent());
    m_settings->setPanelPercent(QStringLiteral("MainSplitter"), mainSplitterPercent());
    m_settings->setBarsState(saveState());
    m_settings->sync();
    m_backupCommands->runAutoBackup();
}

void MainForm::enableMainWindow(bool enabled)
{
    // Some names here are menu actions registered through the action set. The filter button is a
    // plain widget, so it is found by object name instead.
    for (const char* name :
         { "ItemEdit", "NavItem", "FiltrItem", "FirstButton", "PriorButton", "NextButton", "LastButton", "GoNumButton",
           "NewButton", "SaveButton", "SaveBkButton", "AutoBkButton", "FindButton" })
        action(name)->setEnabled(enabled);
    if (auto* filter = findChild<QToolButton*>(QStringLiteral("FilterSubItem")))
        filter->setEnabled(enabled);
    m_panel->setCatalogueEnabled(enabled);
    m_pages->widget()->setEnabled(enabled);
    m_records->numEdit()->setEnabled(enabled);
    m_filters->findEdit()->setEnabled(enabled);
    // The record commands' own state rules run last, after the blanket enabling or disabling.
    m_records->updateCommandStates();
}

void MainForm::updateMovieCardCommands()
{
    // Both commands are disabled while the panel does not exist or does not offer the movie page.
    const bool offered = m_panel && m_panel->isMoviePageOffered();
    action("HTMLMovieButton")->setEnabled(offered);
    action("BBMovieButton")->setEnabled(offered);
}

void MainForm::movieBitBtnClick()
{
    // One card at a time: the new one opens where the last one was left.
    if (m_movieCard)
        m_movieCard->close();
    // The card is told whether it shows a contents item (any page but the disk page) and where to
    // open. When it closes, it reports the position for the next card.
    m_movieCard = new MovieForm(m_model, !isDiskPage(), QPoint(m_movieCardLeft, m_movieCardTop), this);
    connect(m_movieCard, &MovieForm::closedAt, this, [this](const QPoint& position) {
        m_movieCardLeft = position.x();
        m_movieCardTop = position.y();
    });
    m_movieCard->show();
}
