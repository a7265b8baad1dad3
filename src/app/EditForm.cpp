#include "EditForm.h"

#include "AddRowDialog.h"
#include "AppSettings.h"
#include "BaseDataModule.h"
#include "CatalogueModel.h"
#include "CatalogueSchema.h"
#include "CatalogueText.h"
#include "CommentTemplates.h"
#include "Clock.h"
#include "DataGrid.h"
#include "DatasetModel.h"
#include "Dataset.h"
#include "EditCatForm.h"
#include "FieldEditDialog.h"
#include "HelpForm.h"
#include "MessageService.h"
#include "MovieRecord.h"
#include "PictureCommands.h"
#include "PictureFiles.h"
#include "RichEditForm.h"
#include "RtfReader.h"
#include "RtfWriter.h"

#include <QAction>
#include <QActionGroup>
#include <QBoxLayout>
#include <QBuffer>
#include <QCalendarWidget>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QImageReader>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <QPushButton>
#include <QShortcut>
#include <QShowEvent>
#include <QSpinBox>
#include <QTabBar>
#include <QTextEdit>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

constexpr int MaxDiskNumber = 999999;

const QString NoTemplates = QStringLiteral("(нет шаблонов)");
const QString DiskComment = QStringLiteral("Комментарии к текущему диску.\nНе обязательно для заполнения.");
const QString ContentComment = QStringLiteral("Комментарии к текущему содержимому.\nНе обязательно для заполнения.");
const QString DiskPicture = QStringLiteral("Изображение для текущего диска.\nНе обязательно.");
const QString ContentPicture = QStringLiteral("Изображение для текущего содержимого.\nНе обязательно.");
const QString NoDrives = QStringLiteral("(дисководы не найдены)");
const QString ScanHintTail = QStringLiteral("\nСодержимое диска будет автоматически записано в базу");
const QString MovieSite = QStringLiteral("КиноПоиск");
const QString MovieButtonsHintTail = QStringLiteral(
    "Доступно только для дисков, принадлежащих категориям с пометкой \"Кино\".\n"
    "Для правки категорий воспользуйтесь кнопкой \"Редактировать категории\" рядом со списком категорий.");

QToolButton* toolButton(QWidget* parent, const QString& name, const QString& icon, const QString& hint)
{
    auto* button = new QToolButton(parent);
    button->setObjectName(name);
    button->setIcon(QIcon(icon));
    button->setIconSize(QSize(16, 16));
    button->setToolTip(hint);
    button->setStatusTip(hint);
    button->setAutoRaise(false);
    button->setFixedSize(26, 24);
    return button;
}

QLabel* caption(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return label;
}

} // namespace

EditForm::EditForm(CatalogueModel* model, PictureCommands* pictures, AppSettings* settings, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
    , m_model(model)
    , m_data(model->data())
    , m_pictures(pictures)
    , m_settings(settings)
    , m_session(model)
{
    setObjectName(QStringLiteral("EditForm"));
    setWindowTitle(QStringLiteral("Редактирование"));
    setModal(true);
    buildControls();
    // A poster downloaded for the record shown replaces its picture behind the editor's back.
    connect(model, &CatalogueModel::picturesChanged, this, [this] {
        if (isVisible())
            imageTabControlTabClick();
    });

    // The editor follows the content list while it is up: picture and comment of the new item.
    connect(m_data->conTable(), &Dataset::currentRowChanged, this, &EditForm::conTableScrolled);
}

EditForm::~EditForm() = default;

void EditForm::buildControls()
{
    // --- disk: number, stock, lending ------------------------------------------------------------
    m_numSpinEdit = new QSpinBox(this);
    m_numSpinEdit->setObjectName(QStringLiteral("NumSpinEdit"));
    // 0 can be typed so that the check can name it; more than six digits cannot.
    m_numSpinEdit->setRange(0, MaxDiskNumber);
    m_numSpinEdit->setFixedWidth(96);
    m_numSpinEdit->setAlignment(Qt::AlignRight);
    m_numSpinEdit->setToolTip(QStringLiteral("Номер текущего диска (1 - 9999).\nНомера не могут повторяться."));

    m_homeCheckBox = new QCheckBox(QStringLiteral("В наличии"), this);
    m_homeCheckBox->setObjectName(QStringLiteral("HomeCheckBox"));
    m_homeCheckBox->setToolTip(QStringLiteral("В наличии данный диск или нет"));

    m_dateSelect = new QDateEdit(this);
    m_dateSelect->setObjectName(QStringLiteral("DateSelect"));
    m_dateSelect->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    m_dateSelect->setCalendarPopup(true);
    // Month and day names in the calendar speak the program's language.
    m_dateSelect->setLocale(QLocale(QLocale::Russian, QLocale::Russia));
    // The lowest date stands for "no date" and shows as an empty field.
    m_dateSelect->setMinimumDate(QDate(1900, 1, 1));
    m_dateSelect->setSpecialValueText(QStringLiteral(" "));
    m_dateSelect->setFixedWidth(110);
    // The calendar offers today's date and "no date" in one click each.
    QCalendarWidget* calendar = m_dateSelect->calendarWidget();
    if (auto* calendarLayout = qobject_cast<QBoxLayout*>(calendar->layout())) {
        auto* row = new QHBoxLayout;
        const auto button = [&](const QString& name, const QString& caption, const QDate& date) {
            auto* b = new QPushButton(caption, calendar);
            b->setObjectName(name);
            b->setAutoDefault(false);
            row->addWidget(b);
            connect(b, &QPushButton::clicked, this, [this, calendar, date] {
                // The lowest date stands for "no date"; today is read when clicked.
                m_dateSelect->setDate(date.isValid() ? date : Clock::instance().today());
                calendar->window()->hide();
            });
            return b;
        };
        QPushButton* today = button(QStringLiteral("TodayButton"), QStringLiteral("Сегодня"), QDate());
        button(QStringLiteral("ClearDateButton"), QStringLiteral("Очистить"), m_dateSelect->minimumDate());
        calendarLayout->addLayout(row);
        // The calendar measures itself without the buttons.
        calendar->setMinimumSize(calendar->sizeHint() + QSize(0, today->sizeHint().height()));
    }

    m_peopleLookupCombobox = new QComboBox(this);
    m_peopleLookupCombobox->setObjectName(QStringLiteral("PeopleLookupCombobox"));
    m_peopleLookupCombobox->setMaxVisibleItems(10);
    m_peopleLookupCombobox->setMinimumWidth(150);
    m_peopleLookupCombobox->setToolTip(QStringLiteral("Кому отдан диск.\nОбязательно к заполнению, если диск отдан."));
    m_addPeopleButton = toolButton(this, QStringLiteral("AddPeopleButton"), QStringLiteral(":/icons/person-add.svg"),
                                   QStringLiteral("Добавить должника..."));

    // --- categories ----------------------------------------------------------------------------------
    m_catCheckGroup = new QGroupBox(QStringLiteral("Категории"), this);
    m_catCheckGroup->setObjectName(QStringLiteral("CatCheckGroup"));
    m_catCheckGroup->setToolTip(QStringLiteral("Категории. \nКаждый диск должен принадлежать по крайней мере одной "
                                               "категории.\nДля редактирования используйте кнопку \"Редактировать "
                                               "категории\""));
    m_catLayout = new QGridLayout(m_catCheckGroup);
    m_catLayout->setContentsMargins(8, 4, 8, 6);
    m_catLayout->setVerticalSpacing(2);
    m_addCatButton = toolButton(this, QStringLiteral("AddCatButton"), QStringLiteral(":/icons/add.svg"),
                                QStringLiteral("Добавить категорию..."));
    m_editCatButton = toolButton(this, QStringLiteral("EditCatButton"), QStringLiteral(":/icons/edit.svg"),
                                 QStringLiteral("Редактировать категории..."));

    // --- media type, title, contents --------------------------------------------------------------
    m_diskTypeDBLookupComboBoxEh = new QComboBox(this);
    m_diskTypeDBLookupComboBoxEh->setObjectName(QStringLiteral("DiskTypeDBLookupComboBoxEh"));
    m_diskTypeDBLookupComboBoxEh->setEditable(true);
    m_diskTypeDBLookupComboBoxEh->setInsertPolicy(QComboBox::NoInsert);
    m_diskTypeDBLookupComboBoxEh->setMaxVisibleItems(10);
    m_diskTypeDBLookupComboBoxEh->lineEdit()->setMaxLength(
        Catalogue::columnSize(QStringLiteral("Носитель"), QStringLiteral("DiskType")));
    m_diskTypeDBLookupComboBoxEh->setFixedWidth(160);
    m_diskTypeDBLookupComboBoxEh->setToolTip(QStringLiteral("Носитель.\nНовый носитель можно просто ввести."));

    m_titleEdit = new QLineEdit(this);
    m_titleEdit->setObjectName(QStringLiteral("TitleEdit"));
    m_titleEdit->setMaxLength(Catalogue::columnSize(QStringLiteral("Диски"), QStringLiteral("Title")));
    m_titleEdit->setToolTip(QStringLiteral("Название диска. \nБудет отображаться в таблице \"Диски\".\nПо умолчанию - "
                                           "первое содержимое.\nНе обязательно для заполнения."));
    m_titleEdit->installEventFilter(this);

    m_conEdit = new QLineEdit(this);
    m_conEdit->setObjectName(QStringLiteral("ConEdit"));
    m_conEdit->setMaxLength(Catalogue::columnSize(QStringLiteral("Содержимое"), QStringLiteral("Content")));
    m_conEdit->setPlaceholderText(QStringLiteral("Введите содержимое и нажмите Enter"));
    m_conEdit->setToolTip(QStringLiteral("Содержимое диска.\nУ диска должно быть не менее одного пункта "
                                         "содержимого.\nОбязательно для заполнения."));
    m_conEdit->installEventFilter(this);
    m_addConButton = toolButton(this, QStringLiteral("AddConButton"), QStringLiteral(":/icons/add.svg"),
                                QStringLiteral("Добавить содержимое"));
    m_editConButton = toolButton(this, QStringLiteral("EditConButton"), QStringLiteral(":/icons/edit.svg"),
                                 QStringLiteral("Редактировать текущий пункт содержимого"));
    m_delConButton = toolButton(this, QStringLiteral("DelConButton"), QStringLiteral(":/icons/remove.svg"),
                                QStringLiteral("Удалить текущий пункт содержимого"));
    m_scanDriveButton = toolButton(this, QStringLiteral("ScanDriveButton"), QStringLiteral(":/icons/scan.svg"),
                                   QStringLiteral("Сканировать диск\nСодержимое диска будет автоматически записано в "
                                                  "базу"));
    m_scanDriveButton->setFixedSize(36, 24);
    m_scanDriveButton->setPopupMode(QToolButton::MenuButtonPopup);
    m_drivesPopupMenu = new QMenu(m_scanDriveButton);
    m_drivesPopupMenu->setObjectName(QStringLiteral("DrivesPopupMenu"));
    m_scanDriveButton->setMenu(m_drivesPopupMenu);

    m_conGrid = new DataGrid(QStringLiteral("ConGrid"), this);
    m_conGrid->setDataset(m_data->conTable());
    m_conGrid->setToolTip(QStringLiteral("Текущее содержимое диска"));
    m_conGrid->setMinimumHeight(120);

    // --- comments -------------------------------------------------------------------------------------
    m_richEditTabControl = new QTabBar(this);
    m_richEditTabControl->setObjectName(QStringLiteral("RichEditTabControl"));
    m_richEditTabControl->setShape(QTabBar::RoundedWest);
    m_richEditTabControl->addTab(QStringLiteral("Диск"));
    m_richEditTabControl->addTab(QStringLiteral("Содержимое"));
    m_richEditTabControl->setDrawBase(false);
    m_comRichEdit = new QTextEdit(this);
    m_comRichEdit->setObjectName(QStringLiteral("ComRichEdit"));
    m_comRichEdit->setAcceptRichText(true);
    m_comRichEdit->setTabChangesFocus(true);
    m_comRichEdit->setToolTip(DiskComment);
    // As tall as its two vertical tabs; the content list takes what is left.
    m_comRichEdit->setFixedHeight(m_richEditTabControl->sizeHint().height() + 4);
    m_additionBitBtn = toolButton(this, QStringLiteral("AdditionBitBtn"), QStringLiteral(":/icons/richedit.svg"),
                                  QStringLiteral("Открыть окно с расширенными возможностями редактирования"));
    m_templateMenuButton
        = toolButton(this, QStringLiteral("TemplateMenuButton"), QStringLiteral(":/icons/template.svg"),
                     QStringLiteral("Загрузить шаблон комментариев"));
    m_templatesPopupMenu = new QMenu(m_templateMenuButton);
    m_templatesPopupMenu->setObjectName(QStringLiteral("TemplatesPopupMenu"));
    m_templateMenuButton->setMenu(m_templatesPopupMenu);
    m_templateMenuButton->setPopupMode(QToolButton::InstantPopup);
    fillTemplateMenu();

    // --- picture ----------------------------------------------------------------------------------------
    m_imageTabControl = new QTabBar(this);
    m_imageTabControl->setObjectName(QStringLiteral("ImageTabControl"));
    m_imageTabControl->setShape(QTabBar::RoundedWest);
    m_imageTabControl->addTab(QStringLiteral("Диск"));
    m_imageTabControl->addTab(QStringLiteral("Содержимое"));
    m_imageTabControl->setDrawBase(false);
    m_imagePanel = new QFrame(this);
    m_imagePanel->setObjectName(QStringLiteral("ImagePanel"));
    m_imagePanel->setFrameShape(QFrame::StyledPanel);
    m_imagePanel->setFrameShadow(QFrame::Sunken);
    m_imagePanel->setFixedSize(212, 260);
    m_imagePanel->setBackgroundRole(QPalette::Base);
    m_imagePanel->setAutoFillBackground(true);
    m_dvdEditImage = new QLabel(m_imagePanel);
    m_dvdEditImage->setObjectName(QStringLiteral("DVDEditImage"));
    m_dvdEditImage->setAlignment(Qt::AlignCenter);
    m_dvdEditImage->setFixedSize(204, 252);
    m_dvdEditImage->move(4, 4);
    m_dvdEditImage->setVisible(false);
    m_loadImageButton = toolButton(this, QStringLiteral("LoadImageButton"), QStringLiteral(":/icons/image-open.svg"),
                                   QStringLiteral("Загрузить изображение из папки..."));
    m_deleteImageButton = toolButton(this, QStringLiteral("DeleteImageButton"),
                                     QStringLiteral(":/icons/image-delete.svg"), QStringLiteral("Удалить изображение"));

    m_movieWizardBevel = new QWidget(this);
    m_movieWizardBevel->setObjectName(QStringLiteral("MovieWizardBevel"));
    m_movieWizardBevel->setToolTip(QStringLiteral("Заполнить форму с подробной информацией о фильме.\n")
                                   + MovieButtonsHintTail);
    m_movieWizardBitBtn = new QPushButton(QIcon(QStringLiteral(":/icons/film.svg")),
                                          QStringLiteral("Информация о фильме"), m_movieWizardBevel);
    m_movieWizardBitBtn->setObjectName(QStringLiteral("MovieWizardBitBtn"));
    m_dlPosterBevel = new QWidget(this);
    m_dlPosterBevel->setObjectName(QStringLiteral("DlPosterBevel"));
    m_dlPosterBevel->setToolTip(QStringLiteral("Загрузить постер из Интернета.\n") + MovieButtonsHintTail);
    m_dlPosterBitBtn = new QPushButton(QIcon(QStringLiteral(":/icons/poster.svg")), QString(), m_dlPosterBevel);
    m_dlPosterBitBtn->setObjectName(QStringLiteral("DlPosterBitBtn"));
    m_dlPosterBitBtn->setToolTip(QStringLiteral("Загрузить постер из Интернета. \nИспользуется сайт ") + MovieSite);
    for (QWidget* bevel : { m_movieWizardBevel, m_dlPosterBevel }) {
        auto* bevelLayout = new QHBoxLayout(bevel);
        bevelLayout->setContentsMargins(0, 0, 0, 0);
        bevelLayout->addWidget(bevel->findChild<QPushButton*>());
    }

    m_okButton = new QPushButton(QStringLiteral("OK"), this);
    m_okButton->setObjectName(QStringLiteral("OkButton"));
    m_okButton->setToolTip(QStringLiteral("Применить измененя"));
    m_okButton->setMinimumWidth(96);
    m_cancelButton = new QPushButton(QStringLiteral("Отмена"), this);
    m_cancelButton->setObjectName(QStringLiteral("CancelButton"));
    m_cancelButton->setToolTip(QStringLiteral("Отменить изменения"));
    m_cancelButton->setMinimumWidth(96);
    // Enter belongs to the fields (it adds a content item); only a click or Space confirms the window.
    for (QPushButton* button : findChildren<QPushButton*>()) {
        button->setAutoDefault(false);
        button->setDefault(false);
    }

    // --- layout ---------------------------------------------------------------------------------------
    auto* disk = new QGridLayout;
    disk->setHorizontalSpacing(8);
    disk->setVerticalSpacing(7);
    disk->setColumnStretch(1, 1);
    int row = 0;
    {
        auto* line = new QHBoxLayout;
        line->addWidget(m_numSpinEdit);
        line->addSpacing(16);
        line->addWidget(m_homeCheckBox);
        line->addStretch(1);
        disk->addWidget(caption(QStringLiteral("Номер диска:"), this), row, 0);
        disk->addLayout(line, row++, 1);
    }
    {
        auto* line = new QHBoxLayout;
        line->addWidget(m_dateSelect);
        line->addSpacing(12);
        line->addWidget(new QLabel(QStringLiteral("Кому отдан:"), this));
        line->addWidget(m_peopleLookupCombobox, 1);
        line->addWidget(m_addPeopleButton);
        disk->addWidget(caption(QStringLiteral("Когда отдан:"), this), row, 0);
        disk->addLayout(line, row++, 1);
    }
    {
        auto* line = new QHBoxLayout;
        line->addWidget(m_catCheckGroup, 1);
        auto* buttons = new QVBoxLayout;
        buttons->setContentsMargins(0, 8, 0, 0);
        buttons->addWidget(m_addCatButton);
        buttons->addWidget(m_editCatButton);
        buttons->addStretch(1);
        line->addLayout(buttons);
        auto* label = caption(QStringLiteral("Тип \nсодержимого:"), this);
        label->setAlignment(Qt::AlignRight | Qt::AlignTop);
        label->setContentsMargins(0, 10, 0, 0);
        disk->addWidget(label, row, 0);
        disk->addLayout(line, row++, 1);
    }
    {
        auto* line = new QHBoxLayout;
        line->addWidget(m_diskTypeDBLookupComboBoxEh);
        line->addStretch(1);
        disk->addWidget(caption(QStringLiteral("Носитель:"), this), row, 0);
        disk->addLayout(line, row++, 1);
    }
    disk->addWidget(caption(QStringLiteral("Название:"), this), row, 0);
    disk->addWidget(m_titleEdit, row++, 1);
    {
        auto* line = new QHBoxLayout;
        line->setSpacing(3);
        line->addWidget(m_conEdit, 1);
        line->addSpacing(3);
        line->addWidget(m_addConButton);
        line->addWidget(m_editConButton);
        line->addWidget(m_delConButton);
        line->addSpacing(6);
        line->addWidget(m_scanDriveButton);
        disk->addWidget(caption(QStringLiteral("Содержимое:"), this), row, 0);
        disk->addLayout(line, row++, 1);
    }
    disk->addWidget(m_conGrid, row, 1);
    disk->setRowStretch(row++, 1);
    {
        auto* line = new QHBoxLayout;
        line->setSpacing(0);
        auto* tabs = new QVBoxLayout;
        tabs->addWidget(m_richEditTabControl);
        tabs->addStretch(1);
        line->addLayout(tabs);
        line->addWidget(m_comRichEdit, 1);
        auto* buttons = new QVBoxLayout;
        buttons->setContentsMargins(4, 0, 0, 0);
        buttons->addWidget(m_additionBitBtn);
        buttons->addWidget(m_templateMenuButton);
        buttons->addStretch(1);
        line->addLayout(buttons);
        auto* label = caption(QStringLiteral("Комментарии:"), this);
        label->setAlignment(Qt::AlignRight | Qt::AlignTop);
        label->setContentsMargins(0, 4, 0, 0);
        disk->addWidget(label, row, 0);
        disk->addLayout(line, row++, 1);
    }

    auto* picture = new QVBoxLayout;
    picture->setSpacing(6);
    picture->addWidget(new QLabel(QStringLiteral("Изображение:"), this));
    {
        auto* line = new QHBoxLayout;
        line->setSpacing(0);
        auto* tabs = new QVBoxLayout;
        tabs->addWidget(m_imageTabControl);
        tabs->addStretch(1);
        line->addLayout(tabs);
        line->addWidget(m_imagePanel);
        picture->addLayout(line);
    }
    {
        auto* line = new QHBoxLayout;
        line->addStretch(1);
        line->addWidget(m_loadImageButton);
        line->addWidget(m_deleteImageButton);
        picture->addLayout(line);
    }
    picture->addSpacing(10);
    {
        auto* line = new QHBoxLayout;
        line->setSpacing(4);
        line->addWidget(m_movieWizardBevel, 1);
        line->addWidget(m_dlPosterBevel);
        picture->addLayout(line);
    }
    picture->addStretch(1);
    {
        auto* line = new QHBoxLayout;
        line->addStretch(1);
        line->addWidget(m_okButton);
        line->addWidget(m_cancelButton);
        picture->addLayout(line);
    }

    auto* separator = new QFrame(this);
    separator->setFrameShape(QFrame::VLine);
    separator->setFrameShadow(QFrame::Sunken);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(12, 12, 12, 12);
    layout->setSpacing(12);
    layout->addLayout(disk, 1);
    layout->addWidget(separator);
    layout->addLayout(picture);
    setFixedSize(860, 640);

    // --- handlers -------------------------------------------------------------------------------------
    connect(m_numSpinEdit, &QSpinBox::valueChanged, this, &EditForm::numSpinEditChange);
    connect(m_homeCheckBox, &QCheckBox::clicked, this, &EditForm::homeCheckBoxClick);
    connect(m_dateSelect, &QDateEdit::dateChanged, this, &EditForm::dateSelectChange);
    connect(m_peopleLookupCombobox, &QComboBox::currentIndexChanged, this, &EditForm::peopleLookupComboboxChange);
    connect(m_addPeopleButton, &QToolButton::clicked, this, &EditForm::addPeopleButtonClick);
    connect(m_addCatButton, &QToolButton::clicked, this, &EditForm::addCatButtonClick);
    connect(m_editCatButton, &QToolButton::clicked, this, &EditForm::editCatButtonClick);
    connect(m_diskTypeDBLookupComboBoxEh, &QComboBox::activated, this, &EditForm::diskTypeChange);
    connect(m_diskTypeDBLookupComboBoxEh->lineEdit(), &QLineEdit::editingFinished, this, &EditForm::diskTypeNotInList);
    connect(m_titleEdit, &QLineEdit::textChanged, this, &EditForm::titleEditChange);
    connect(m_conEdit, &QLineEdit::textChanged, this, &EditForm::conEditChange);
    connect(m_addConButton, &QToolButton::clicked, this, &EditForm::addConButtonClick);
    connect(m_editConButton, &QToolButton::clicked, this, &EditForm::editConButtonClick);
    connect(m_delConButton, &QToolButton::clicked, this, &EditForm::delConButtonClick);
    connect(m_scanDriveButton, &QToolButton::clicked, this, [this] { scanDriveButtonClick(nullptr); });
    connect(m_drivesPopupMenu, &QMenu::triggered, this, &EditForm::scanDriveButtonClick);
    // Drives come and go, and discs with them, while the editor is up.
    connect(m_drivesPopupMenu, &QMenu::aboutToShow, this, &EditForm::fillDriveMenu);
    connect(m_conGrid, &DataGrid::rowActivated, this, &EditForm::editConButtonClick);
    connect(m_richEditTabControl, &QTabBar::currentChanged, this, &EditForm::richEditTabControlChange);
    connect(m_comRichEdit->document(), &QTextDocument::contentsChanged, this, &EditForm::comRichEditChange);
    connect(m_additionBitBtn, &QToolButton::clicked, this, &EditForm::additionBitBtnClick);
    connect(m_templatesPopupMenu, &QMenu::triggered, this, &EditForm::templateClick);
    connect(m_imageTabControl, &QTabBar::currentChanged, this, &EditForm::imageTabControlTabClick);
    connect(m_loadImageButton, &QToolButton::clicked, this, &EditForm::loadImageButtonClick);
    connect(m_deleteImageButton, &QToolButton::clicked, this, &EditForm::deleteImageButtonClick);
    connect(m_movieWizardBitBtn, &QPushButton::clicked, this, &EditForm::movieWizardBitBtnClick);
    connect(m_dlPosterBitBtn, &QPushButton::clicked, this, &EditForm::dlPosterBitBtnClick);
    connect(m_okButton, &QPushButton::clicked, this, &EditForm::okButtonClick);
    // F1 opens the help on the editor's own page.
    auto* help = new QShortcut(QKeySequence(Qt::Key_F1), this);
    connect(help, &QShortcut::activated, this, [this] {
        if (!m_helpForm)
            m_helpForm = new HelpForm(this);
        m_helpForm->showPage(HelpForm::EditorPage);
    });
    connect(m_cancelButton, &QPushButton::clicked, this, &EditForm::cancelButtonClick);
}

// --- hand-over -----------------------------------------------------------------------------------

bool EditForm::beginNewDisk()
{
    QString error;
    if (m_model->appendNewDisk(&error) < 0) {
        MessageService::error(parentWidget(), QStringLiteral("Не удалось создать новый диск."), error);
        return false;
    }
    loadCategories(true);
    setCancelEnabled(true);
    setDiscardOnClose(true);
    m_commentFocused = false;
    m_contentComment = false;
    return true;
}

bool EditForm::beginDisk(qint64 diskKey, bool commentFocused, bool contentComment)
{
    if (!m_data->diskTable()->locate(QStringLiteral("Key"), diskKey))
        return false;
    loadCategories(false);
    setCancelEnabled(false);
    setDiscardOnClose(false);
    m_commentFocused = commentFocused;
    m_contentComment = contentComment;
    return true;
}

void EditForm::setDiscardOnClose(bool discard)
{
    m_discardOnClose = discard;
    m_discardAtOpen = discard;
}

void EditForm::setCancelEnabled(bool enabled)
{
    m_cancelButton->setEnabled(enabled);
}

int EditForm::categoryCount() const
{
    return qMin(m_data->catTable()->rowCount(), Catalogue::MaxCategories);
}

void EditForm::loadCategories(bool newDisk)
{
    qDeleteAll(m_catChecks);
    m_catChecks.clear();
    delete m_catLayout;
    m_catLayout = new QGridLayout(m_catCheckGroup);
    m_catLayout->setContentsMargins(8, 4, 8, 6);
    m_catLayout->setVerticalSpacing(2);
    m_catLayout->setHorizontalSpacing(16);

    Dataset* cat = m_data->catTable();
    Dataset* disk = m_data->diskTable();
    const int count = categoryCount();
    const int columns = count > 5 ? 2 : 1;
    const int rows = qMax(1, (count + columns - 1) / columns);
    const int captionField = cat->fieldIndex(QStringLiteral("Category"));
    for (int i = 0; i < count; ++i) {
        auto* box = new QCheckBox(cat->value(i, captionField).toString(), m_catCheckGroup);
        box->setObjectName(QStringLiteral("CatCheckItem%1").arg(i));
        if (!newDisk && !disk->isEmpty())
            box->setChecked(disk->value(QStringLiteral("Cat%1").arg(i)).toBool());
        // Item i of column c: the items fill the first column from the top, then the second.
        m_catLayout->addWidget(box, i % rows, i / rows);
        connect(box, &QCheckBox::toggled, this, &EditForm::catCheckGroupChange);
        m_catChecks.append(box);
    }
    for (int c = 0; c < columns; ++c)
        m_catLayout->setColumnStretch(c, 1);
    // Check boxes made now would come last in the Tab order, after OK: they go where they are shown,
    // between the borrower and the category buttons.
    QWidget* previous = m_addPeopleButton;
    for (QCheckBox* box : std::as_const(m_catChecks)) {
        QWidget::setTabOrder(previous, box);
        previous = box;
    }
    QWidget::setTabOrder(previous, m_addCatButton);
    QWidget::setTabOrder(m_addCatButton, m_editCatButton);
    QWidget::setTabOrder(m_editCatButton, m_diskTypeDBLookupComboBoxEh);
    m_editCatButton->setEnabled(count >= 1);
    m_addCatButton->setEnabled(count < Catalogue::MaxCategories);
}

bool EditForm::hasMovieCategory() const
{
    Dataset* cat = m_data->catTable();
    const int movieField = cat->fieldIndex(QStringLiteral("Movie"));
    for (int i = 0; i < m_catChecks.size() && i < cat->rowCount(); ++i) {
        if (m_catChecks[i]->isChecked() && cat->value(i, movieField).toBool())
            return true;
    }
    return false;
}

bool EditForm::storeCategories(QString* error)
{
    Dataset* disk = m_data->diskTable();
    if (disk->isEmpty())
        return true;
    if (!editDisk())
        return false;
    for (int i = 0; i < m_catChecks.size(); ++i)
        disk->setValue(QStringLiteral("Cat%1").arg(i), m_catChecks[i]->isChecked());
    return disk->post(error);
}

bool EditForm::editDisk()
{
    Dataset* disk = m_data->diskTable();
    if (disk->state() == Dataset::State::Edit || disk->state() == Dataset::State::Insert)
        return true;
    return !disk->isEmpty() && disk->edit();
}

// --- showing -------------------------------------------------------------------------------------

void EditForm::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // A window restored by the window manager is not a new hand-over.
    if (!event->spontaneous())
        formShow();
}

void EditForm::formShow()
{
    fillTemplateMenu();
    fillDriveMenu();
    m_closing = false;
    m_model->setDiskEditorActive(true);
    Dataset* disk = m_data->diskTable();
    Dataset* con = m_data->conTable();
    editDisk();
    con->reopen();
    m_session.begin(m_discardAtOpen);

    m_loading = true;
    fillBorrowers();
    fillDiskTypes();
    showDiskValues();
    refreshContentTabs();
    m_imageTabControl->setCurrentIndex(m_imageTabControl->isTabEnabled(1) ? 1 : 0);
    m_loading = false;
    imageTabControlTabClick();

    const bool home = m_homeCheckBox->isChecked();
    setLendControlsEnabled(!home);
    // Text left from an earlier showing must not pass itself off as the title of this disk.
    m_loading = true;
    m_conEdit->clear();
    m_loading = false;
    m_conEdit->setFocus();

    const bool hasText = currentContentHasText();
    m_delConButton->setEnabled(hasText);
    m_editConButton->setEnabled(hasText);
    m_titleEdit->setEnabled(hasText);
    enableMovieButtons(hasMovieCategory() && hasText);

    if (!disk->value(QStringLiteral("DiskType")).isValid()) {
        const int dvd5 = m_diskTypeDBLookupComboBoxEh->findText(QStringLiteral("DVD5"), Qt::MatchFixedString);
        if (dvd5 >= 0) {
            m_diskTypeDBLookupComboBoxEh->setCurrentIndex(dvd5);
            diskTypeChange(dvd5);
        } else {
            m_diskTypeDBLookupComboBoxEh->setEditText(QStringLiteral("DVD5"));
        }
    }

    int commentTab = m_richEditTabControl->isTabEnabled(1) ? 1 : 0;
    if (m_commentFocused)
        commentTab = (!m_contentComment || !m_richEditTabControl->isTabEnabled(1)) ? 0 : 1;
    m_loading = true;
    m_richEditTabControl->setCurrentIndex(commentTab);
    m_loading = false;
    richEditTabControlChange();
    if (m_commentFocused)
        m_comRichEdit->setFocus();
    // A disk without contents starts with one blank item, stored only once something is written into it.
    if (con->isEmpty() && con->state() == Dataset::State::Browse)
        con->append();
    m_openSnapshot = snapshot();
}

void EditForm::fillBorrowers()
{
    Dataset* people = m_data->peopleTable();
    const bool loading = m_loading;
    m_loading = true;
    m_peopleLookupCombobox->clear();
    const int keyField = people->fieldIndex(QStringLiteral("Key"));
    const int nameField = people->fieldIndex(QStringLiteral("Name"));
    for (int row = 0; row < people->rowCount(); ++row)
        m_peopleLookupCombobox->addItem(people->value(row, nameField).toString(), people->value(row, keyField));
    const QVariant who = m_data->diskTable()->value(QStringLiteral("Who"));
    m_peopleLookupCombobox->setCurrentIndex(who.isValid() ? m_peopleLookupCombobox->findData(who) : -1);
    m_loading = loading;
}

void EditForm::fillDiskTypes()
{
    Dataset* types = m_data->diskTypeTable();
    const bool loading = m_loading;
    m_loading = true;
    m_diskTypeDBLookupComboBoxEh->clear();
    const int keyField = types->fieldIndex(QStringLiteral("Key"));
    const int nameField = types->fieldIndex(QStringLiteral("DiskType"));
    for (int row = 0; row < types->rowCount(); ++row)
        m_diskTypeDBLookupComboBoxEh->addItem(types->value(row, nameField).toString(), types->value(row, keyField));
    const QVariant type = m_data->diskTable()->value(QStringLiteral("DiskType"));
    const int index = type.isValid() ? m_diskTypeDBLookupComboBoxEh->findData(type) : -1;
    m_diskTypeDBLookupComboBoxEh->setCurrentIndex(index);
    if (index < 0)
        m_diskTypeDBLookupComboBoxEh->setEditText(QString());
    m_loading = loading;
}

void EditForm::showDiskValues()
{
    Dataset* disk = m_data->diskTable();
    const bool loading = m_loading;
    m_loading = true;
    m_numSpinEdit->setValue(disk->value(QStringLiteral("Number")).toInt());
    const bool home = disk->isEmpty() || disk->value(QStringLiteral("Home")).toBool();
    m_homeCheckBox->setChecked(home);
    const QVariant dateOut = disk->value(QStringLiteral("DateOut"));
    m_dateSelect->setDate(dateOut.isValid() ? dateOut.toDate() : m_dateSelect->minimumDate());
    m_titleEdit->setText(disk->value(QStringLiteral("Title")).toString());
    m_loading = loading;
}

void EditForm::setLendControlsEnabled(bool enabled)
{
    m_dateSelect->setEnabled(enabled);
    m_peopleLookupCombobox->setEnabled(enabled);
    m_addPeopleButton->setEnabled(enabled);
}

bool EditForm::currentContentHasText() const
{
    Dataset* con = m_data->conTable();
    return con->isOpen() && !con->isEmpty() && !con->value(QStringLiteral("Content")).toString().isEmpty();
}

bool EditForm::anyContentWithText() const
{
    Dataset* con = m_data->conTable();
    const int field = con->fieldIndex(QStringLiteral("Content"));
    for (int row = 0; row < con->rowCount(); ++row) {
        if (!con->value(row, field).toString().isEmpty())
            return true;
    }
    return false;
}

QWidget* EditForm::messageParent()
{
    return isVisible() ? this : parentWidget();
}

// --- disk fields ---------------------------------------------------------------------------------

void EditForm::numSpinEditChange(int value)
{
    if (m_loading || !editDisk())
        return;
    m_data->diskTable()->setValue(QStringLiteral("Number"), value);
}

void EditForm::homeCheckBoxClick()
{
    if (!isVisible() || !editDisk())
        return;
    const bool home = m_homeCheckBox->isChecked();
    const QDate today = Clock::instance().today();
    setLendControlsEnabled(!home);
    QString error;
    if (!m_session.setInStock(home, today, &error)) {
        // The history did not take the return: the disk stays lent, as the history says.
        m_homeCheckBox->setChecked(false);
        setLendControlsEnabled(true);
        MessageService::error(this, QStringLiteral("Не удалось записать возврат диска в историю."), error);
        return;
    }
    m_loading = true;
    m_dateSelect->setDate(today);
    if (home)
        m_peopleLookupCombobox->setCurrentIndex(-1);
    m_loading = false;
}

void EditForm::dateSelectChange()
{
    if (m_loading || m_homeCheckBox->isChecked() || !editDisk())
        return;
    const QDate date = m_dateSelect->date();
    m_session.setLendDate(date == m_dateSelect->minimumDate() ? QVariant() : QVariant(date));
}

void EditForm::peopleLookupComboboxChange(int index)
{
    if (m_loading || !editDisk())
        return;
    m_session.setBorrower(index < 0 ? QVariant() : m_peopleLookupCombobox->itemData(index));
}

void EditForm::addPeopleButtonClick()
{
    const QVariant added = AddRowDialog::addBorrower(m_model, this);
    if (!added.isValid())
        return;
    if (editDisk())
        m_session.setBorrower(added);
    fillBorrowers();
}

void EditForm::catCheckGroupChange()
{
    enableMovieButtons(hasMovieCategory() && currentContentHasText());
}

void EditForm::addCatButtonClick()
{
    if (m_data->catTable()->rowCount() >= Catalogue::MaxCategories) {
        MessageService::information(this, QStringLiteral("Добавить больше десяти категогрий невозможно!"));
        return;
    }
    // The marks go into the record first, so that the rebuilt group shows them again. A record that
    // cannot be stored yet (a number taken) keeps them in its edit buffer all the same.
    storeCategories();
    if (AddRowDialog::addCategory(m_model, this).isValid())
        loadCategories(false);
    editDisk();
    catCheckGroupChange();
}

void EditForm::editCatButtonClick()
{
    storeCategories();
    EditCatForm dialog(m_model, this);
    dialog.exec();
    loadCategories(false);
    editDisk();
    catCheckGroupChange();
}

void EditForm::diskTypeChange(int index)
{
    if (m_loading || index < 0 || !editDisk())
        return;
    m_data->diskTable()->setValue(QStringLiteral("DiskType"), m_diskTypeDBLookupComboBoxEh->itemData(index));
}

void EditForm::diskTypeNotInList()
{
    if (m_loading || !isVisible())
        return;
    const QString text = m_diskTypeDBLookupComboBoxEh->currentText();
    if (text.trimmed().isEmpty())
        return;
    const int found = m_diskTypeDBLookupComboBoxEh->findText(text, Qt::MatchFixedString);
    if (found >= 0) {
        // A known name typed in any letter case is that media type.
        if (m_diskTypeDBLookupComboBoxEh->currentIndex() != found
            || m_data->diskTable()->value(QStringLiteral("DiskType"))
                != m_diskTypeDBLookupComboBoxEh->itemData(found)) {
            m_loading = true;
            m_diskTypeDBLookupComboBoxEh->setCurrentIndex(found);
            m_loading = false;
            diskTypeChange(found);
        }
        return;
    }
    QString error;
    const QVariant key = m_model->addDiskType(text, &error);
    if (!key.isValid()) {
        MessageService::error(this, QStringLiteral("Не удалось добавить носитель."), error);
        return;
    }
    if (editDisk())
        m_data->diskTable()->setValue(QStringLiteral("DiskType"), key);
    fillDiskTypes();
}

void EditForm::titleEditChange(const QString& text)
{
    if (m_loading || !editDisk())
        return;
    m_data->diskTable()->setValue(QStringLiteral("Title"), text);
}

// --- contents ------------------------------------------------------------------------------------

void EditForm::conEditChange(const QString& text)
{
    // Until the disk has a content item, its title is what is being typed as the first one.
    if (!m_loading && !anyContentWithText())
        m_titleEdit->setText(text);
}

void EditForm::addConButtonClick()
{
    const QString text = m_conEdit->text();
    if (text.trimmed().isEmpty()) {
        m_conEdit->setFocus();
        return;
    }
    Dataset* con = m_data->conTable();
    QString error;
    // A current item without text (the blank one of an empty disk) is filled rather than joined by
    // a new one.
    const bool fillCurrent = (!con->isEmpty() || con->state() == Dataset::State::Insert) && !currentContentHasText();
    const bool ready
        = fillCurrent ? (con->state() != Dataset::State::Browse || con->edit(&error)) : con->append(&error);
    if (!ready) {
        MessageService::error(this, QStringLiteral("Не удалось добавить содержимое."), error);
        m_conEdit->setFocus();
        return;
    }
    const bool newRow = con->state() == Dataset::State::Insert;
    con->setValue(QStringLiteral("Content"), text);
    if (!con->post(&error)) {
        con->cancel();
        MessageService::error(this, QStringLiteral("Не удалось добавить содержимое."), error);
        m_conEdit->setFocus();
        return;
    }
    // A catalogue made elsewhere may hand out a key again; a picture left under it is not this item's.
    if (newRow)
        PictureFiles::removePicture(
            PictureFiles::contentPicturePath(m_model->dataFolder(), con->value(QStringLiteral("Key")).toLongLong()));
    m_loading = true;
    m_conEdit->clear();
    m_loading = false;
    refreshContentTabs();
    m_imageTabControl->setCurrentIndex(1);
    imageTabControlTabClick();
    m_richEditTabControl->setCurrentIndex(1);
    bindComment();
    m_delConButton->setEnabled(true);
    m_editConButton->setEnabled(true);
    m_titleEdit->setEnabled(true);
    enableMovieButtons(hasMovieCategory() && !con->isEmpty());
    m_conEdit->setFocus();
}

void EditForm::editConButtonClick()
{
    Dataset* con = m_data->conTable();
    if (con->isEmpty() || !currentContentHasText())
        return;
    // A pending comment is stored first: the dialog's Cancel discards only its own change.
    QString error;
    if (!con->checkBrowseMode(&error) || !con->edit(&error)) {
        MessageService::error(this, QStringLiteral("Не удалось сохранить содержимое."), error);
        return;
    }
    FieldEditDialog::run(m_model, FieldEditDialog::Kind::Content, this);
    refreshContentTabs();
    m_imageTabControl->setCurrentIndex(1);
    imageTabControlTabClick();
    m_richEditTabControl->setCurrentIndex(1);
    bindComment();
    m_delConButton->setEnabled(true);
}

void EditForm::delConButtonClick()
{
    deleteCurrentContent();
    refreshContentTabs();
    const bool remain = !m_data->conTable()->isEmpty();
    m_delConButton->setEnabled(remain);
    m_editConButton->setEnabled(remain);
    enableMovieButtons(hasMovieCategory() && remain);
}

bool EditForm::deleteCurrentContent()
{
    Dataset* con = m_data->conTable();
    if (con->isEmpty())
        return true;
    if (isVisible() && m_imageTabControl->currentIndex() == 1)
        showPicture(QString());
    QString error;
    if (!m_data->deleteCurrentContent(m_model->dataFolder(), &error)) {
        MessageService::error(messageParent(), QStringLiteral("Не удалось удалить содержимое."), error);
        return false;
    }
    return true;
}

void EditForm::refreshContentTabs()
{
    Dataset* con = m_data->conTable();
    const bool has = currentContentHasText();
    m_imageTabControl->setTabEnabled(1, has);
    m_richEditTabControl->setTabEnabled(1, has);
    m_conGrid->datasetModel()->setColumnTitle(
        0, has ? QStringLiteral("Содержимое (%1)").arg(con->rowCount()) : QStringLiteral("Содержимое"));
}

void EditForm::conTableScrolled()
{
    if (!isVisible() || m_closing || m_loading)
        return;
    if (m_imageTabControl->currentIndex() == 1 && !m_data->conTable()->isEmpty())
        imageTabControlTabClick();
    if (m_richEditTabControl->currentIndex() == 1)
        bindComment();
}

// --- drive scanner -------------------------------------------------------------------------------

void EditForm::fillDriveMenu()
{
    delete m_driveGroup;
    m_drivesPopupMenu->clear();
    m_driveGroup = new QActionGroup(m_drivesPopupMenu);
    m_driveGroup->setExclusive(true);
    m_drives = DriveScan::opticalDrives(m_driveSources);
    for (int i = 0; i < m_drives.size(); ++i) {
        // A mount point may hold "&", which a caption would take as an accelerator mark.
        QAction* item = m_drivesPopupMenu->addAction(
            QString(m_drives[i].caption()).replace(QLatin1Char('&'), QStringLiteral("&&")));
        item->setObjectName(QStringLiteral("D%1").arg(i + 1));
        item->setCheckable(true);
        item->setData(i);
        m_driveGroup->addAction(item);
    }
    if (m_drives.isEmpty()) {
        m_drivesPopupMenu->addAction(NoDrives)->setEnabled(false);
        m_scanDriveButton->setToolTip(QStringLiteral("Сканировать диск") + ScanHintTail);
    } else {
        const int checked = DriveScan::checkedIndex(loadDriveIndex(), int(m_drives.size()));
        m_driveGroup->actions().at(checked)->setChecked(true);
        m_scanDriveButton->setToolTip(QStringLiteral("Сканировать диск ") + m_drives[checked].root() + ScanHintTail);
    }
    // USB sticks and hard disks are media of the catalogue too; they are scanned by their folder.
    m_drivesPopupMenu->addSeparator();
    m_folderItem = m_drivesPopupMenu->addAction(QStringLiteral("Папка..."));
    m_folderItem->setObjectName(QStringLiteral("FolderItem"));
}

void EditForm::saveDriveIndex(int index)
{
    if (m_settings)
        m_settings->setDrive(index);
}

int EditForm::loadDriveIndex() const
{
    return m_settings ? m_settings->drive() : 0;
}

void EditForm::scanDriveButtonClick(QAction* item)
{
    Dataset* con = m_data->conTable();
    QString root;
    bool mounted = true;
    if (item && item == m_folderItem) {
        root = MessageService::instance()->getExistingDirectory(
            this, QStringLiteral("Выберите носитель или папку для сканирования"), QDir::rootPath());
        if (root.isEmpty())
            return;
    } else if (m_drives.isEmpty() || (item && !item->data().isValid())) {
        return;
    }
    const bool clearFirst = !con->isEmpty()
        && MessageService::question(this, QStringLiteral("Очистить содержимое перед сканированием?"),
                                    QMessageBox::Yes | QMessageBox::No, QMessageBox::No)
            == QMessageBox::Yes;
    if (root.isEmpty()) {
        QAction* drive = item ? item : m_driveGroup->checkedAction();
        const int index = drive ? drive->data().toInt() : 0;
        if (drive)
            drive->setChecked(true);
        // A disc put in after the menu was filled is mounted by now: the mounts table is read again.
        DriveScan::Drive picked = m_drives[index];
        for (const DriveScan::Drive& now : DriveScan::opticalDrives(m_driveSources)) {
            if (now.device == picked.device)
                picked.mountPoint = now.mountPoint;
        }
        root = picked.root();
        mounted = !picked.mountPoint.isEmpty();
        m_scanDriveButton->setToolTip(QStringLiteral("Сканировать диск ") + root + ScanHintTail);
        // Remembered before the drive is read, so a drive found not ready is still the one checked.
        saveDriveIndex(index);
    }
    if (!mounted) {
        if (clearFirst)
            clearContents();
        MessageService::information(this, QStringLiteral("Диск ") + root + QStringLiteral(" не готов"));
    } else {
        scanRoot(root, clearFirst);
    }

    // As after typing an item: the list, both tabs and the buttons follow the last item.
    refreshContentTabs();
    const bool hasText = currentContentHasText();
    if (hasText) {
        m_imageTabControl->setCurrentIndex(1);
        m_richEditTabControl->setCurrentIndex(1);
    }
    imageTabControlTabClick();
    bindComment();
    m_delConButton->setEnabled(hasText);
    m_editConButton->setEnabled(hasText);
    m_titleEdit->setEnabled(hasText);
    enableMovieButtons(hasMovieCategory() && hasText);
}

bool EditForm::scanRoot(const QString& root, bool clearFirst)
{
    const int size = Catalogue::columnSize(QStringLiteral("Содержимое"), QStringLiteral("Content"));
    const DriveScan::Listing listing = DriveScan::listRoot(root, size);
    switch (listing.status) {
    case DriveScan::ListStatus::NotReady:
        // The user asked for the old items to go before the drive was read.
        if (clearFirst)
            clearContents();
        MessageService::information(this, QStringLiteral("Диск ") + root + QStringLiteral(" не готов"));
        return false;
    case DriveScan::ListStatus::Lost:
        // Nothing was written yet: the disk keeps every item it had.
        MessageService::warning(this,
                                QStringLiteral("Диск ") + root
                                    + QStringLiteral(" был извлечён во время сканирования.\nСодержимое "
                                                     "диска осталось прежним."));
        return false;
    case DriveScan::ListStatus::Ok:
        break;
    }
    if (clearFirst && !clearContents())
        return false;
    // The picture and comment of every passing item are of no interest; the last one is shown after.
    const bool loading = m_loading;
    m_loading = true;
    QString error;
    const bool added = DriveScan::addContentItems(m_data, m_model->dataFolder(), listing.names, &error);
    m_loading = loading;
    if (!added)
        MessageService::error(this, QStringLiteral("Не удалось записать содержимое диска ") + root + QLatin1Char('.'),
                              error);
    return added;
}

bool EditForm::clearContents()
{
    if (isVisible() && m_imageTabControl->currentIndex() == 1)
        showPicture(QString());
    const bool loading = m_loading;
    m_loading = true;
    QString error;
    const bool cleared = DriveScan::clearContentItems(m_data, m_model->dataFolder(), &error);
    m_loading = loading;
    if (!cleared)
        MessageService::error(this, QStringLiteral("Не удалось удалить содержимое."), error);
    return cleared;
}

// --- comments ------------------------------------------------------------------------------------

void EditForm::richEditTabControlChange()
{
    if (m_loading)
        return;
    Dataset* disk = m_data->diskTable();
    Dataset* con = m_data->conTable();
    if (m_richEditTabControl->currentIndex() == 1) {
        // A disk that cannot be stored yet (a number taken) keeps its changes in the edit buffer; the
        // checks on closing name the fault.
        disk->post();
        m_comRichEdit->setToolTip(ContentComment);
    } else {
        if (!con->checkBrowseMode())
            con->cancel();
        m_comRichEdit->setToolTip(DiskComment);
    }
    editDisk();
    if (!con->isEmpty())
        con->edit();
    bindComment();
}

void EditForm::bindComment()
{
    Dataset* con = m_data->conTable();
    const bool content = m_richEditTabControl->currentIndex() == 1 && !con->isEmpty();
    m_commentDataset = content ? con : m_data->diskTable();
    const QString rtf
        = m_commentDataset->isEmpty() ? QString() : m_commentDataset->value(QStringLiteral("Comment")).toString();
    m_loadingComment = true;
    RtfReader reader;
    reader.read(rtf, m_comRichEdit->document());
    // Typing starts in the box's own font, whatever the last comment ended with.
    m_comRichEdit->setCurrentCharFormat(QTextCharFormat());
    m_loadingComment = false;
}

void EditForm::comRichEditChange()
{
    if (m_loadingComment || !m_commentDataset || m_commentDataset->isEmpty())
        return;
    if (m_commentDataset->state() == Dataset::State::Browse && !m_commentDataset->edit())
        return;
    QTextDocument* document = m_comRichEdit->document();
    // An emptied comment is no comment, as for a record that never had one.
    m_commentDataset->setValue(QStringLiteral("Comment"),
                               document->isEmpty() ? QVariant() : QVariant(RtfWriter::toRtfText(*document)));
}

// The record on the selected comment tab goes to the catalogue and back into edit state, as a change of
// tab does; a disk that cannot be stored yet keeps its changes in the edit buffer for the checks on closing.
bool EditForm::storeCommentRecord()
{
    Dataset* disk = m_data->diskTable();
    Dataset* con = m_data->conTable();
    bool stored = true;
    if (m_commentDataset == con && !con->isEmpty()) {
        stored = con->post();
        if (!con->isEmpty())
            con->edit();
    } else if (!disk->isEmpty()) {
        stored = disk->post();
    }
    editDisk();
    return stored;
}

void EditForm::additionBitBtnClick()
{
    if (!m_commentDataset)
        bindComment();
    RichEditForm form(m_model->dataFolder(), this, m_settings);
    const QTextDocument* comment = m_comRichEdit->document();
    form.setRtf(comment->isEmpty() ? QString() : RtfWriter::toRtfText(*comment));
    connect(&form, &RichEditForm::templatesChanged, this, &EditForm::fillTemplateMenu);
    form.exec();
    if (form.isModified()) {
        // Read into the comment box, the text reaches the record through comRichEditChange().
        RtfReader reader;
        reader.read(form.rtf(), m_comRichEdit->document());
        comRichEditChange();
    }
    storeCommentRecord();
}

void EditForm::fillTemplateMenu()
{
    m_templatesPopupMenu->clear();
    const QStringList names = CommentTemplates::names(m_model->dataFolder());
    for (const QString& name : names) {
        // The name travels as data: "&" in a caption would be taken as an accelerator mark.
        QAction* item = m_templatesPopupMenu->addAction(QString(name).replace(QLatin1Char('&'), QStringLiteral("&&")));
        item->setObjectName(QStringLiteral("N%1").arg(m_templatesPopupMenu->actions().size()));
        item->setData(name);
    }
    if (names.isEmpty())
        m_templatesPopupMenu->addAction(NoTemplates);
}

void EditForm::templateClick(QAction* item)
{
    const QString name = item->data().isValid() ? item->data().toString() : item->text().remove(QLatin1Char('&'));
    const QString folder = m_model->dataFolder();
    const QString shownPath = CommentTemplates::folder(folder) + name + QStringLiteral(".rtf");
    const QString failure = QStringLiteral("Не удалось загрузить файл ") + shownPath;
    if (!m_commentDataset)
        bindComment();
    if (name != NoTemplates) {
        const QString path = CommentTemplates::path(folder, name);
        QFile file(path);
        if (path.isEmpty() || !file.open(QIODevice::ReadOnly)) {
            MessageService::error(messageParent(), failure, file.errorString());
            return;
        }
        const QByteArray data = file.readAll();
        RtfReader reader;
        reader.read(data, m_comRichEdit->document());
        comRichEditChange();
    }
    if (!storeCommentRecord())
        MessageService::error(messageParent(), failure);
}

// --- pictures ------------------------------------------------------------------------------------

PictureCommands::Target EditForm::pictureTarget() const
{
    Dataset* disk = m_data->diskTable();
    const bool content = m_imageTabControl->currentIndex() == 1;
    return PictureCommands::targetOf(m_model->dataFolder(), content ? m_data->conTable() : disk, content,
                                     disk->isEmpty() ? QString() : disk->value(QStringLiteral("Number")).toString());
}

void EditForm::showPicture(const QString& path)
{
    const bool visible = !path.isEmpty();
    m_dvdEditImage->clear();
    if (visible) {
        QString error;
        const QImage image = PictureFiles::readPicture(path, m_dvdEditImage->size(), &error);
        if (image.isNull()) {
            // The file is there, so it stays deletable; only showing it failed.
            m_dvdEditImage->setText(QStringLiteral("Не удалось открыть изображение"));
            m_dvdEditImage->setToolTip(QDir::toNativeSeparators(path) + QLatin1Char('\n') + error);
        } else {
            m_dvdEditImage->setPixmap(QPixmap::fromImage(image));
        }
    }
    m_dvdEditImage->setVisible(visible);
    m_deleteImageButton->setEnabled(visible);
}

void EditForm::imageTabControlTabClick()
{
    if (m_loading)
        return;
    Dataset* con = m_data->conTable();
    Dataset* disk = m_data->diskTable();
    QString path;
    QString hint;
    if (m_imageTabControl->currentIndex() == 1) {
        const QVariant key = con->isEmpty() ? QVariant() : con->value(QStringLiteral("Key"));
        if (key.isValid())
            path = PictureFiles::contentPicturePath(m_model->dataFolder(), key.toLongLong());
        hint = ContentPicture;
    } else {
        const QVariant key = disk->isEmpty() ? QVariant() : disk->value(QStringLiteral("Key"));
        if (key.isValid())
            path = PictureFiles::diskPicturePath(m_model->dataFolder(), key.toLongLong());
        hint = DiskPicture;
    }
    m_dvdEditImage->setToolTip(hint);
    m_imagePanel->setToolTip(hint);
    showPicture(!path.isEmpty() && QFileInfo::exists(path) ? path : QString());
}

void EditForm::loadImageButtonClick()
{
    const PictureCommands::Target target = pictureTarget();
    switch (m_pictures->loadImage(this, target)) {
    case PictureCommands::LoadResult::Cancelled:
        break;
    case PictureCommands::LoadResult::Failed:
        showPicture(QString());
        break;
    case PictureCommands::LoadResult::Stored:
        showPicture(target.path);
        break;
    }
}

void EditForm::deleteImageButtonClick()
{
    if (m_pictures->deleteImage(this, pictureTarget()))
        showPicture(QString());
    else
        imageTabControlTabClick();
}

// --- movie ---------------------------------------------------------------------------------------

void EditForm::enableMovieButtons(bool on)
{
    // The poster button is offered only once a poster window runs it.
    const bool poster = on && m_posterDownload;
    m_movieWizardBitBtn->setEnabled(on);
    m_dlPosterBitBtn->setEnabled(poster);
    m_movieWizardBevel->setEnabled(on);
    m_dlPosterBevel->setEnabled(poster);
}

void EditForm::movieWizardBitBtnClick()
{
    Dataset* con = m_data->conTable();
    Dataset* movie = m_data->movieTable();
    if (!m_movieWizard || con->isEmpty())
        return;
    QString error;
    if (!con->checkBrowseMode(&error)) {
        MessageService::error(this, QStringLiteral("Не удалось сохранить содержимое."), error);
        return;
    }
    bool newRecord = false;
    if (!MovieRecord::beginEdit(movie, con->value(QStringLiteral("Key")), &newRecord, &error)) {
        MessageService::error(this, QStringLiteral("Не удалось открыть информацию о фильме."), error);
        return;
    }
    // The movie editor opens over this window: hiding a window that runs its own modal loop would end it.
    // A new record the editor cancelled is gone already; one left empty goes now.
    m_movieWizard(newRecord, [self = QPointer<EditForm>(this), movie](bool allEmpty) {
        QString failure;
        if (!MovieRecord::finishEdit(movie, allEmpty, &failure)) {
            movie->cancel();
            MessageService::error(self, QStringLiteral("Не удалось сохранить информацию о фильме."), failure);
        }
    });
}

void EditForm::dlPosterBitBtnClick()
{
    if (m_posterDownload)
        m_posterDownload();
}

// --- closing -------------------------------------------------------------------------------------

bool EditForm::validateDisk()
{
    Dataset* con = m_data->conTable();
    DiskEditSession::Draft draft;
    draft.number = m_numSpinEdit->value();
    draft.inStock = m_homeCheckBox->isChecked();
    draft.borrowerChosen = !m_peopleLookupCombobox->currentText().isEmpty();
    draft.hasContent = !con->isEmpty() && currentContentHasText();
    for (int i = 0; i < m_catChecks.size() && i < categoryCount(); ++i)
        draft.anyCategory = draft.anyCategory || m_catChecks[i]->isChecked();
    const QStringList faults = m_session.validate(draft);
    if (!faults.isEmpty()) {
        QString lines;
        for (const QString& fault : faults)
            lines += QStringLiteral("- ") + fault + QLatin1Char('\n');
        MessageService::warning(this, QStringLiteral("Обнаружены следующие ошибки: \n") + lines);
        return false;
    }
    if (m_titleEdit->text().isEmpty())
        m_titleEdit->setText(con->value(0, con->fieldIndex(QStringLiteral("Content"))).toString());
    return true;
}

void EditForm::okButtonClick()
{
    m_discardOnClose = false;
    diskTypeNotInList();
    addConButtonClick();
    done(QDialog::Accepted);
}

void EditForm::cancelButtonClick()
{
    m_discardOnClose = true;
    done(QDialog::Rejected);
}

EditForm::Snapshot EditForm::snapshot() const
{
    Snapshot shot;
    Dataset* disk = m_data->diskTable();
    if (!disk->isEmpty()) {
        for (int field = 0; field < disk->fieldCount(); ++field)
            shot.disk << disk->value(field);
    }
    Dataset* con = m_data->conTable();
    for (const char* name : { "Key", "Content", "Comment" }) {
        const int field = con->fieldIndex(QString::fromLatin1(name));
        for (int row = 0; row < con->rowCount(); ++row)
            shot.contents << (row == con->currentRow() ? con->value(field) : con->value(row, field));
    }
    for (const QCheckBox* box : m_catChecks)
        shot.categories << box->isChecked();
    return shot;
}

void EditForm::done(int result)
{
    if (m_closing)
        return;
    // Closing an existing disk without a change is always possible, even when its stored values would
    // not pass the checks (a catalogue written by another tool): nothing is stored then.
    m_closeUnchanged = !m_discardOnClose && result != QDialog::Accepted && snapshot() == m_openSnapshot;
    // FormCloseQuery: a kept disk must pass the checks; a discarded one closes without them.
    if (!m_discardOnClose && !m_closeUnchanged && !validateDisk()) {
        m_discardOnClose = m_discardAtOpen;
        return;
    }
    if (!formClose()) {
        m_discardOnClose = m_discardAtOpen;
        return;
    }
    QDialog::done(result);
}

bool EditForm::formClose()
{
    Dataset* con = m_data->conTable();
    const bool discard = m_discardOnClose;

    // Store what is pending; a kept disk that cannot be stored leaves the window open.
    QString error;
    if (m_closeUnchanged) {
        con->cancel();
        m_data->diskTable()->cancel();
    }
    bool stored = m_closeUnchanged || storeCategories(&error);
    if (con->state() == Dataset::State::Edit || con->state() == Dataset::State::Insert) {
        QString conError;
        if (!con->checkBrowseMode(&conError)) {
            stored = false;
            error = conError;
        }
    }
    if (!discard && !stored) {
        MessageService::error(this, QStringLiteral("Не удалось сохранить диск."), error);
        editDisk();
        return false;
    }
    m_closing = true;
    const DiskEditSession::Outcome outcome = m_session.finish(discard);
    if (!outcome.message.isEmpty())
        MessageService::error(this, outcome.message, outcome.error);
    m_model->setDiskEditorActive(false);
    // The lists show the disk as it is now, selected again.
    m_model->requeryLists({ outcome.diskKey });
    return true;
}

// --- keys and mouse ------------------------------------------------------------------------------

bool EditForm::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_conEdit && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            addConButtonClick();
            return true;
        }
    } else if (watched == m_titleEdit) {
        if (event->type() == QEvent::FocusIn) {
            // After the focus-in's own cursor placement.
            QTimer::singleShot(0, m_titleEdit, &QLineEdit::selectAll);
        } else if (event->type() == QEvent::MouseButtonRelease && !m_titleEdit->hasSelectedText()) {
            m_titleEdit->selectAll();
        }
    }
    return QDialog::eventFilter(watched, event);
}
