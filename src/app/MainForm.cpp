#include "MainForm.h"

#include "AppSettings.h"
#include "AboutForm.h"
#include "BackupCommands.h"
#include "BaseDataModule.h"
#include "CatalogueSchema.h"
#include "CatalogueText.h"
#include "Clock.h"
#include "DataFolder.h"
#include "DataGrid.h"
#include "Dataset.h"
#include "DatasetModel.h"
#include "EditCatForm.h"
#include "EditForm.h"
#include "ExportCommands.h"
#include "HelpForm.h"
#include "MessageService.h"
#include "MoviePage.h"
#include "PeopleForm.h"
#include "PictureFiles.h"
#include "RtfReader.h"
#include "VersionInfo.h"
#include "WhoForm.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QRegularExpressionValidator>
#include <QScrollArea>
#include <QSettings>
#include <QSplitter>
#include <QStackedWidget>
#include <QStatusBar>
#include <QStyle>
#include <QTabWidget>
#include <QTextBrowser>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

const QString ConnectionErrorText
    = QStringLiteral("Не удалось соединиться с базой данных!\nПопробуйте загрузить резервную копию.");
const QString FirstRunText = QStringLiteral(
    "Это первый запуск программыDiskarium. База данных пуста.\nЧтобы добавить первый диск, выполните команду "
    "\"Новый\".\nЧтобы загрузить базу из ранее сохранённой копии, выполните \"Файл\" -> \"Загрузить...\"");

constexpr int DesignWidth = 970;
constexpr int DesignHeight = 752;
constexpr int MainSplitterDesign = 54;
constexpr int SecondSplitterDesign = 30;

QString stateText(const Dataset* dataset)
{
    if (!dataset)
        return QStringLiteral("Неактивна");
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

} // namespace

MainForm::MainForm(BaseDataModule* data, AppSettings* settings, const QStringList& arguments, QWidget* parent)
    : QMainWindow(parent)
    , m_data(data)
    , m_settings(settings)
{
    setObjectName(QStringLiteral("MainForm"));
    // FormCreate, in its order.
    m_dataFolder = DataFolder::fromArguments(arguments, DataFolder::defaultFolder());
    setWindowTitle(QStringLiteral("Diskarium ") + getFileVersionText(QCoreApplication::applicationFilePath(), 2));
    setWindowIcon(QIcon(QStringLiteral(":/icons/diskarium.svg")));
    setMinimumSize(640, 480);
    resize(DesignWidth, DesignHeight);

    buildActions();
    m_exportCommands = new ExportCommands(this);
    connect(action("WordButton"), &QAction::triggered, m_exportCommands, &ExportCommands::wordButtonClick);
    connect(action("ExcelButton"), &QAction::triggered, m_exportCommands, &ExportCommands::excelButtonClick);
    connect(action("CSVButton"), &QAction::triggered, m_exportCommands, &ExportCommands::csvButtonClick);
    connect(action("HTMLButton"), &QAction::triggered, m_exportCommands, &ExportCommands::htmlButtonClick);
    m_backupCommands = new BackupCommands(this);
    connect(action("SaveButton"), &QAction::triggered, m_backupCommands, &BackupCommands::saveButtonClick);
    connect(action("LoadButton"), &QAction::triggered, m_backupCommands, &BackupCommands::loadButtonClick);
    connect(action("SaveBkButton"), &QAction::triggered, m_backupCommands, &BackupCommands::saveBkButtonClick);
    connect(action("LoadBkButton"), &QAction::triggered, m_backupCommands, &BackupCommands::loadBkButtonClick);
    connect(action("AutoBkButton"), &QAction::triggered, m_backupCommands, &BackupCommands::autoBkButtonClick);
    buildMenus();
    buildToolBars();
    buildCentralArea();
    buildStatusBar();

    restoreState(m_settings->barsState());
    setLargeIcons(m_settings->settings().value(AppSettings::RegRoot + QStringLiteral("/Bars/LargeIcons"), false).toBool());
    setMenuAnimation(m_settings->settings().value(AppSettings::RegRoot + QStringLiteral("/Bars/MenuAnimations"), 1).toInt());
    loadMenuStyle();
    m_formCreating = true;
    setMainSplitterPercent(m_settings->panelPercent(QStringLiteral("MainSplitter"), MainSplitterDesign, 1, 100));
    setSecondSplitterPercent(m_settings->panelPercent(QStringLiteral("SecondSplitter"), SecondSplitterDesign, 30, 100));
    m_searchArmed = true;
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        m_movieCardLeft = (screen->geometry().width() - 939) / 2;
        m_movieCardTop = (screen->geometry().height() - 578) / 2;
    }

    connect(m_data, &BaseDataModule::conTableScrolled, this, &MainForm::conTableAfterScroll);
    connect(m_data, &BaseDataModule::diskQueryScrolled, this, &MainForm::diskQueryAfterScroll);
    connect(m_data->diskQuery(), &Dataset::currentRowChanged, this, &MainForm::refreshDiskCard);
    for (Dataset* d : {m_data->diskQuery(), m_data->conQuery(), m_data->conTable()}) {
        connect(d, &Dataset::currentRowChanged, this, &MainForm::refreshComment);
        connect(d, &Dataset::didReset, this, &MainForm::refreshComment);
        connect(d, &Dataset::rowChanged, this, &MainForm::refreshComment);
    }
    setLendDialog([this] {
        WhoForm who(m_data, this);
        return who.exec() == QDialog::Accepted;
    });
    enableMainWindow(false);
}

MainForm::~MainForm() = default;

HelpForm* MainForm::helpForm()
{
    if (!m_helpForm)
        m_helpForm = new HelpForm(this);
    return m_helpForm;
}

EditForm* MainForm::editForm()
{
    if (!m_editForm)
        m_editForm = new EditForm(this);
    return m_editForm;
}

QString MainForm::databaseFileName() const
{
    return m_dataFolder + Catalogue::DatabaseFileName;
}

QAction* MainForm::makeAction(const QString& name, const QString& caption, const QString& hint,
                              const QKeySequence& shortcut)
{
    auto* action = new QAction(caption, this);
    action->setObjectName(name);
    if (!hint.isEmpty()) {
        action->setToolTip(hint);
        action->setStatusTip(hint);
    }
    if (!shortcut.isEmpty())
        action->setShortcut(shortcut);
    m_actions.insert(name, action);
    return action;
}

void MainForm::buildActions()
{
    QStyle* s = style();
    makeAction("SaveButton", "Сохранить...", "Сохранить базу данных на диск", QKeySequence("Ctrl+S"))
        ->setIcon(s->standardIcon(QStyle::SP_DialogSaveButton));
    makeAction("LoadButton", "Загрузить...", "Загрузить базу данных на диск", QKeySequence("Ctrl+O"))
        ->setIcon(s->standardIcon(QStyle::SP_DialogOpenButton));
    makeAction("WordButton", "В Word...", "Экспортировать в Word");
    makeAction("ExcelButton", "В Excel...", "Экспортировать в Excel");
    makeAction("CSVButton", "В файл *.csv...", "Экспортировать в файл *.csv");
    makeAction("HTMLButton", "В файл *.html...", "Экспортировать в файл *.html");
    makeAction("HTMLMovieButton", "Карточка фильма в *.html...");
    makeAction("BBMovieButton", "Карточка фильма в BBCode");
    makeAction("SaveBkButton", "Сохранить...", "Сохранить резервную копию базы");
    makeAction("LoadBkButton", "Загрузить...", "Загрузить базу из резервной копии");
    makeAction("AutoBkButton", "Автоматически...", "Настроить параметры автоматического сохранения копий");
    makeAction("StatButton", "Статистика", "Статистика")->setIcon(s->standardIcon(QStyle::SP_FileDialogInfoView));
    makeAction("ExitItem", "Выход", QString(), QKeySequence("Ctrl+Q"));
    makeAction("LargeButton", "Крупные значки", "Использовать большие/маленькие иконки для панелей инструментов")
        ->setCheckable(true);

    makeAction("NewButton", "Новый", "Новый диск", QKeySequence("Ctrl+N"))
        ->setIcon(QIcon(QStringLiteral(":/icons/disk-new.svg")));
    makeAction("EditButton", "Редактировать", "Редактировать диск", QKeySequence("Ctrl+E"))
        ->setIcon(QIcon(QStringLiteral(":/icons/disk-edit.svg")));
    makeAction("DelButton", "Удалить", "Удалить диск", QKeySequence("Shift+Del"))
        ->setIcon(QIcon(QStringLiteral(":/icons/disk-delete.svg")));
    makeAction("FindButton", "Найти...", "Расширенный поиск", QKeySequence("Ctrl+F"))
        ->setIcon(s->standardIcon(QStyle::SP_FileDialogContentsView));
    makeAction("AllButton", "Показать всё", "Сбросить результаты поиска", QKeySequence("Ctrl+A"))
        ->setIcon(s->standardIcon(QStyle::SP_BrowserReload));
    makeAction("EditCatButton", "Категории...", "Редактировать список категорий", QKeySequence("F2"));
    makeAction("PeopleButton", "Должники...", "Редактировать список должников", QKeySequence("F3"));

    makeAction("FirstButton", "К первой записи", "К первой записи")->setIcon(s->standardIcon(QStyle::SP_MediaSkipBackward));
    makeAction("PriorButton", "К предыдущей записи", "К предыдущей записи")
        ->setIcon(s->standardIcon(QStyle::SP_MediaSeekBackward));
    makeAction("NextButton", "К следующей записи", "К следующей записи")
        ->setIcon(s->standardIcon(QStyle::SP_MediaSeekForward));
    makeAction("LastButton", "К последней записи", "К последней записи")
        ->setIcon(s->standardIcon(QStyle::SP_MediaSkipForward));
    auto* tableGroup = new QActionGroup(this);
    for (QAction* a : {makeAction("DisksButton", "Диски"), makeAction("ContentButton", "Содержимое")}) {
        a->setCheckable(true);
        tableGroup->addAction(a);
    }

    makeAction("MovieButton", "Кино")->setCheckable(true);
    makeAction("YesButton", "Да")->setCheckable(true);
    makeAction("NoButton", "Нет")->setCheckable(true);
    for (int i = 0; i < Catalogue::MaxCategories; ++i) {
        QAction* a = makeAction(QStringLiteral("CatButton%1").arg(i), QString());
        a->setCheckable(true);
        a->setVisible(false);
    }
    makeAction("ResetButton", "Сбросить фильтр", "Показать все диски", QKeySequence("Ctrl+Alt+A"))->setEnabled(false);
    action("AllButton")->setEnabled(false);

    makeAction("InOutButton", "Отдать", "Отдать")->setIcon(s->standardIcon(QStyle::SP_ArrowRight));
    makeAction("GoNumButton", "Перейти", "Перейти к диску с указанным номером");
    makeAction("HelpButton", "Справка", "Справка", QKeySequence("F1"))->setIcon(s->standardIcon(QStyle::SP_DialogHelpButton));
    makeAction("HistoryButton", "История версий");
    makeAction("AboutItem", "О программе...");
    makeAction("MovieInfoButton", "Информация о фильме");
    makeAction("MovieEditButton", "Редактирование информации о фильме");
    makeAction("SaveImageButton", "Сохранить изображение...");
    makeAction("LoadImageButton", "Загрузить изображение с диска...");
    makeAction("LoadPosterButton", "Загрузить постер из Интернета...");

    connect(action("ExitItem"), &QAction::triggered, this, &QWidget::close);
    connect(action("FirstButton"), &QAction::triggered, this, &MainForm::firstButtonClick);
    connect(action("PriorButton"), &QAction::triggered, this, &MainForm::priorButtonClick);
    connect(action("NextButton"), &QAction::triggered, this, &MainForm::nextButtonClick);
    connect(action("LastButton"), &QAction::triggered, this, &MainForm::lastButtonClick);
    connect(action("AllButton"), &QAction::triggered, this, &MainForm::allButtonClick);
    connect(action("ResetButton"), &QAction::triggered, this, &MainForm::resetButtonClick);
    connect(action("YesButton"), &QAction::triggered, this,
            [this] { applyFilter(QStringLiteral("Home='True'"), QStringLiteral("Home LIKE True")); });
    connect(action("NoButton"), &QAction::triggered, this,
            [this] { applyFilter(QStringLiteral("Home='False'"), QStringLiteral("Home LIKE False")); });
    connect(action("MovieButton"), &QAction::triggered, this, &MainForm::movieButtonClick);
    for (int i = 0; i < Catalogue::MaxCategories; ++i) {
        connect(action(QStringLiteral("CatButton%1").arg(i)), &QAction::triggered, this,
                [this, i] { catButtonClick(i); });
    }
    connect(action("SaveImageButton"), &QAction::triggered, this, &MainForm::saveImageButtonClick);
    connect(action("NewButton"), &QAction::triggered, this, &MainForm::newButtonClick);
    connect(action("EditButton"), &QAction::triggered, this, &MainForm::editButtonClick);
    connect(action("DelButton"), &QAction::triggered, this, &MainForm::delButtonClick);
    connect(action("EditCatButton"), &QAction::triggered, this, [this] {
        EditCatForm categories(this);
        categories.exec();
        showCategoryCaptions();
        conTableAfterScroll();
    });
    connect(action("PeopleButton"), &QAction::triggered, this, [this] {
        PeopleForm people(this);
        people.exec();
    });
    connect(action("LoadImageButton"), &QAction::triggered, this, [this] { editForm()->loadImageButtonClick(); });
    connect(action("HelpButton"), &QAction::triggered, this, [this] { helpForm()->showPage(HelpForm::IndexPage); });
    connect(action("HistoryButton"), &QAction::triggered, this,
            [this] { helpForm()->showPage(HelpForm::HistoryPage); });
    connect(action("AboutItem"), &QAction::triggered, this, [this] { AboutForm::showAbout(this); });
    connect(action("InOutButton"), &QAction::triggered, this, &MainForm::inOutButtonClick);
    connect(action("GoNumButton"), &QAction::triggered, this, &MainForm::goNumButtonClick);
    connect(action("DisksButton"), &QAction::triggered, this, [this] { m_gridControl->setCurrentIndex(0); });
    connect(action("ContentButton"), &QAction::triggered, this, [this] { m_gridControl->setCurrentIndex(1); });
}

void MainForm::buildMenus()
{
    menuBar()->setObjectName(QStringLiteral("MainMenu"));
    auto menu = [this](QMenu* parent, const QString& name, const QString& title) {
        QMenu* m = parent ? parent->addMenu(title) : menuBar()->addMenu(title);
        m->setObjectName(name);
        m->menuAction()->setObjectName(name);
        m_menus.insert(name, m);
        return m;
    };
    QMenu* file = menu(nullptr, "FileItem", "&Файл");
    file->addAction(action("SaveButton"));
    file->addAction(action("LoadButton"));
    file->addSeparator();
    QMenu* exportMenu = menu(file, "ExportItem", "Экспорт");
    exportMenu->menuAction()->setStatusTip(QStringLiteral("Экспортировать таблицу дисков/содержимого"));
    for (const char* name : {"WordButton", "ExcelButton", "CSVButton", "HTMLButton"})
        exportMenu->addAction(action(name));
    exportMenu->addSeparator();
    exportMenu->addAction(action("HTMLMovieButton"));
    exportMenu->addAction(action("BBMovieButton"));
    file->addSeparator();
    QMenu* backup = menu(file, "BackUpItem", "Резервная копия");
    backup->menuAction()->setStatusTip(QStringLiteral("Работа с резервными копиями"));
    backup->addAction(action("SaveBkButton"));
    backup->addAction(action("LoadBkButton"));
    backup->addSeparator();
    backup->addAction(action("AutoBkButton"));
    file->addSeparator();
    file->addAction(action("StatButton"));
    file->addSeparator();
    file->addAction(action("ExitItem"));

    QMenu* view = menu(nullptr, "ViewItem", "&Вид");
    QMenu* panels = menu(view, "PanelsItem", "Панели инструментов");
    panels->menuAction()->setStatusTip(QStringLiteral("Настроить видимость панелей инструментов"));
    QMenu* animation = menu(view, "AnimItem", "Анимация меню");
    animation->menuAction()->setStatusTip(QStringLiteral("Выбрать вид анимации меню"));
    auto* animationGroup = new QActionGroup(this);
    const char* const animationNames[][2] = {{"NoneButton", "Без анимации"},
                                             {"FadeButton", "Угасание"},
                                             {"SlideButton", "Соскальзывание"},
                                             {"UnfoldButton", "Развёртывание"},
                                             {"RandomButton", "Случайный выбор"}};
    for (int tag = 1; tag <= 5; ++tag) {
        QAction* a = makeAction(QString::fromUtf8(animationNames[tag - 1][0]), QString::fromUtf8(animationNames[tag - 1][1]));
        a->setCheckable(true);
        a->setData(tag);
        animationGroup->addAction(a);
        animation->addAction(a);
        connect(a, &QAction::triggered, this, [this, tag] { setMenuAnimation(tag); });
    }
    QMenu* styleMenu = menu(view, "StyleItem", "Стиль меню");
    styleMenu->menuAction()->setStatusTip(QStringLiteral("Выбрать стиль меню"));
    auto* styleGroup = new QActionGroup(this);
    const char* const styleNames[][2] = {{"FlatButton", "Стандартный"}, {"XPButton", "Windows XP"},
                                         {"OfficeButton", "Office 2003"}};
    for (int tag = 1; tag <= 3; ++tag) {
        QAction* a = makeAction(QString::fromUtf8(styleNames[tag - 1][0]), QString::fromUtf8(styleNames[tag - 1][1]));
        a->setCheckable(true);
        styleGroup->addAction(a);
        styleMenu->addAction(a);
        connect(a, &QAction::triggered, this, [this, tag] { setMenuStyle(tag); });
    }
    view->addAction(action("LargeButton"));
    connect(action("LargeButton"), &QAction::triggered, this, [this](bool large) { setLargeIcons(large); });
    connect(styleMenu, &QMenu::aboutToShow, this, [this] {
        const char* names[] = {"FlatButton", "XPButton", "OfficeButton"};
        action(QString::fromUtf8(names[qBound(1, m_menuStyle, 3) - 1]))->setChecked(true);
    });

    QMenu* edit = menu(nullptr, "ItemEdit", "&Правка");
    edit->addAction(action("NewButton"));
    edit->addAction(action("EditButton"));
    edit->addAction(action("DelButton"));
    edit->addSeparator();
    edit->addAction(action("FindButton"));
    edit->addAction(action("AllButton"));
    edit->addSeparator();
    edit->addAction(action("EditCatButton"));
    edit->addSeparator();
    edit->addAction(action("PeopleButton"));

    QMenu* nav = menu(nullptr, "NavItem", "&Навигация");
    for (const char* name : {"FirstButton", "PriorButton", "NextButton", "LastButton"})
        nav->addAction(action(name));
    nav->addSeparator();
    QMenu* table = menu(nav, "TableItem", "Таблица");
    table->addAction(action("DisksButton"));
    table->addAction(action("ContentButton"));
    connect(table, &QMenu::aboutToShow, this, [this] {
        (isDiskPage() ? action("DisksButton") : action("ContentButton"))->setChecked(true);
    });

    QMenu* filter = menu(nullptr, "FiltrItem", "Ф&ильтр");
    filter->addAction(action("MovieButton"));
    connect(filter, &QMenu::aboutToShow, this, &MainForm::filtrItemClick);
    QMenu* home = menu(filter, "HomeItem", "В наличии");
    home->menuAction()->setStatusTip(QStringLiteral("Выбрать только диски, которые в наличии/не в наличии"));
    connect(home, &QMenu::aboutToShow, this, &MainForm::homeItemClick);
    home->addAction(action("YesButton"));
    home->addAction(action("NoButton"));
    QMenu* cats = menu(filter, "CatItem", "Категории");
    cats->menuAction()->setStatusTip(QStringLiteral("Выбрать диски, принадлежащие определённой категории"));
    connect(cats, &QMenu::aboutToShow, this, &MainForm::catItemClick);
    for (int i = 0; i < Catalogue::MaxCategories; ++i)
        cats->addAction(action(QStringLiteral("CatButton%1").arg(i)));
    filter->addSeparator();
    filter->addAction(action("ResetButton"));

    QMenu* help = menu(nullptr, "HelpItem", "&Справка");
    help->addAction(action("HelpButton"));
    help->addAction(action("HistoryButton"));
    help->addSeparator();
    help->addAction(action("AboutItem"));

    m_listMenu = new QMenu(this);
    m_listMenu->setObjectName(QStringLiteral("ListMenu"));
    m_listMenu->addAction(action("MovieInfoButton"));
    m_listMenu->addSeparator();
    m_listMenu->addAction(action("NewButton"));
    m_listMenu->addAction(action("EditButton"));
    m_listMenu->addAction(action("DelButton"));
    m_listMenu->addSeparator();
    m_listMenu->addAction(action("InOutButton"));

    m_movieMenu = new QMenu(this);
    m_movieMenu->setObjectName(QStringLiteral("MovieMenu"));
    m_movieMenu->addAction(action("MovieInfoButton"));
    m_movieMenu->addAction(action("MovieEditButton"));
    m_movieMenu->addSeparator();
    m_movieMenu->addAction(action("HTMLMovieButton"));
    m_movieMenu->addAction(action("BBMovieButton"));

    m_imageMenu = new QMenu(this);
    m_imageMenu->setObjectName(QStringLiteral("ImageMenu"));
    m_imageMenu->addAction(action("SaveImageButton"));
    m_imageMenu->addAction(action("LoadImageButton"));
    m_imageMenu->addAction(action("LoadPosterButton"));
}

void MainForm::buildToolBars()
{
    auto bar = [this](const QString& name, const QString& title) {
        QToolBar* b = addToolBar(title);
        b->setObjectName(name);
        m_toolBars << b;
        return b;
    };
    QToolBar* standard = bar("StandardBar", "Стандартная");
    standard->addAction(action("NewButton"));
    standard->addAction(action("EditButton"));
    standard->addAction(action("DelButton"));
    standard->addSeparator();
    standard->addAction(action("FindButton"));
    standard->addAction(action("AllButton"));
    standard->addSeparator();
    auto* filterButton = new QToolButton(standard);
    filterButton->setObjectName(QStringLiteral("FilterSubItem"));
    filterButton->setText(QStringLiteral("Фильтр"));
    filterButton->setIcon(style()->standardIcon(QStyle::SP_FileDialogListView));
    filterButton->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    filterButton->setPopupMode(QToolButton::InstantPopup);
    filterButton->setMenu(m_menus.value("FiltrItem"));
    standard->addWidget(filterButton);
    standard->addSeparator();
    standard->addAction(action("InOutButton"));
    if (auto* inOut = qobject_cast<QToolButton*>(standard->widgetForAction(action("InOutButton"))))
        inOut->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    standard->addSeparator();
    standard->addAction(action("StatButton"));

    QToolBar* nav = bar("NavBar", "Навигация");
    nav->addAction(action("FirstButton"));
    nav->addAction(action("PriorButton"));
    nav->addSeparator();
    m_numEdit = new QLineEdit(nav);
    m_numEdit->setObjectName(QStringLiteral("NumEdit"));
    m_numEdit->setToolTip(QStringLiteral("Перейти к диску №"));
    m_numEdit->setFixedWidth(64);
    m_numEdit->setPlaceholderText(QStringLiteral("№ диска"));
    // Digits only; the value is read as a number when committed.
    m_numEdit->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), m_numEdit));
    connect(m_numEdit, &QLineEdit::textEdited, this, [this](const QString& text) {
        bool ok = false;
        const int value = text.toInt(&ok);
        m_goNumValue = text.isEmpty() ? -1 : (ok ? value : -2);
    });
    connect(m_numEdit, &QLineEdit::returnPressed, this, &MainForm::numEditChange);
    nav->addWidget(m_numEdit);
    nav->addAction(action("GoNumButton"));
    nav->addSeparator();
    nav->addAction(action("NextButton"));
    nav->addAction(action("LastButton"));

    QToolBar* find = bar("FindBar", "Быстрый поиск");
    // The View menu's bar entries, tagged by the bar's place: 1 standard, 2 navigation, 3 search.
    const char* const barEntries[] = {"StandButton", "NavButton", "QFindButton"};
    for (int tag = 1; tag <= 3; ++tag) {
        QToolBar* target = m_toolBars[tag - 1];
        QAction* entry = makeAction(QString::fromUtf8(barEntries[tag - 1]), target->windowTitle());
        entry->setCheckable(true);
        m_menus.value("PanelsItem")->addAction(entry);
        connect(entry, &QAction::triggered, target, &QWidget::setVisible);
    }
    connect(m_menus.value("PanelsItem"), &QMenu::aboutToShow, this, [this] {
        const char* const entries[] = {"StandButton", "NavButton", "QFindButton"};
        for (int i = 0; i < 3; ++i)
            action(QString::fromUtf8(entries[i]))->setChecked(!m_toolBars[i]->isHidden());
    });
    find->addWidget(new QLabel(QStringLiteral(" Быстрый поиск: "), find));
    m_findEdit = new QLineEdit(find);
    m_findEdit->setObjectName(QStringLiteral("FindEdit"));
    m_findEdit->setFixedWidth(128);
    m_findEdit->setClearButtonEnabled(true);
    m_findEdit->setToolTip(QStringLiteral("Введите строку поиска"));
    m_findEdit->setStatusTip(m_findEdit->toolTip());
    find->addWidget(m_findEdit);
    m_searchTimer = new QTimer(this);
    m_searchTimer->setObjectName(QStringLiteral("SearchTimer"));
    m_searchTimer->setInterval(300);
    m_searchTimer->setSingleShot(true);
    connect(m_searchTimer, &QTimer::timeout, this, &MainForm::searchTimerTimer);
    connect(m_findEdit, &QLineEdit::textChanged, this, &MainForm::findEditChange);
}

void MainForm::buildCentralArea()
{
    m_mainSplitter = new QSplitter(Qt::Horizontal, this);
    m_mainSplitter->setObjectName(QStringLiteral("MainSplitter"));
    m_mainSplitter->setHandleWidth(6);
    m_mainSplitter->setChildrenCollapsible(false);

    m_secondSplitter = new QSplitter(Qt::Vertical, m_mainSplitter);
    m_secondSplitter->setObjectName(QStringLiteral("SecondSplitter"));
    m_secondSplitter->setChildrenCollapsible(false);
    m_secondSplitter->setMinimumWidth(387);

    // Lists.
    auto* mainPanel = new QWidget(m_secondSplitter);
    mainPanel->setObjectName(QStringLiteral("MainPanel"));
    auto* mainLayout = new QVBoxLayout(mainPanel);
    mainLayout->setContentsMargins(0, 0, 0, 0);
    m_gridControl = new QTabWidget(mainPanel);
    m_gridControl->setObjectName(QStringLiteral("GridControl"));
    m_gridControl->setDocumentMode(true);
    m_diskGrid = new DataGrid(QStringLiteral("DiskGrid"));
    m_diskGrid->setDataset(m_data->diskQuery());
    m_allConGrid = new DataGrid(QStringLiteral("AllConGrid"));
    m_allConGrid->setDataset(m_data->conQuery());
    auto* diskSheet = new QWidget;
    diskSheet->setObjectName(QStringLiteral("DiskSheet"));
    auto* diskLayout = new QVBoxLayout(diskSheet);
    diskLayout->setContentsMargins(0, 0, 0, 0);
    diskLayout->addWidget(m_diskGrid);
    auto* conSheet = new QWidget;
    conSheet->setObjectName(QStringLiteral("ConSheet"));
    auto* conLayout = new QVBoxLayout(conSheet);
    conLayout->setContentsMargins(0, 0, 0, 0);
    conLayout->addWidget(m_allConGrid);
    m_gridControl->addTab(diskSheet, QStringLiteral("Диски"));
    m_gridControl->addTab(conSheet, QStringLiteral("Содержимое"));
    mainLayout->addWidget(m_gridControl);
    connect(m_gridControl, &QTabWidget::currentChanged, this, &MainForm::gridControlPageChange);
    for (DataGrid* grid : {m_diskGrid, m_allConGrid}) {
        grid->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(grid, &QWidget::customContextMenuRequested, this,
                [this, grid](const QPoint& pos) { m_listMenu->popup(grid->viewport()->mapToGlobal(pos)); });
    }
    connect(m_diskGrid, &DataGrid::titleClicked, this, [this](int c) { gridTitleClick(m_diskGrid, c); });
    connect(m_allConGrid, &DataGrid::titleClicked, this, [this](int c) { gridTitleClick(m_allConGrid, c); });
    connect(m_diskGrid, &DataGrid::rowActivated, this, [this] { action("EditButton")->trigger(); });
    connect(m_allConGrid, &DataGrid::rowActivated, this, [this] {
        if (action("EditButton")->isEnabled())
            action("EditButton")->trigger();
    });

    // Information panel.
    auto* bottomPanel = new QWidget(m_secondSplitter);
    bottomPanel->setObjectName(QStringLiteral("BottomPanel"));
    auto* bottomLayout = new QVBoxLayout(bottomPanel);
    bottomLayout->setContentsMargins(0, 0, 0, 0);
    m_infoControl = new QTabWidget(bottomPanel);
    m_infoControl->setObjectName(QStringLiteral("InfoControl"));
    auto* comSheet = new QWidget;
    comSheet->setObjectName(QStringLiteral("ComTabSheet"));
    auto* comLayout = new QVBoxLayout(comSheet);
    comLayout->setContentsMargins(2, 2, 2, 2);
    m_comRichEdit = new QTextBrowser(comSheet);
    m_comRichEdit->setObjectName(QStringLiteral("ComRichEdit"));
    m_comRichEdit->setToolTip(QStringLiteral("Комментарии для диска"));
    m_comRichEdit->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::LinksAccessibleByMouse);
    m_comRichEdit->setStatusTip(m_comRichEdit->toolTip());
    m_comRichEdit->viewport()->installEventFilter(this);
    comLayout->addWidget(m_comRichEdit);
    m_movieTabSheet = new QWidget;
    m_movieTabSheet->setObjectName(QStringLiteral("MovieTabSheet"));
    auto* movieLayout = new QVBoxLayout(m_movieTabSheet);
    movieLayout->setContentsMargins(0, 0, 0, 0);
    auto* movieScroll = new QScrollArea(m_movieTabSheet);
    movieScroll->setWidgetResizable(true);
    movieScroll->setFrameShape(QFrame::NoFrame);
    m_moviePage = new MoviePage(m_data->movieTable(), movieScroll);
    movieScroll->setWidget(m_moviePage);
    m_movieScroll = movieScroll;
    movieScroll->viewport()->installEventFilter(this);
    movieLayout->addWidget(movieScroll);
    m_moviePage->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_moviePage, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { m_movieMenu->popup(m_moviePage->mapToGlobal(pos)); });
    connect(m_moviePage, &MoviePage::movieCardRequested, this, [this] { action("MovieInfoButton")->trigger(); });
    connect(m_moviePage, &MoviePage::editRequested, this, [this] { action("MovieEditButton")->trigger(); });
    m_infoControl->addTab(comSheet, QStringLiteral("Комментарии"));
    m_infoControl->addTab(m_movieTabSheet, QStringLiteral("Информация"));
    bottomLayout->addWidget(m_infoControl);

    // Right panel: categories, the disk's contents or the disk card, the picture.
    auto* rightPanel = new QWidget(m_mainSplitter);
    rightPanel->setObjectName(QStringLiteral("RightPanel"));
    rightPanel->setMinimumWidth(234);
    auto* rightLayout = new QVBoxLayout(rightPanel);
    rightLayout->setContentsMargins(4, 0, 0, 0);
    auto* topRow = new QHBoxLayout;
    m_catGroupBox = new QGroupBox(QStringLiteral("Категории"), rightPanel);
    m_catGroupBox->setObjectName(QStringLiteral("CatGroupBox"));
    auto* catLayout = new QGridLayout(m_catGroupBox);
    catLayout->setVerticalSpacing(2);
    for (int i = 0; i < Catalogue::MaxCategories; ++i) {
        auto* box = new QCheckBox(m_catGroupBox);
        box->setObjectName(QStringLiteral("CatBox%1").arg(i));
        // Read-only: shows the current disk's membership, never changes it.
        box->setAttribute(Qt::WA_TransparentForMouseEvents);
        box->setFocusPolicy(Qt::NoFocus);
        box->setVisible(false);
        catLayout->addWidget(box, i % 5, i / 5);
        m_catBoxes[i] = box;
    }
    catLayout->setRowStretch(5, 1);
    topRow->addWidget(m_catGroupBox, 1);

    auto* stack = new QWidget(rightPanel);
    auto* stackLayout = new QVBoxLayout(stack);
    stackLayout->setContentsMargins(0, 0, 0, 0);
    m_conGrid = new DataGrid(QStringLiteral("ConGrid"), stack);
    m_conGrid->setDataset(m_data->conTable());
    m_conGrid->installEventFilter(this);
    stackLayout->addWidget(m_conGrid);
    m_diskGroupBox = new QGroupBox(QStringLiteral(" О диске"), stack);
    m_diskGroupBox->setObjectName(QStringLiteral("DiskGroupBox"));
    auto* cardLayout = new QGridLayout(m_diskGroupBox);
    cardLayout->addWidget(new QLabel(QStringLiteral("Диск №"), m_diskGroupBox), 0, 0);
    m_diskNumberLabel = new QLabel(m_diskGroupBox);
    m_diskNumberLabel->setObjectName(QStringLiteral("DiskNumberLabel"));
    cardLayout->addWidget(m_diskNumberLabel, 0, 1);
    m_diskTitleLabel = new QLabel(m_diskGroupBox);
    m_diskTitleLabel->setObjectName(QStringLiteral("DiskTitleLabel"));
    m_diskTitleLabel->setWordWrap(true);
    cardLayout->addWidget(m_diskTitleLabel, 1, 0, 1, 2);
    m_homeDBCheckBox = new QCheckBox(QStringLiteral("В наличии"), m_diskGroupBox);
    m_homeDBCheckBox->setObjectName(QStringLiteral("HomeDBCheckBox"));
    m_homeDBCheckBox->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_homeDBCheckBox->setFocusPolicy(Qt::NoFocus);
    cardLayout->addWidget(m_homeDBCheckBox, 2, 0, 1, 2);
    m_whoWhenPanel = new QWidget(m_diskGroupBox);
    m_whoWhenPanel->setObjectName(QStringLiteral("WhoWhenPanel"));
    auto* whoLayout = new QGridLayout(m_whoWhenPanel);
    whoLayout->setContentsMargins(0, 0, 0, 0);
    whoLayout->addWidget(new QLabel(QStringLiteral("Когда отдан:"), m_whoWhenPanel), 0, 0);
    m_dateOutLabel = new QLabel(m_whoWhenPanel);
    whoLayout->addWidget(m_dateOutLabel, 0, 1);
    whoLayout->addWidget(new QLabel(QStringLiteral("Кому отдан:"), m_whoWhenPanel), 1, 0);
    m_whoLabel = new QLabel(m_whoWhenPanel);
    whoLayout->addWidget(m_whoLabel, 1, 1);
    cardLayout->addWidget(m_whoWhenPanel, 3, 0, 1, 2);
    cardLayout->setRowStretch(4, 1);
    m_diskGroupBox->setVisible(false);
    stackLayout->addWidget(m_diskGroupBox);
    topRow->addWidget(stack, 1);
    rightLayout->addLayout(topRow, 1);

    m_imageMenuPanel = new QWidget(rightPanel);
    m_imageMenuPanel->setObjectName(QStringLiteral("ImageMenuPanel"));
    auto* imageLayout = new QVBoxLayout(m_imageMenuPanel);
    imageLayout->setContentsMargins(0, 0, 0, 0);
    m_imageGroupBox = new QGroupBox(QStringLiteral("Изображение"), m_imageMenuPanel);
    m_imageGroupBox->setObjectName(QStringLiteral("ImageGroupBox"));
    auto* pictureLayout = new QVBoxLayout(m_imageGroupBox);
    m_dvdImage = new QLabel(m_imageGroupBox);
    m_dvdImage->setObjectName(QStringLiteral("DVDImage"));
    m_dvdImage->setAlignment(Qt::AlignCenter);
    m_dvdImage->setMinimumSize(120, 120);
    m_dvdImage->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    pictureLayout->addWidget(m_dvdImage);
    imageLayout->addWidget(m_imageGroupBox);
    rightLayout->addWidget(m_imageMenuPanel, 2);
    connect(m_imageMenuPanel, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { m_imageMenu->popup(m_imageMenuPanel->mapToGlobal(pos)); });

    setCentralWidget(m_mainSplitter);
    connect(m_mainSplitter, &QSplitter::splitterMoved, this, [this] { m_moviePage->resetColumns(); });
    connect(m_mainSplitter, &QSplitter::splitterMoved, this, [this] {
        if (mainSplitterPercent() > m_mainMaxPercent)
            setMainSplitterPercent(m_mainMaxPercent);
    });
    connect(m_secondSplitter, &QSplitter::splitterMoved, this, [this] {
        const int p = secondSplitterPercent();
        if (p < 30)
            setSecondSplitterPercent(30);
        else if (p > qMin(70, m_secondMaxPercent))
            setSecondSplitterPercent(qMin(70, m_secondMaxPercent));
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
    statusBar()->addWidget(m_baseStatusPane, 1);
    statusBar()->addPermanentWidget(m_numStatus);
    statusBar()->addPermanentWidget(m_dbStateStatus);
    statusBar()->addPermanentWidget(m_clockStatus);
    // Hints of the control under the mouse go to the first pane.
    connect(statusBar(), &QStatusBar::messageChanged, m_baseStatusPane, &QLabel::setText);
    m_clockTimer = new QTimer(this);
    connect(m_clockTimer, &QTimer::timeout, this, &MainForm::updateClock);
    m_clockTimer->start(1000);
    updateClock();
    for (Dataset* d : {m_data->diskTable(), m_data->conQuery()})
        connect(d, &Dataset::stateChanged, this, &MainForm::updateStateStatus);
    updateStateStatus();
}

void MainForm::updateClock()
{
    const QLocale russian(QLocale::Russian, QLocale::Russia);
    const QDateTime now = Clock::instance().now();
    m_clockStatus->setText(russian.toString(now.date(), QLocale::ShortFormat) + QLatin1Char(' ')
                           + russian.toString(now.time(), QLocale::ShortFormat));
}

void MainForm::updateStateStatus()
{
    m_dbStateStatus->setText(stateText(isDiskPage() ? m_data->diskTable() : m_data->conQuery()));
}

bool MainForm::isDiskPage() const
{
    return m_gridControl->currentIndex() == 0;
}

// --- splitters -----------------------------------------------------------------------------------

namespace {
int sharePercent(const QSplitter* splitter)
{
    const QList<int> sizes = splitter->sizes();
    const int total = sizes.value(0) + sizes.value(1);
    return total > 0 ? (sizes.value(0) * 100 + total / 2) / total : 0;
}

void setSharePercent(QSplitter* splitter, int percent)
{
    const QList<int> sizes = splitter->sizes();
    int total = sizes.value(0) + sizes.value(1);
    if (total <= 0)
        total = 10000;
    splitter->setSizes({total * percent / 100, total - total * percent / 100});
}
} // namespace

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
}

void MainForm::setSecondSplitterPercent(int percent)
{
    setSharePercent(m_secondSplitter, percent);
}

void MainForm::formResize()
{
    if (!m_formCreating) {
        m_mainMaxPercent = 100 - 47500 / qMax(1, width());
        const int main = mainSplitterPercent();
        if (m_mainMaxPercent < main && main != 99)
            setMainSplitterPercent(m_mainMaxPercent);
        m_secondMaxPercent = 100 - 20000 / qMax(1, height());
        const int second = secondSplitterPercent();
        if (m_secondMaxPercent < second && second != 100)
            setSecondSplitterPercent(m_secondMaxPercent);
    }
    m_diskGrid->fitColumns();
    m_conGrid->fitColumns();
}

void MainForm::resizeEvent(QResizeEvent* event)
{
    QMainWindow::resizeEvent(event);
    formResize();
}

// --- life cycle ----------------------------------------------------------------------------------

void MainForm::applyFormPlacement()
{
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
    p.normal = isMaximized() ? normalGeometry() : geometry();
    p.saved = true;
    m_settings->setFormPlacement(p);
}

void MainForm::showEvent(QShowEvent* event)
{
    if (!m_shown) {
        m_shown = true;
        applyFormPlacement();
    }
    QMainWindow::showEvent(event);
    // Opened once the window is on screen, so that a message about the catalogue has the window behind it.
    if (!m_databaseOpen && m_formCreating && !m_formShowPending) {
        m_formShowPending = true;
        QMetaObject::invokeMethod(this, [this] {
            m_formShowPending = false;
            formShow();
        }, Qt::QueuedConnection);
    }
}

void MainForm::formShow()
{
    m_relocateKey = 0;
    if (openDatabase()) {
        enableMainWindow(true);
        applyGridSorting();
        showCategoryCaptions();
        conTableAfterScroll();
        m_formCreating = false;
        formResize();
        if (!wasRunBefore() && m_data->diskQuery()->isEmpty())
            MessageService::information(this, FirstRunText);
        m_diskGrid->setFocus();
    } else {
        m_formCreating = false;
        MessageService::error(this, ConnectionErrorText, m_lastOpenError);
        enableMainWindow(false);
    }
}

bool MainForm::openDatabase()
{
    const QString fileName = databaseFileName();
    QString error;
    // A true first run (never opened a catalogue, no file yet) gets an empty catalogue; any later
    // run with a missing file is an error that the user mends by loading a copy.
    if (!m_settings->hasWasRun() && !QFileInfo::exists(fileName)) {
        if (!Catalogue::createFile(fileName, &error)) {
            m_lastOpenError = error;
            return false;
        }
    }
    if (!m_data->openDatabase(fileName, &error)) {
        m_lastOpenError = error;
        return false;
    }
    m_lastOpenError.clear();
    m_databaseOpen = true;
    showCategoryCaptions();
    refreshInfoPanel();
    updateCounters();
    return true;
}

bool MainForm::closeDatabase()
{
    m_databaseOpen = false;
    return m_data->closeDatabase();
}

bool MainForm::wasRunBefore()
{
    return m_settings->wasRunBefore();
}

void MainForm::loadMenuStyle()
{
    setMenuStyle(m_settings->menuStyle(2));
}

void MainForm::setMenuStyle(int style)
{
    if (style < 1 || style > 3)
        return;
    m_menuStyle = style;
    // Three looks of the menus and bars: plain flat, the default raised one, and blue gradients.
    static const char* const sheets[] = {
        "QMenu { border: 1px solid #a0a0a0; } QToolBar { border: none; }",
        "",
        "QMenuBar, QToolBar { background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #e3efff, stop:1 #afd2ff); }"
        " QMenu { background: #fcfcf9; border: 1px solid #002d96; }"
        " QMenu::item:selected { background: #ffeec2; color: black; border: 1px solid #000080; }"};
    menuBar()->setStyleSheet(QString::fromLatin1(sheets[style - 1]));
    for (QToolBar* bar : m_toolBars)
        bar->setStyleSheet(QString::fromLatin1(sheets[style - 1]));
}

void MainForm::setMenuAnimation(int tag)
{
    m_menuAnimation = qBound(1, tag, 5);
    int effect = m_menuAnimation;
    if (effect == 5)
        effect = 2 + int(QDateTime::currentMSecsSinceEpoch() % 3);
    QApplication::setEffectEnabled(Qt::UI_AnimateMenu, effect == 3 || effect == 4);
    QApplication::setEffectEnabled(Qt::UI_FadeMenu, effect == 2);
    const char* const names[] = {"NoneButton", "FadeButton", "SlideButton", "UnfoldButton", "RandomButton"};
    action(QString::fromUtf8(names[m_menuAnimation - 1]))->setChecked(true);
}

void MainForm::setLargeIcons(bool large)
{
    action("LargeButton")->setChecked(large);
    for (QToolBar* bar : m_toolBars)
        bar->setIconSize(large ? QSize(24, 24) : QSize(16, 16));
}

void MainForm::saveMenuStyle()
{
    m_settings->setMenuStyle(m_menuStyle);
}

void MainForm::closeEvent(QCloseEvent* event)
{
    saveFormPlacement();
    formClose();
    event->accept();
}

void MainForm::formClose()
{
    closeDatabase();
    saveMenuStyle();
    m_settings->setPanelPercent(QStringLiteral("SecondSplitter"), secondSplitterPercent());
    m_settings->setPanelPercent(QStringLiteral("MainSplitter"), mainSplitterPercent());
    m_settings->setBarsState(saveState());
    m_settings->settings().setValue(AppSettings::RegRoot + QStringLiteral("/Bars/LargeIcons"),
                                    action("LargeButton")->isChecked());
    m_settings->settings().setValue(AppSettings::RegRoot + QStringLiteral("/Bars/MenuAnimations"), m_menuAnimation);
    m_settings->sync();
    m_backupCommands->runAutoBackup();
}

void MainForm::enableMainWindow(bool enabled)
{
    for (const char* menu : {"ItemEdit", "NavItem", "FiltrItem"})
        m_menus.value(menu)->menuAction()->setEnabled(enabled);
    for (const char* name : {"FirstButton", "PriorButton", "NextButton", "LastButton", "GoNumButton", "NewButton",
                             "SaveButton", "SaveBkButton", "AutoBkButton", "FindButton"})
        action(name)->setEnabled(enabled);
    if (auto* filter = findChild<QToolButton*>(QStringLiteral("FilterSubItem")))
        filter->setEnabled(enabled);
    m_infoControl->setTabVisible(m_infoControl->indexOf(m_movieTabSheet), enabled);
    m_gridControl->setEnabled(enabled);
    m_numEdit->setEnabled(enabled);
    m_findEdit->setEnabled(enabled);
    m_imageMenuPanel->setContextMenuPolicy(enabled ? Qt::CustomContextMenu : Qt::NoContextMenu);
    updateCommandStates();
}

// --- lists ---------------------------------------------------------------------------------------

void MainForm::updateCommandStates()
{
    const bool connected = m_data->isConnected();
    Dataset* diskQuery = m_data->diskQuery();
    Dataset* conQuery = m_data->conQuery();
    action("StatButton")->setEnabled(connected && m_data->diskTable()->rowCount() > 0);
    action("DelButton")->setEnabled(false);
    const bool haveRows = connected && diskQuery->rowCount() > 0 && conQuery->rowCount() > 0;
    action("EditButton")->setEnabled(haveRows);
    if (haveRows && isDiskPage())
        action("DelButton")->setEnabled(true);
    m_menus.value("ExportItem")->menuAction()->setEnabled(haveRows);
    action("InOutButton")->setEnabled(haveRows);
}

void MainForm::updateCounters()
{
    if (!m_data->isConnected()) {
        m_numStatus->clear();
        return;
    }
    if (!isDiskPage()) {
        const QVariant total = m_data->serviceScalar(QStringLiteral("SELECT COUNT(*) as Res FROM Содержимое"));
        m_numStatus->setText(QStringLiteral("%1 из %2").arg(m_data->conQuery()->rowCount()).arg(total.toLongLong()));
    } else {
        m_conGrid->datasetModel()->setColumnTitle(
            0, m_data->diskQuery()->isEmpty()
                   ? QStringLiteral("Содержимое")
                   : QStringLiteral("Содержимое (%1)").arg(m_data->conTable()->rowCount()));
        m_numStatus->setText(
            QStringLiteral("%1 из %2").arg(m_data->diskQuery()->rowCount()).arg(m_data->diskTable()->rowCount()));
    }
}

void MainForm::showCategoryCaptions()
{
    for (QCheckBox* box : m_catBoxes)
        box->setVisible(false);
    Dataset* cat = m_data->catTable();
    if (!cat->isOpen())
        return;
    const int captionField = cat->fieldIndex(QStringLiteral("Category"));
    for (int i = 0; i < cat->rowCount() && i < Catalogue::MaxCategories; ++i) {
        QCheckBox* box = findChild<QCheckBox*>(QStringLiteral("CatBox%1").arg(i));
        box->setText(cat->value(i, captionField).toString());
        box->setVisible(true);
    }
    cat->first();
    refreshDiskCard();
}

void MainForm::applyGridSorting()
{
    // The stock column shows a picture for "Да" and "Нет".
    const int homeColumn = m_diskGrid->datasetModel()->columnOfField(QStringLiteral("Home"));
    if (homeColumn >= 0 && !m_diskGrid->itemDelegateForColumn(homeColumn)) {
        m_diskGrid->setYesNoIcons(homeColumn, QIcon(QStringLiteral(":/icons/yes.svg")),
                                  QIcon(QStringLiteral(":/icons/no.svg")));
    }
    const auto apply = [](DataGrid* grid, Dataset* dataset, const GridSort& sort) {
        grid->setTitleButtons(true);
        const int field = grid->datasetModel()->fieldOfColumn(sort.column);
        if (field < 0)
            return;
        const QString name = dataset->field(field).name;
        dataset->setSort(sort.descending ? name + QStringLiteral(" DESC") : name);
        grid->setSortMarker(sort.column, sort.descending);
    };
    if (m_data->diskQuery()->isOpen())
        apply(m_diskGrid, m_data->diskQuery(), m_diskSort);
    if (m_data->conQuery()->isOpen())
        apply(m_allConGrid, m_data->conQuery(), m_conSort);
}

void MainForm::gridTitleClick(DataGrid* grid, int column)
{
    GridSort& sort = grid == m_diskGrid ? m_diskSort : m_conSort;
    // The first click sorts ascending; each further click on the same column toggles.
    const bool showsAscending = grid->sortMarkerColumn() == column && !grid->sortMarkerDescending();
    sort.column = column;
    sort.descending = showsAscending;
    applyGridSorting();
    if (grid == m_diskGrid) {
        refreshInfoPanel();
    } else {
        m_data->diskQuery()->locate(QStringLiteral("Key"), m_data->conQuery()->value(QStringLiteral("LinkKey")));
    }
}

void MainForm::reopenDiskContents()
{
    if (!isDiskPage())
        return;
    Dataset* con = m_data->conTable();
    if (con->isOpen() && con->rowCount() == m_data->conQuery()->rowCount())
        con->reopen();
}

void MainForm::gridControlPageChange()
{
    Dataset* diskQuery = m_data->diskQuery();
    if (!diskQuery->isEmpty())
        m_relocateKey = int(diskQuery->value(QStringLiteral("Key")).toLongLong());
    m_findEdit->clear();
    if (action("AllButton")->isEnabled())
        action("AllButton")->trigger();
    if (!isDiskPage()) {
        Dataset* conQuery = m_data->conQuery();
        if (!conQuery->locate(QStringLiteral("Key"), m_data->conTable()->value(QStringLiteral("Key"))))
            conQuery->first();
        m_diskGroupBox->setVisible(true);
        m_conGrid->setVisible(false);
        updateCommandStates();
        action("NewButton")->setEnabled(false);
        action("DelButton")->setEnabled(false);
        m_comRichEdit->setToolTip(QStringLiteral("Комментарии для содержимого"));
        m_contentPictureTarget = false;
    } else {
        m_diskGroupBox->setVisible(false);
        m_conGrid->setVisible(true);
        action("NewButton")->setEnabled(true);
        action("DelButton")->setEnabled(true);
        updateCommandStates();
        reopenDiskContents();
        m_comRichEdit->setToolTip(QStringLiteral("Комментарии для диска"));
    }
    m_comRichEdit->setStatusTip(m_comRichEdit->toolTip());
    updateStateStatus();
    updateCounters();
    refreshInfoPanel();
    refreshDiskCard();
    refreshComment();
}

void MainForm::firstButtonClick()
{
    if (isDiskPage()) {
        m_data->diskQuery()->first();
    } else {
        m_data->conQuery()->first();
        m_data->diskQuery()->locate(QStringLiteral("Key"), m_data->conQuery()->value(QStringLiteral("LinkKey")));
    }
}

void MainForm::priorButtonClick()
{
    if (isDiskPage()) {
        m_data->diskQuery()->prior();
    } else {
        m_data->conQuery()->prior();
        m_data->diskQuery()->locate(QStringLiteral("Key"), m_data->conQuery()->value(QStringLiteral("LinkKey")));
    }
}

void MainForm::nextButtonClick()
{
    if (isDiskPage()) {
        m_data->diskQuery()->next();
    } else {
        m_data->conQuery()->next();
        m_data->diskQuery()->locate(QStringLiteral("Key"), m_data->conQuery()->value(QStringLiteral("LinkKey")));
    }
}

void MainForm::lastButtonClick()
{
    if (isDiskPage()) {
        m_data->diskQuery()->last();
    } else {
        m_data->conQuery()->last();
        m_data->diskQuery()->locate(QStringLiteral("Key"), m_data->conQuery()->value(QStringLiteral("LinkKey")));
    }
}

void MainForm::refreshDiskCard()
{
    Dataset* q = m_data->diskQuery();
    const bool has = q->isOpen() && !q->isEmpty();
    for (int i = 0; i < Catalogue::MaxCategories; ++i)
        m_catBoxes[i]->setChecked(has && q->value(QStringLiteral("Cat%1").arg(i)).toBool());
    m_diskNumberLabel->setText(has ? q->value(QStringLiteral("Number")).toString() : QString());
    m_diskTitleLabel->setText(has ? q->value(QStringLiteral("Title")).toString() : QString());
    m_homeDBCheckBox->setChecked(!has || q->value(QStringLiteral("Home")).toBool());
    m_dateOutLabel->setText(has ? q->value(QStringLiteral("DateOut")).toDate().toString(QStringLiteral("dd.MM.yyyy"))
                                : QString());
    m_whoLabel->setText(has ? q->value(QStringLiteral("Name")).toString() : QString());
    homeDBCheckBoxClick();
}

void MainForm::homeDBCheckBoxClick()
{
    const bool inStock = m_homeDBCheckBox->isChecked();
    m_whoWhenPanel->setVisible(!inStock);
    m_diskGroupBox->setFixedHeight(inStock ? 80 : 155);
}

// --- information panel ---------------------------------------------------------------------------

void MainForm::refreshInfoPanel()
{
    Dataset* diskQuery = m_data->diskQuery();
    Dataset* conQuery = m_data->conQuery();
    QAction* inOut = action("InOutButton");
    const bool active = diskQuery->isOpen() && conQuery->isOpen() && !diskQuery->isEmpty() && !conQuery->isEmpty();
    if (!active) {
        inOut->setEnabled(false);
        m_picture = QPixmap();
        m_dvdImage->clear();
        m_dvdImage->setVisible(false);
    } else {
        const bool conGridFocused = m_contentPictureTarget;
        const QVariant contentKey = conGridFocused ? m_data->conTable()->value(QStringLiteral("Key"))
                                                   : conQuery->value(QStringLiteral("Key"));
        const QString contentPath = PictureFiles::contentPicturePath(m_dataFolder, contentKey.toLongLong());
        m_dvdImage->setVisible(true);
        m_imageGroupBox->setTitle(QStringLiteral("Изображение"));
        m_dvdImage->setToolTip(QStringLiteral("Картинка для содержимого"));
        QString picture;
        if ((!isDiskPage() || conGridFocused) && QFileInfo::exists(contentPath)) {
            picture = contentPath;
        } else {
            const QString diskPath
                = PictureFiles::diskPicturePath(m_dataFolder, diskQuery->value(QStringLiteral("Key")).toLongLong());
            if (QFileInfo::exists(diskPath)) {
                picture = diskPath;
                m_imageGroupBox->setTitle(QStringLiteral("Изображение для диска"));
                m_dvdImage->setToolTip(QStringLiteral("Картинка для диска"));
            } else if (isDiskPage() && !conGridFocused) {
                Dataset* service = m_data->serviceQuery();
                service->close();
                service->setSql({QStringLiteral("SELECT Key FROM Содержимое WHERE Содержимое.LinkKey=:Disk")});
                service->setParameter(QStringLiteral("Disk"), diskQuery->value(QStringLiteral("Key")));
                if (service->open()) {
                    for (int row = 0; row < service->rowCount() && picture.isEmpty(); ++row) {
                        const QString path
                            = PictureFiles::contentPicturePath(m_dataFolder, service->value(row, 0).toLongLong());
                        if (QFileInfo::exists(path))
                            picture = path;
                    }
                }
                service->close();
            }
        }
        QPixmap pixmap;
        if (!picture.isEmpty())
            pixmap.load(picture);
        m_picture = pixmap;
        m_dvdImage->setVisible(!pixmap.isNull());
        if (!pixmap.isNull())
            m_dvdImage->setPixmap(pixmap.scaled(m_dvdImage->size().expandedTo(QSize(120, 120)), Qt::KeepAspectRatio,
                                                Qt::SmoothTransformation));
        inOut->setEnabled(true);
        const bool lent = !diskQuery->value(QStringLiteral("Home")).toBool();
        inOut->setText(lent ? QStringLiteral("Вернуть") : QStringLiteral("Отдать"));
        inOut->setToolTip(inOut->text());
        inOut->setIcon(style()->standardIcon(lent ? QStyle::SP_ArrowLeft : QStyle::SP_ArrowRight));
    }
    const bool pictureShown = !m_dvdImage->isHidden();
    m_imageGroupBox->setVisible(pictureShown);
    action("SaveImageButton")->setEnabled(pictureShown);
}

bool MainForm::isMainActive() const
{
    // Another window of the program (the disk editor) moves the contents on its own account; with
    // no active window at all the panel still follows.
    const QWidget* active = QApplication::activeWindow();
    return active == nullptr || active == this;
}

void MainForm::conTableAfterScroll()
{
    if (m_data->movieTable()->isOpen() && isMainActive())
        updateMovieTab();
    if (isMainActive() && m_data->diskQuery()->isOpen())
        refreshInfoPanel();
}

void MainForm::diskQueryAfterScroll()
{
    refreshInfoPanel();
    m_conGrid->datasetModel()->setColumnTitle(0, QStringLiteral("Содержимое (%1)").arg(m_data->conTable()->rowCount()));
}

bool MainForm::eventFilter(QObject* watched, QEvent* event)
{
    if (m_movieScroll && watched == m_movieScroll->viewport() && event->type() == QEvent::Resize) {
        // BottomPanelResize: the description takes the height the fixed rows leave.
        if (m_infoControl->currentWidget() == m_movieTabSheet)
            m_moviePage->bottomPanelResize(m_movieScroll->viewport()->height());
    }
    if (watched == m_conGrid) {
        if (event->type() == QEvent::FocusIn)
            conGridEnter();
        else if (event->type() == QEvent::FocusOut)
            conGridExit();
    } else if (watched == m_comRichEdit->viewport() && event->type() == QEvent::MouseButtonDblClick) {
        if (action("EditButton")->isEnabled())
            action("EditButton")->trigger();
    }
    return QMainWindow::eventFilter(watched, event);
}

void MainForm::conGridEnter()
{
    m_contentPictureTarget = true;
    refreshInfoPanel();
    m_comRichEdit->setToolTip(QStringLiteral("Комментарии для содержимого"));
    m_comRichEdit->setStatusTip(m_comRichEdit->toolTip());
    refreshComment();
}

void MainForm::conGridExit()
{
    m_contentPictureTarget = false;
    refreshInfoPanel();
    m_comRichEdit->setToolTip(QStringLiteral("Комментарии для диска"));
    m_comRichEdit->setStatusTip(m_comRichEdit->toolTip());
    refreshComment();
}

Dataset* MainForm::commentDataset() const
{
    if (!isDiskPage())
        return m_data->conQuery();
    return m_contentPictureTarget ? m_data->conTable() : m_data->diskQuery();
}

void MainForm::refreshComment()
{
    Dataset* source = commentDataset();
    const QString rtf = (source->isOpen() && !source->isEmpty()) ? source->value(QStringLiteral("Comment")).toString()
                                                                 : QString();
    // Moving between rows with the same comment (most have none) costs nothing.
    if (m_commentShown && rtf == m_shownComment)
        return;
    m_shownComment = rtf;
    m_commentShown = true;
    RtfReader reader;
    reader.read(rtf, m_comRichEdit->document());
}

// --- filters and quick search --------------------------------------------------------------------

void MainForm::setContentsCondition(const QString& condition)
{
    m_data->setContentsCondition(condition);
    applyGridSorting();
    updateCommandStates();
    updateCounters();
}

void MainForm::applyFilter(const QString& filterText, const QString& condition)
{
    Dataset* diskQuery = m_data->diskQuery();
    diskQuery->setFilter(filterText);
    diskQuery->setFiltered(true);
    m_gridControl->setTabIcon(0, QIcon(QStringLiteral(":/icons/filter.svg")));
    setContentsCondition(condition);
    updateCommandStates();
    updateCounters();
    // Keeps "Сбросить фильтр" and the check marks true to the filter now in force.
    filtrItemClick();
}

void MainForm::catButtonClick(int index)
{
    applyFilter(QStringLiteral("Cat%1='true'").arg(index), QStringLiteral("Cat%1 LIKE True").arg(index));
}

void MainForm::movieButtonClick()
{
    // The mark has already toggled: unmarking is a reset.
    if (!action("MovieButton")->isChecked()) {
        if (action("ResetButton")->isEnabled())
            resetButtonClick();
        return;
    }
    applyFilter(CatalogueText::movieCategoryCondition(m_data->catTable(), CatalogueText::ConditionForm::Filter),
                CatalogueText::movieCategoryCondition(m_data->catTable(), CatalogueText::ConditionForm::Sql));
}

void MainForm::resetButtonClick()
{
    m_data->diskQuery()->setFiltered(false);
    m_gridControl->setTabIcon(0, QIcon());
    setContentsCondition(QString());
    action("MovieButton")->setChecked(false);
    updateCounters();
    filtrItemClick();
}

void MainForm::filtrItemClick()
{
    Dataset* diskQuery = m_data->diskQuery();
    if (diskQuery->isFiltered()) {
        action("ResetButton")->setEnabled(true);
        action("MovieButton")->setChecked(
            diskQuery->filter()
            == CatalogueText::movieCategoryCondition(m_data->catTable(), CatalogueText::ConditionForm::Filter));
    } else {
        action("ResetButton")->setEnabled(false);
        action("MovieButton")->setChecked(false);
    }
}

void MainForm::homeItemClick()
{
    Dataset* diskQuery = m_data->diskQuery();
    action("YesButton")->setChecked(diskQuery->isFiltered() && diskQuery->filter() == QLatin1String("Home='True'"));
    action("NoButton")->setChecked(diskQuery->isFiltered() && diskQuery->filter() == QLatin1String("Home='False'"));
}

void MainForm::catItemClick()
{
    Dataset* diskQuery = m_data->diskQuery();
    Dataset* cat = m_data->catTable();
    for (int i = 0; i < Catalogue::MaxCategories; ++i) {
        QAction* entry = action(QStringLiteral("CatButton%1").arg(i));
        entry->setVisible(false);
        entry->setChecked(false);
    }
    if (!cat->isOpen() || cat->isEmpty())
        return;
    const int caption = cat->fieldIndex(QStringLiteral("Category"));
    for (int i = 0; i < cat->rowCount() && i < Catalogue::MaxCategories; ++i) {
        QAction* entry = action(QStringLiteral("CatButton%1").arg(i));
        entry->setChecked(diskQuery->isFiltered() && diskQuery->filter() == QStringLiteral("Cat%1='true'").arg(i));
        entry->setText(cat->value(i, caption).toString());
        entry->setVisible(true);
    }
}

void MainForm::findEditChange()
{
    const QString text = m_findEdit->text();
    if (text.isEmpty()) {
        m_searchTimer->stop();
        if (action("AllButton")->isEnabled())
            allButtonClick();
        return;
    }
    m_conGrid->setUpdatesEnabled(false);
    if (m_searchArmed) {
        m_searchTimer->start();
    } else {
        const QString pattern = CatalogueText::escapeLikePattern(text, CatalogueText::EscapeMode::Like);
        if (m_data->diskQuery()->isFiltered())
            resetButtonClick();
        Dataset* list = isDiskPage() ? m_data->diskQuery() : m_data->conQuery();
        list->close();
        list->setParameter(QStringLiteral("FindText"), QStringLiteral("%") + pattern + QStringLiteral("%"));
        list->open();
        applyGridSorting();
        if (!list->isEmpty()) {
            m_data->conQuery()->first();
            conTableAfterScroll();
        }
        updateCommandStates();
        reopenDiskContents();
        refreshInfoPanel();
        action("AllButton")->setEnabled(true);
        m_searchArmed = true;
    }
    m_conGrid->setUpdatesEnabled(true);
    updateCounters();
}

void MainForm::searchTimerTimer()
{
    m_searchArmed = false;
    m_searchTimer->stop();
    findEditChange();
}

void MainForm::allButtonClick()
{
    if (!m_findEdit->text().isEmpty()) {
        const QSignalBlocker blocker(m_findEdit);
        m_findEdit->clear();
    }
    m_searchTimer->stop();
    m_conGrid->setUpdatesEnabled(false);
    Dataset* list = isDiskPage() ? m_data->diskQuery() : m_data->conQuery();
    const QVariant key = list->isEmpty() ? QVariant(0) : list->value(QStringLiteral("Key"));
    m_data->resetSearch();
    applyGridSorting();
    action("AllButton")->setEnabled(false);
    m_gridControl->setTabIcon(1, QIcon());
    if (action("ResetButton")->isEnabled())
        resetButtonClick();
    action("EditButton")->setEnabled(true);
    if (isDiskPage())
        action("DelButton")->setEnabled(true);
    reopenDiskContents();
    if (!list->locate(QStringLiteral("Key"), key))
        list->first();
    m_conGrid->setUpdatesEnabled(true);
    updateCommandStates();
    updateCounters();
}

// --- information panel: movie page and picture --------------------------------------------------

void MainForm::updateMovieTab()
{
    const int movieIndex = m_infoControl->indexOf(m_movieTabSheet);
    m_infoControl->setCurrentIndex(0);
    m_infoControl->setTabVisible(movieIndex, false);
    action("LoadPosterButton")->setEnabled(false);
    action("MovieInfoButton")->setVisible(false);
    if (!m_data->isMovieDisk())
        return;
    action("LoadPosterButton")->setEnabled(true);
    if (m_data->movieTable()->rowCount() == 1) {
        m_infoControl->setTabVisible(movieIndex, true);
        m_infoControl->setCurrentIndex(movieIndex);
        action("MovieInfoButton")->setVisible(true);
        m_moviePage->showMovieInfo();
    }
}

void MainForm::saveImageButtonClick()
{
    if (m_picture.isNull())
        return;
    QString fileName = MessageService::instance()->getSaveFileName(
        this, QStringLiteral("Сохранить изображение"), QString(), QStringLiteral("JPEG Image File (*.jpg *.jpeg)"));
    if (fileName.isEmpty())
        return;
    if (QFileInfo(fileName).suffix().isEmpty())
        fileName += QStringLiteral(".jpg");
    if (!m_picture.save(fileName, "JPG", 95))
        MessageService::error(this, QStringLiteral("Не удалось сохранить изображение в файл ") + fileName);
}

// --- record commands -----------------------------------------------------------------------------

void MainForm::setScrollHandlers(bool on)
{
    m_data->setQueryNotificationsAttached(on);
}

void MainForm::newButtonClick()
{
    Dataset* diskTable = m_data->diskTable();
    resetButtonClick();
    if (!diskTable->isEmpty())
        allButtonClick();
    m_data->setConTableMaster(diskTable);
    QString error;
    const int number = diskTable->isEmpty() ? 1 : m_data->nextFreeDiskNumber(&error);
    bool ok = error.isEmpty() && diskTable->append(&error);
    if (ok) {
        diskTable->setValue(QStringLiteral("Number"), number);
        diskTable->setValue(QStringLiteral("DateAdd"), Clock::instance().today());
        diskTable->setValue(QStringLiteral("DiskType"), Catalogue::DefaultDiskType);
        // A new disk is in stock until it is lent.
        diskTable->setValue(QStringLiteral("Home"), true);
        ok = diskTable->post(&error);
    }
    if (!ok) {
        diskTable->cancel();
        m_data->setConTableMaster(m_data->diskQuery());
        MessageService::error(this, QStringLiteral("Не удалось создать новый диск."), error);
        return;
    }
    const qint64 key = diskTable->value(QStringLiteral("Key")).toLongLong();
    m_relocateKey = int(key);
    diskTable->reopen();
    diskTable->locate(QStringLiteral("Key"), key);
    m_imageGroupBox->setVisible(false);
    m_infoControl->setCurrentIndex(0);
    m_infoControl->setTabVisible(m_infoControl->indexOf(m_movieTabSheet), false);
    EditForm* editor = editForm();
    editor->loadCategories(true);
    applyGridSorting();
    editor->setCancelEnabled(true);
    editor->setDiscardOnClose(true);
    editor->setCommentFocused(false);
    editor->exec();
    showCategoryCaptions();
    updateCommandStates();
    refreshInfoPanel();
    conTableAfterScroll();
}

void MainForm::editButtonClick()
{
    if (!action("EditButton")->isEnabled())
        return;
    Dataset* conQuery = m_data->conQuery();
    const QVariant contentKey
        = (!isDiskPage() && !conQuery->isEmpty()) ? conQuery->value(QStringLiteral("Key")) : QVariant(0);
    m_data->diskTable()->locate(QStringLiteral("Key"), m_data->diskQuery()->value(QStringLiteral("Key")));
    EditForm* editor = editForm();
    editor->loadCategories(false);
    editor->setCancelEnabled(false);
    editor->setDiscardOnClose(false);
    editor->setCommentFocused(m_comRichEdit->hasFocus());
    editor->exec();
    showCategoryCaptions();
    diskQueryAfterScroll();
    conTableAfterScroll();
    if (!isDiskPage())
        conQuery->locate(QStringLiteral("Key"), contentKey);
}

void MainForm::delButtonClick()
{
    Dataset* diskQuery = m_data->diskQuery();
    if (diskQuery->isEmpty())
        return;
    const QString number = diskQuery->value(QStringLiteral("Number")).toString();
    const auto answer = MessageService::instance()->showMessage(
        this, MessageService::Icon::Warning, QStringLiteral("Внимание!"),
        QStringLiteral("Вы уверены, что хотите удалить запись о диске №") + number,
        QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Cancel);
    if (answer != QMessageBox::Ok)
        return;
    const qint64 key = diskQuery->value(QStringLiteral("Key")).toLongLong();
    if (!m_data->diskTable()->locate(QStringLiteral("Key"), key))
        return;
    QString error;
    if (!m_data->deleteCurrentDisk(m_dataFolder, &error)) {
        MessageService::error(this, QStringLiteral("Не удалось удалить диск №") + number, error);
        return;
    }
    diskQuery->reopen();
    m_data->conQuery()->reopen();
    applyGridSorting();
    refreshInfoPanel();
    updateCommandStates();
    updateCounters();
    // The neighbour by key: the next one, else the one before, else the first.
    if (!diskQuery->locate(QStringLiteral("Key"), key + 1) && !diskQuery->locate(QStringLiteral("Key"), key - 1))
        diskQuery->first();
}

void MainForm::inOutButtonClick()
{
    if (!action("EditButton")->isEnabled())
        return;
    Dataset* diskQuery = m_data->diskQuery();
    Dataset* diskTable = m_data->diskTable();
    setScrollHandlers(false);
    const bool filtered = diskQuery->isFiltered();
    if (!isDiskPage())
        diskQuery->locate(QStringLiteral("Key"), m_data->conQuery()->value(QStringLiteral("LinkKey")));
    // The in-stock filters drop the disk from the list: select its neighbour instead.
    QVariant neighbour = diskQuery->value(QStringLiteral("Key"));
    if (filtered
        && (diskQuery->filter() == QLatin1String("Home='False'") || diskQuery->filter() == QLatin1String("Home='True'"))) {
        const int row = diskQuery->currentRow();
        const int other = row + 1 < diskQuery->rowCount() ? row + 1 : row - 1;
        if (other >= 0)
            neighbour = diskQuery->value(other, diskQuery->fieldIndex(QStringLiteral("Key")));
    }
    const qint64 key = diskQuery->value(QStringLiteral("Key")).toLongLong();
    QString error;
    bool done = diskTable->locate(QStringLiteral("Key"), key) && diskTable->edit(&error);
    bool failed = !done;
    if (done) {
        const QDate today = Clock::instance().today();
        if (!diskTable->value(QStringLiteral("Home")).toBool()) {
            failed = !m_data->recordReturn(key, diskTable->value(QStringLiteral("Who")),
                                           diskTable->value(QStringLiteral("DateOut")), today, &error);
            if (!failed) {
                diskTable->setValue(QStringLiteral("DateOut"), QVariant());
                diskTable->setValue(QStringLiteral("Who"), QVariant());
                diskTable->setValue(QStringLiteral("Home"), true);
            }
        } else if (m_lendDialog && m_lendDialog()) {
            failed = !m_data->recordLend(key, diskTable->value(QStringLiteral("Who")), today, &error);
            if (!failed) {
                diskTable->setValue(QStringLiteral("Home"), false);
                diskTable->setValue(QStringLiteral("DateOut"), today);
            }
        } else {
            done = false;
        }
    }
    m_relocateKey = int((done && !failed) ? neighbour.toLongLong() : key);
    if (failed || !done) {
        diskTable->cancel();
    } else if (!diskTable->post(&error)) {
        diskTable->cancel();
        failed = true;
    }
    diskQuery->reopen();
    m_data->conQuery()->reopen();
    applyGridSorting();
    if (diskQuery->isEmpty())
        m_imageGroupBox->setVisible(false);
    else
        diskQuery->locate(QStringLiteral("Key"), m_relocateKey);
    setScrollHandlers(true);
    if (!m_data->conQuery()->locate(QStringLiteral("LinkKey"), m_relocateKey))
        m_data->conQuery()->first();
    refreshInfoPanel();
    updateCommandStates();
    updateCounters();
    if (failed)
        MessageService::error(this, QStringLiteral("Не удалось записать выдачу или возврат диска."), error);
}

void MainForm::goNumButtonClick()
{
    if (m_goNumValue >= 0) {
        m_numEdit->setText(QString::number(m_goNumValue));
        numEditChange();
    } else if (m_goNumValue == -2) {
        numEditChange();
    }
}

void MainForm::numEditChange()
{
    const QString text = m_numEdit->text();
    if (text.isEmpty())
        return;
    bool ok = false;
    const qint64 number = text.toLongLong(&ok);
    Dataset* diskQuery = m_data->diskQuery();
    // A number beyond any disk number is simply not there.
    const int row = (ok && number <= 999999) ? diskQuery->findRow(QStringLiteral("Number"), number) : -1;
    if (row >= 0) {
        diskQuery->moveTo(row);
        const QVariant key = diskQuery->value(QStringLiteral("Key"));
        if (!m_data->conQuery()->locate(QStringLiteral("LinkKey"), key))
            m_data->conQuery()->first();
    } else {
        MessageService::information(this, QStringLiteral("В базе нет диска с таким номером!"));
    }
    m_numEdit->clear();
    m_goNumValue = -1;
}
