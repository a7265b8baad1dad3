#include "MovieWizardForm.h"

#include "BaseDataModule.h"
#include "CatalogueModel.h"
#include "CatalogueText.h"
#include "Dataset.h"
#include "GatewayClient.h"
#include "GatewayMessages.h"
#include "MessageService.h"
#include "MovieRecord.h"
#include "ProgressDlForm.h"

#include <QAction>
#include <QApplication>
#include <QCalendarWidget>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDoubleValidator>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QScrollArea>
#include <QScrollBar>
#include <QShowEvent>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWindow>

#include <utility>

namespace {

const QString OkMode = QStringLiteral("Ok");
const QString CancelMode = QStringLiteral("Cancel");
const QString MovieSite = QStringLiteral("КиноПоиск");

constexpr int ClientWidth = 794;
constexpr int ClientHeight = 495;
constexpr int AudioRowHeight = 36;
constexpr int AudioRows = 5;
constexpr int AudioScrollEnd = 200;

// The lowest date of a date box stands for "no date" and shows as an empty box.
const QDate NoDate(1800, 1, 1);

const QStringList Qualities { "BD",       "BD Remux", "BDRip", "DVD",         "DVD9 -> 2*DVD5", "DVD9 -> DVD5",
                              "DVDRip",   "HD",       "HDDVD", "HDDVD Remux", "HDDVDRip",       "HDTVRip",
                              "Screener", "TS",       "TVRip", "VHSRip" };
const QStringList Formats { "AVI", "BDMV", "DVD Video", "HDDVD", "MKV", "MP4", "TS" };
const QStringList VideoCodecs { "ASV", "DivX", "H.264", "MPEG 1", "MPEG 2 SVCD", "NTSC MPEG 2 DVD", "PAL MPEG 2 DVD",
                                "WMV", "XviD" };
const QStringList Resolutions { "720x576", "720x480", "1280x720", "1280x544", "1920x1080" };
const QStringList Languages { "Русский", "Английский", "Французский", "Украинский", "Немецкий", "Итальянский" };
const QStringList FirstTranslations { "Дубляж",       "Оригинал",     "Многоголосный войсовер",
                                      "Двухголосный", "Одноголосный", "Комментарии" };
const QStringList OtherTranslations { "Дубляж",       "Многоголосный войсовер",
                                      "Двухголосный", "Одноголосный",
                                      "Оригинал",     "Комментарии" };
const QStringList AudioCodecs { "AC3", "AC3 2.0", "AC3 5.1", "DTS", "MP2", "MP3", "OGG", "PCM", "WMA" };

QString decimalText(const QVariant& value)
{
    QString text = QString::number(value.toDouble(), 'f', 2);
    while (text.contains(QLatin1Char('.')) && (text.endsWith(QLatin1Char('0')) || text.endsWith(QLatin1Char('.'))))
        text.chop(1);
    return text;
}

} // namespace

MovieWizardForm::MovieWizardForm(CatalogueModel* model, GatewayClient* gateway, ProgressDlForm* progress,
                                 QWidget* mainWindow)
    : QDialog(nullptr,
              Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                  | Qt::WindowCloseButtonHint)
    , m_model(model)
    , m_mainWindow(mainWindow)
    , m_gateway(gateway)
    , m_progress(progress)
{
    setObjectName(QStringLiteral("MovieWizardForm"));
    setWindowTitle(QStringLiteral("Информация о фильме"));
    buildControls();
    // The boxes need a little more height in the system's font than the design's; never less.
    setFixedSize(ClientWidth, qMax(ClientHeight, sizeHint().height()));
    connect(m_progress, &ProgressDlForm::cancelled, this, [this] {
        if (m_call)
            m_call->abort();
    });
    connect(qApp, &QApplication::focusChanged, this, &MovieWizardForm::focusChanged);
}

MovieWizardForm::~MovieWizardForm()
{
    disconnect(qApp, &QApplication::focusChanged, this, &MovieWizardForm::focusChanged);
}

// --- building ----------------------------------------------------------------------------------------

QLabel* MovieWizardForm::caption(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    // A click on a label closes the genre list, as a click on the window does.
    label->installEventFilter(this);
    return label;
}

void MovieWizardForm::bind(QWidget* widget, const QString& field, Kind kind)
{
    m_bindings.append({ widget, field, kind });
}

QLineEdit* MovieWizardForm::lineEdit(const QString& name, const QString& field, Kind kind, QWidget* parent)
{
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(name);
    bind(edit, field, kind);
    switch (kind) {
    case Kind::Integer:
        edit->setValidator(new QIntValidator(0, 999999999, edit));
        edit->setAlignment(Qt::AlignRight);
        break;
    case Kind::Year:
        edit->setValidator(new QIntValidator(0, 2100, edit));
        edit->setMaxLength(4);
        edit->setAlignment(Qt::AlignRight);
        break;
    case Kind::Decimal: {
        // Both separators are taken; the record holds the number.
        auto* validator
            = new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d{0,6}([.,]\\d{0,4})?")), edit);
        edit->setValidator(validator);
        edit->setAlignment(Qt::AlignRight);
        break;
    }
    default:
        edit->setMaxLength(255);
        break;
    }
    connect(edit, &QLineEdit::textChanged, this, [this, edit, field, kind](const QString& text) {
        if (kind == Kind::Text)
            store(field, text.isEmpty() ? QVariant() : QVariant(text));
        else
            commitNumber(edit, field, kind);
    });
    if (kind == Kind::Year) {
        connect(edit, &QLineEdit::editingFinished, this, [edit] {
            // Years outside 1900 to 2100 are taken to the nearest end of the range.
            const int year = edit->text().toInt();
            if (!edit->text().isEmpty() && year != 0 && (year < 1900 || year > 2100))
                edit->setText(QString::number(qBound(1900, year, 2100)));
        });
    }
    return edit;
}

QComboBox* MovieWizardForm::comboBox(const QString& name, const QString& field, const QStringList& choices,
                                     QWidget* parent)
{
    auto* box = new QComboBox(parent);
    box->setObjectName(name);
    box->setEditable(true);
    box->setInsertPolicy(QComboBox::NoInsert);
    box->addItems(choices);
    box->setMaxVisibleItems(16);
    bind(box, field, Kind::Combo);
    connect(box, &QComboBox::editTextChanged, this,
            [this, field](const QString& text) { store(field, text.isEmpty() ? QVariant() : QVariant(text)); });
    return box;
}

QDateEdit* MovieWizardForm::dateEdit(const QString& name, const QString& field, QWidget* parent)
{
    auto* edit = new QDateEdit(parent);
    edit->setObjectName(name);
    edit->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
    edit->setCalendarPopup(true);
    edit->setLocale(QLocale(QLocale::Russian, QLocale::Russia));
    edit->setMinimumDate(NoDate);
    edit->setSpecialValueText(QStringLiteral(" "));
    edit->setDate(NoDate);
    bind(edit, field, Kind::Date);
    connect(edit, &QDateEdit::dateChanged, this,
            [this, field](const QDate& date) { store(field, date == NoDate ? QVariant() : QVariant(date)); });
    // The calendar's own button empties the box.
    auto* clear = new QPushButton(QStringLiteral("Очистить"), edit->calendarWidget());
    clear->setObjectName(name + QStringLiteral("ClearButton"));
    clear->setAutoDefault(false);
    if (auto* layout = edit->calendarWidget()->layout())
        layout->addWidget(clear);
    connect(clear, &QPushButton::clicked, edit, [edit] {
        edit->setDate(NoDate);
        edit->calendarWidget()->window()->hide();
    });
    return edit;
}

void MovieWizardForm::buildControls()
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 4, 6, 6);
    layout->setSpacing(3);
    layout->addWidget(buildAboutGroup());
    layout->addWidget(buildTechGroup());
    layout->addWidget(buildAudioGroup());

    auto* buttons = new QHBoxLayout;
    m_clearButton = new QToolButton(this);
    m_clearButton->setObjectName(QStringLiteral("ClearToolButton"));
    m_clearButton->setIcon(QIcon(QStringLiteral(":/icons/clear-form.svg")));
    m_clearButton->setIconSize(QSize(20, 20));
    m_clearButton->setToolTip(QStringLiteral("Очистить форму"));
    m_clearButton->setStatusTip(m_clearButton->toolTip());
    m_clearButton->setAutoRaise(true);
    connect(m_clearButton, &QToolButton::clicked, this, &MovieWizardForm::clearMovieForm);
    buttons->addWidget(m_clearButton);
    buttons->addStretch(1);
    m_okButton = new QPushButton(QStringLiteral("OK"), this);
    m_okButton->setObjectName(QStringLiteral("OkButton"));
    m_okButton->setDefault(true);
    m_cancelButton = new QPushButton(QStringLiteral("Отмена"), this);
    m_cancelButton->setObjectName(QStringLiteral("CancelButton"));
    m_cancelButton->setAutoDefault(false);
    connect(m_okButton, &QPushButton::clicked, this, &MovieWizardForm::okButtonClick);
    connect(m_cancelButton, &QPushButton::clicked, this, &MovieWizardForm::cancelButtonClick);
    buttons->addWidget(m_okButton);
    buttons->addWidget(m_cancelButton);
    layout->addLayout(buttons);

    // The genre list floats over the boxes under the genre box until it is asked for.
    m_genreList = new QListWidget(this);
    m_genreList->setObjectName(QStringLiteral("GenreCheckList"));
    for (const QString& genre : MovieRecord::genres()) {
        auto* item = new QListWidgetItem(genre, m_genreList);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
    }
    m_genreList->resize(310, 154);
    m_genreList->hide();
    m_genreEdit->installEventFilter(this);
}

QWidget* MovieWizardForm::buildAboutGroup()
{
    auto* group = new QGroupBox(QStringLiteral("О фильме"), this);
    group->setObjectName(QStringLiteral("AboutGroupBox"));
    group->installEventFilter(this);
    auto* grid = new QGridLayout(group);
    grid->setContentsMargins(6, 2, 6, 4);
    grid->setHorizontalSpacing(5);
    grid->setVerticalSpacing(3);

    QFont bold = font();
    bold.setBold(true);
    m_title = lineEdit(QStringLiteral("TitleDBEdit"), QStringLiteral("Title"), Kind::Text, group);
    m_title->setFont(bold);
    connect(m_title, &QLineEdit::textChanged, this, &MovieWizardForm::titleDBEditChange);
    QLineEdit* orig = lineEdit(QStringLiteral("OrigTitleDBEdit"), QStringLiteral("OrigTitle"), Kind::Text, group);
    orig->setFont(bold);
    grid->addWidget(caption(QStringLiteral("Название:"), group), 0, 0);
    grid->addWidget(m_title, 0, 1, 1, 3);
    grid->addWidget(caption(QStringLiteral("/ Оригинальное:"), group), 0, 4);
    grid->addWidget(orig, 0, 5, 1, 3);

    grid->addWidget(caption(QStringLiteral("Слоган:"), group), 1, 0);
    grid->addWidget(lineEdit(QStringLiteral("TaglineDBEdit"), QStringLiteral("Tagline"), Kind::Text, group), 1, 1, 1,
                    7);

    m_genreEdit = lineEdit(QStringLiteral("GenreDBButtonEdit"), QStringLiteral("Genre"), Kind::Text, group);
    m_genreDropDown = m_genreEdit->addAction(style()->standardIcon(QStyle::SP_ArrowDown), QLineEdit::TrailingPosition);
    m_genreDropDown->setObjectName(QStringLiteral("GenreDropDownButton"));
    m_genreDropDown->setToolTip(QStringLiteral("Выбрать жанры из списка"));
    connect(m_genreDropDown, &QAction::triggered, this, &MovieWizardForm::genreButtonEditButtonClick);
    grid->addWidget(caption(QStringLiteral("Жанр:"), group), 2, 0);
    grid->addWidget(m_genreEdit, 2, 1, 1, 3);
    m_year = lineEdit(QStringLiteral("YearDBNumericEdit"), QStringLiteral("Year"), Kind::Year, group);
    m_year->setFixedWidth(52);
    auto* yearCountry = new QHBoxLayout;
    yearCountry->addWidget(m_year);
    yearCountry->addWidget(caption(QStringLiteral("Страна:"), group));
    yearCountry->addWidget(lineEdit(QStringLiteral("CountryDBEdit"), QStringLiteral("Country"), Kind::Text, group), 1);
    grid->addWidget(caption(QStringLiteral("Год:"), group), 2, 4);
    grid->addLayout(yearCountry, 2, 5, 1, 3);

    auto* premieres = new QHBoxLayout;
    for (QDateEdit* date :
         { dateEdit(QStringLiteral("WorldDateDBDateTimeEdit"), QStringLiteral("WorldPremiere"), group),
           dateEdit(QStringLiteral("RusDateDBDateTimeEdit"), QStringLiteral("RusPremiere"), group) }) {
        date->setFixedWidth(104);
        premieres->addWidget(date);
        if (premieres->count() == 1)
            premieres->addWidget(caption(QStringLiteral(" /  Россия:"), group));
    }
    premieres->addStretch(1);
    grid->addWidget(caption(QStringLiteral("Премьера - Мир:"), group), 3, 0);
    grid->addLayout(premieres, 3, 1, 1, 3);
    auto* durationLine = new QHBoxLayout;
    QLineEdit* duration
        = lineEdit(QStringLiteral("DurationDBNumericEdit"), QStringLiteral("Duration"), Kind::Integer, group);
    duration->setFixedWidth(52);
    durationLine->addWidget(duration);
    durationLine->addWidget(caption(QStringLiteral("мин"), group));
    durationLine->addStretch(1);
    grid->addWidget(caption(QStringLiteral("Время:"), group), 3, 4);
    grid->addLayout(durationLine, 3, 5, 1, 3);

    grid->addWidget(caption(QStringLiteral("Режиссёр:"), group), 4, 0);
    grid->addWidget(lineEdit(QStringLiteral("DirectorDBEdit"), QStringLiteral("Director"), Kind::Text, group), 4, 1, 1,
                    3);
    grid->addWidget(caption(QStringLiteral("Продюсер:"), group), 4, 4);
    grid->addWidget(lineEdit(QStringLiteral("ProduserDBEdit"), QStringLiteral("Producer"), Kind::Text, group), 4, 5, 1,
                    3);
    grid->addWidget(caption(QStringLiteral("Сценарий:"), group), 5, 0);
    grid->addWidget(lineEdit(QStringLiteral("WriterDBEdit"), QStringLiteral("Writer"), Kind::Text, group), 5, 1, 1, 3);
    grid->addWidget(caption(QStringLiteral("Композитор:"), group), 5, 4);
    grid->addWidget(lineEdit(QStringLiteral("MusicDBEdit"), QStringLiteral("Music"), Kind::Text, group), 5, 5, 1, 3);

    auto* ratings = new QHBoxLayout;
    ratings->addWidget(caption(QStringLiteral("Возрастной рейтинг MPAA:"), group));
    m_mpaa = lineEdit(QStringLiteral("MPAADBEdit"), QStringLiteral("MPAA"), Kind::Text, group);
    m_mpaa->setMaxLength(10);
    m_mpaa->setFixedWidth(60);
    connect(m_mpaa, &QLineEdit::textChanged, this, &MovieWizardForm::refreshMpaaHint);
    ratings->addWidget(m_mpaa);
    ratings->addSpacing(16);
    ratings->addWidget(caption(MovieSite + QLatin1Char(':'), group));
    QLineEdit* kp = lineEdit(QStringLiteral("KPDBEdit"), QStringLiteral("RatingKinoPoisk"), Kind::Decimal, group);
    kp->setFixedWidth(48);
    ratings->addWidget(kp);
    ratings->addSpacing(16);
    ratings->addWidget(caption(QStringLiteral("IMDb:"), group));
    QLineEdit* imdb = lineEdit(QStringLiteral("IMDBDBEdit"), QStringLiteral("RatingIMDB"), Kind::Decimal, group);
    imdb->setFixedWidth(48);
    ratings->addWidget(imdb);
    ratings->addStretch(1);
    grid->addLayout(ratings, 6, 0, 1, 8);

    auto* starring = new QPlainTextEdit(group);
    starring->setObjectName(QStringLiteral("StarringDBMemo"));
    starring->setFixedHeight(40);
    bind(starring, QStringLiteral("Starring"), Kind::Memo);
    connect(starring, &QPlainTextEdit::textChanged, this,
            [this, starring] { store(QStringLiteral("Starring"), starring->toPlainText()); });
    auto* description = new QPlainTextEdit(group);
    description->setObjectName(QStringLiteral("DescriptionDBMemo"));
    description->setFixedHeight(65);
    bind(description, QStringLiteral("Description"), Kind::Memo);
    connect(description, &QPlainTextEdit::textChanged, this,
            [this, description] { store(QStringLiteral("Description"), description->toPlainText()); });
    grid->addWidget(caption(QStringLiteral("В ролях:"), group), 7, 0, Qt::AlignTop);
    grid->addWidget(starring, 7, 1, 1, 7);
    grid->addWidget(caption(QStringLiteral("Описание:"), group), 8, 0, Qt::AlignTop);
    auto* descriptionLine = new QHBoxLayout;
    descriptionLine->addWidget(description, 1);
    m_loadInfo = new QToolButton(group);
    m_loadInfo->setObjectName(QStringLiteral("LoadInfoMenuButton"));
    m_loadInfo->setFixedSize(65, 65);
    m_loadInfo->setIcon(QIcon(QStringLiteral(":/icons/movie-search.svg")));
    m_loadInfo->setIconSize(QSize(48, 48));
    m_loadInfo->setToolTip(QStringLiteral("Загрузить информацию о фильме из Интернета.\nИспользуется сайт ") + MovieSite
                           + QStringLiteral(".\nЕсли результаты поиска вас не устроили — нажмите на эту кнопку ещё "
                                            "раз для выбора другого результата."));
    m_loadInfo->setPopupMode(QToolButton::DelayedPopup);
    connect(m_loadInfo, &QToolButton::clicked, this, [this] {
        if (!isResultsMenuAttached())
            loadInfoBitBtnClick();
    });
    m_resultsMenu = new QMenu(this);
    m_resultsMenu->setObjectName(QStringLiteral("SearchResultsPopupMenu"));
    connect(m_resultsMenu, &QMenu::triggered, this, &MovieWizardForm::resultsMenuItemClick);
    descriptionLine->addWidget(m_loadInfo, 0, Qt::AlignTop);
    grid->addLayout(descriptionLine, 8, 1, 1, 7);
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(5, 1);
    return group;
}

QWidget* MovieWizardForm::buildTechGroup()
{
    auto* group = new QGroupBox(QStringLiteral("Технические характеристики"), this);
    group->setObjectName(QStringLiteral("TechGroupBox"));
    group->installEventFilter(this);
    auto* grid = new QGridLayout(group);
    grid->setContentsMargins(6, 2, 6, 4);
    grid->setHorizontalSpacing(5);
    grid->setVerticalSpacing(3);
    grid->addWidget(caption(QStringLiteral("Качество:"), group), 0, 0);
    grid->addWidget(comboBox(QStringLiteral("QualityDBComboBox"), QStringLiteral("Quality"), Qualities, group), 0, 1);
    grid->addWidget(caption(QStringLiteral("Формат:"), group), 0, 2);
    grid->addWidget(comboBox(QStringLiteral("FormatDBComboBox"), QStringLiteral("Format"), Formats, group), 0, 3);
    grid->addWidget(caption(QStringLiteral("Кодек:"), group), 0, 4);
    grid->addWidget(comboBox(QStringLiteral("VideoDBComboBox"), QStringLiteral("VideoCodec"), VideoCodecs, group), 0,
                    5);
    grid->addWidget(caption(QStringLiteral("Разрешение:"), group), 0, 6);
    grid->addWidget(comboBox(QStringLiteral("ResDBComboBox"), QStringLiteral("Resolution"), Resolutions, group), 0, 7);

    grid->addWidget(caption(QStringLiteral("Субтитры:"), group), 1, 0);
    grid->addWidget(lineEdit(QStringLiteral("SubDBEdit"), QStringLiteral("Subtitles"), Kind::Text, group), 1, 1, 1, 3);
    grid->addWidget(caption(QStringLiteral("Битрейт:"), group), 1, 4);
    auto* bitrate = new QHBoxLayout;
    QLineEdit* kbps = lineEdit(QStringLiteral("KbpsDBEdit"), QStringLiteral("VideoBitrate"), Kind::Integer, group);
    kbps->setFixedWidth(52);
    bitrate->addWidget(kbps);
    bitrate->addWidget(caption(QStringLiteral("Кбит/с"), group));
    bitrate->addStretch(1);
    grid->addLayout(bitrate, 1, 5);
    grid->addWidget(caption(QStringLiteral("Сигнатура диска:"), group), 1, 6);
    QLineEdit* sign = lineEdit(QStringLiteral("SignDBEdit"), QStringLiteral("Signature"), Kind::Text, group);
    sign->setMaxLength(50);
    grid->addWidget(sign, 1, 7);

    auto* bonus = new QHBoxLayout;
    m_bonusCheck = new QCheckBox(group);
    m_bonusCheck->setObjectName(QStringLiteral("BonusDBCheckBox"));
    bind(m_bonusCheck, QStringLiteral("BonusExist"), Kind::Check);
    connect(m_bonusCheck, &QCheckBox::toggled, this,
            [this](bool checked) { store(QStringLiteral("BonusExist"), checked); });
    m_bonusEdit = lineEdit(QStringLiteral("BonusDBEdit"), QStringLiteral("Bonus"), Kind::Text, group);
    m_bonusEdit->installEventFilter(this);
    bonus->addWidget(m_bonusCheck);
    bonus->addWidget(m_bonusEdit, 1);
    grid->addWidget(caption(QStringLiteral("Бонусы:"), group), 2, 0);
    grid->addLayout(bonus, 2, 1, 1, 7);
    for (int column : { 1, 3, 5, 7 })
        grid->setColumnStretch(column, 1);
    return group;
}

QWidget* MovieWizardForm::buildAudioGroup()
{
    m_audioGroup = new QGroupBox(this);
    m_audioGroup->setObjectName(QStringLiteral("AudioGroupBox"));
    m_audioGroup->installEventFilter(this);
    auto* groupLayout = new QVBoxLayout(m_audioGroup);
    groupLayout->setContentsMargins(6, 2, 6, 4);
    m_audioScroll = new QScrollArea(m_audioGroup);
    m_audioScroll->setObjectName(QStringLiteral("AudioScrollBox"));
    m_audioScroll->setFixedSize(744 + 24, 40);
    m_audioScroll->setFrameShape(QFrame::NoFrame);
    m_audioScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_audioScroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_audioScroll->verticalScrollBar()->setSingleStep(AudioRowHeight);
    m_audioPanel = new QWidget;
    m_audioPanel->setObjectName(QStringLiteral("AudioPanel"));
    m_audioPanel->installEventFilter(this);
    m_audioPanel->setFixedSize(744, AudioRowHeight);
    for (int n = 1; n <= AudioRows; ++n) {
        auto* row = new QWidget(m_audioPanel);
        row->setObjectName(QStringLiteral("AudioRow%1").arg(n));
        row->setGeometry(0, AudioRowHeight * (n - 1), 744, AudioRowHeight - 4);
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(0, 2, 0, 0);
        line->setSpacing(4);
        if (n >= 2) {
            auto* del = new QToolButton(row);
            del->setObjectName(QStringLiteral("DelBitBtn%1").arg(n));
            del->setText(QStringLiteral("-"));
            del->setToolTip(QStringLiteral("Удалить дорожку"));
            del->setFixedSize(22, 22);
            del->setProperty("Tag", n);
            connect(del, &QToolButton::clicked, this, [this, n] { deleteAudioStream(n); });
            m_delButtons[n] = del;
            line->addWidget(del);
        } else {
            line->addSpacing(22);
        }
        line->addWidget(caption(QStringLiteral("%1. Язык:").arg(n), row));
        QComboBox* language = comboBox(QStringLiteral("Audio%1LanguageDBComboBox").arg(n),
                                       QStringLiteral("Audio%1Language").arg(n), Languages, row);
        language->setFixedWidth(105);
        line->addWidget(language);
        line->addWidget(caption(QStringLiteral("Перевод:"), row));
        QComboBox* translation = comboBox(QStringLiteral("Audio%1TranslationDBComboBox").arg(n),
                                          QStringLiteral("Audio%1Translation").arg(n),
                                          n == 1 ? FirstTranslations : OtherTranslations, row);
        translation->setFixedWidth(165);
        line->addWidget(translation);
        line->addWidget(caption(QStringLiteral("Кодек:"), row));
        QComboBox* codec = comboBox(QStringLiteral("Audio%1CodecDBComboBox").arg(n),
                                    QStringLiteral("Audio%1Codec").arg(n), AudioCodecs, row);
        codec->setFixedWidth(78);
        line->addWidget(codec);
        line->addWidget(caption(QStringLiteral("Битрейт:"), row));
        QLineEdit* rate = lineEdit(QStringLiteral("Audio%1BitrateDBEdit").arg(n),
                                   QStringLiteral("Audio%1Bitrate").arg(n), Kind::Integer, row);
        rate->setFixedWidth(46);
        line->addWidget(rate);
        line->addWidget(caption(QStringLiteral("Кбит/с"), row));
        line->addStretch(1);
        if (n <= 4) {
            auto* add = new QToolButton(row);
            add->setObjectName(QStringLiteral("AddBitBtn%1").arg(n));
            add->setText(QStringLiteral("+"));
            add->setToolTip(QStringLiteral("Добавить дорожку"));
            add->setFixedSize(22, 22);
            add->setProperty("Tag", n);
            connect(add, &QToolButton::clicked, this, [this, n] { addAudioStream(n); });
            m_addButtons[n] = add;
            line->addWidget(add);
        } else {
            line->addSpacing(22);
        }
        // The invisible marker under the row: the panel's height for n rows is its top.
        auto* border = new QWidget(m_audioPanel);
        border->setObjectName(QStringLiteral("AudioBorder%1").arg(n));
        border->setGeometry(0, AudioRowHeight * n, 1, 0);
        border->hide();
        m_audioBorders[n] = border;
    }
    m_audioScroll->setWidget(m_audioPanel);
    groupLayout->addWidget(m_audioScroll);
    showAudioStreams(1);
    return m_audioGroup;
}

// --- the record ----------------------------------------------------------------------------------------

Dataset* MovieWizardForm::movie() const
{
    return m_model->data()->movieTable();
}

bool MovieWizardForm::isEditing() const
{
    const Dataset::State state = movie()->state();
    return state == Dataset::State::Edit || state == Dataset::State::Insert;
}

void MovieWizardForm::store(const QString& field, const QVariant& value)
{
    if (m_loading || !isEditing())
        return;
    movie()->setValue(field, value);
}

void MovieWizardForm::commitNumber(QLineEdit* edit, const QString& field, Kind kind)
{
    QString text = edit->text().trimmed();
    if (text.isEmpty()) {
        store(field, QVariant());
        return;
    }
    if (kind == Kind::Year) {
        store(field, text);
    } else if (kind == Kind::Decimal) {
        text.replace(QLatin1Char(','), QLatin1Char('.'));
        bool ok = false;
        const double number = text.toDouble(&ok);
        if (ok)
            store(field, number);
    } else {
        store(field, text.toLongLong());
    }
}

void MovieWizardForm::loadFromRecord()
{
    m_loading = true;
    Dataset* record = movie();
    for (const Binding& b : std::as_const(m_bindings)) {
        const QVariant value = record->value(b.field);
        switch (b.kind) {
        case Kind::Text:
            static_cast<QLineEdit*>(b.widget)->setText(value.toString());
            break;
        case Kind::Year: {
            // A year of 0 is no year: the box stays empty.
            const QString text = value.toString();
            static_cast<QLineEdit*>(b.widget)->setText(text == QLatin1String("0") ? QString() : text);
            break;
        }
        case Kind::Integer:
            static_cast<QLineEdit*>(b.widget)->setText(value.isValid() ? QString::number(value.toLongLong())
                                                                       : QString());
            break;
        case Kind::Decimal:
            static_cast<QLineEdit*>(b.widget)->setText(value.isValid() ? decimalText(value) : QString());
            break;
        case Kind::Memo: {
            auto* memo = static_cast<QPlainTextEdit*>(b.widget);
            if (memo->toPlainText() != value.toString())
                memo->setPlainText(value.toString());
            break;
        }
        case Kind::Combo:
            static_cast<QComboBox*>(b.widget)->setEditText(value.toString());
            break;
        case Kind::Date:
            static_cast<QDateEdit*>(b.widget)->setDate(value.isValid() ? value.toDate() : NoDate);
            break;
        case Kind::Check:
            static_cast<QCheckBox*>(b.widget)->setChecked(value.toBool());
            break;
        }
    }
    m_loading = false;
}

// --- showing and closing -----------------------------------------------------------------------------

void MovieWizardForm::setCancelEnabled(bool enabled)
{
    m_cancelButton->setEnabled(enabled);
}

void MovieWizardForm::editRecord(bool cancelable, std::function<void(bool formEmpty)> closed)
{
    if (isVisible())
        return;
    setCancelEnabled(cancelable);
    setCloseMode(cancelable ? CancelMode : OkMode);
    m_closed = std::move(closed);
    setWindowModality(Qt::ApplicationModal);
    if (m_mainWindow && m_mainWindow->isVisible()) {
        QRect frame(QPoint(0, 0), frameSize());
        frame.moveCenter(m_mainWindow->frameGeometry().center());
        move(frame.topLeft());
        // Window managers keep it above the main window.
        winId();
        if (windowHandle() && m_mainWindow->windowHandle())
            windowHandle()->setTransientParent(m_mainWindow->windowHandle());
    }
    show();
    activateWindow();
}

void MovieWizardForm::showEvent(QShowEvent* event)
{
    if (!event->spontaneous())
        formShow();
    QDialog::showEvent(event);
}

void MovieWizardForm::formShow()
{
    m_busy = false;
    Dataset* record = movie();
    Dataset* content = m_model->data()->conTable();
    if (isEditing()) {
        if (!content->isEmpty() && record->value(QStringLiteral("Title")).toString().isEmpty())
            record->setValue(QStringLiteral("Title"), content->value(QStringLiteral("Content")));
        if (!record->value(QStringLiteral("BonusExist")).isValid())
            record->setValue(QStringLiteral("BonusExist"), false);
        if (record->value(QStringLiteral("AudioStreams")).toInt() == 0)
            record->setValue(QStringLiteral("AudioStreams"), 1);
    }
    closeGenreList();
    showAudioStreams(qBound(1, record->value(QStringLiteral("AudioStreams")).toInt(), AudioRows));
    loadFromRecord();
    tickGenresFromText();
    refreshMpaaHint();
    m_title->setFocus();
}

void MovieWizardForm::okButtonClick()
{
    m_closeMode = OkMode;
    if (!m_bonusCheck->isChecked())
        m_bonusEdit->clear();
    if (m_bonusEdit->text().isEmpty())
        store(QStringLiteral("BonusExist"), false);
    accept();
}

void MovieWizardForm::cancelButtonClick()
{
    m_closeMode = CancelMode;
    reject();
}

void MovieWizardForm::done(int result)
{
    // FormClose, every way of closing: a running call ends, and "Cancel" takes the record away.
    if (m_call)
        m_call->abort();
    m_progress->finish();
    m_genreList->hide();
    if (m_closeMode == CancelMode && isEditing()) {
        QString error;
        if (!movie()->remove(&error))
            MessageService::error(this, QStringLiteral("Не удалось удалить информацию о фильме."), error);
    }
    QDialog::done(result);
    if (auto closed = std::exchange(m_closed, nullptr))
        closed(isMovieFormEmpty());
}

bool MovieWizardForm::isMovieFormEmpty() const
{
    return MovieRecord::isFormEmpty(movie());
}

void MovieWizardForm::clearMovieForm()
{
    Dataset* record = movie();
    for (int i = 0; i < m_genreList->count(); ++i)
        m_genreList->item(i)->setCheckState(Qt::Unchecked);
    QString error;
    bool ok = true;
    if (record->state() == Dataset::State::Insert)
        record->cancel();
    else if (record->state() == Dataset::State::Edit || !record->isEmpty())
        ok = record->remove(&error);
    if (ok)
        ok = record->append(&error);
    if (!ok) {
        MessageService::error(this, QStringLiteral("Не удалось очистить информацию о фильме."), error);
        return;
    }
    record->setValue(QStringLiteral("BonusExist"), false);
    record->setValue(QStringLiteral("AudioStreams"), 1);
    showAudioStreams(1);
    loadFromRecord();
    refreshMpaaHint();
    m_model->notifyMovieChanged();
}

void MovieWizardForm::refreshMpaaHint()
{
    m_mpaa->setToolTip(CatalogueText::mpaaHint(m_mpaa->text()));
}

// --- search --------------------------------------------------------------------------------------------

void MovieWizardForm::track(GatewayCall* call)
{
    m_call = call;
}

void MovieWizardForm::message(const std::function<void()>& show)
{
    // The stay-on-top progress window would cover the message.
    m_progress->finish();
    show();
}

void MovieWizardForm::loadInfoBitBtnClick()
{
    if (m_title->text().trimmed().isEmpty()) {
        MessageService::information(this, QStringLiteral("Введите заголовок фильма для поиска!"));
        return;
    }
    m_busy = true;
    m_progress->start(true, false);
    GatewayCall* call = m_gateway->search(m_title->text(), this);
    track(call);
    connect(call, &GatewayCall::finished, this, [this, call](const Internet::GatewayReply& reply) {
        call->deleteLater();
        searchFinished(reply);
    });
}

void MovieWizardForm::searchFinished(const Internet::GatewayReply& reply)
{
    using Status = Internet::GatewayReply::Status;
    if (reply.status != Status::Success) {
        message([&] { GatewayMessages::showFailure(this, reply); });
        endSearch();
        return;
    }
    if (reply.list.isEmpty()) {
        message([this] { MessageService::information(this, QStringLiteral("По вашему запросу ничего не найдено!")); });
        endSearch();
        return;
    }
    qint64 id = 0;
    if (!MovieRecord::resultId(reply.list.first().toObject(), &id)) {
        message([this] { GatewayMessages::showConnectionFailed(this, QStringLiteral("результат поиска без id")); });
        endSearch();
        return;
    }
    const QJsonArray list = reply.list;
    fetchMovie(id, [this, list](bool finished) {
        if (finished) {
            refreshMpaaHint();
            if (list.size() > 1) {
                if (fillResultsMenu(list))
                    attachResultsMenu(true);
                else
                    message([this] {
                        GatewayMessages::showConnectionFailed(this, QStringLiteral("результат поиска без id"));
                    });
            }
        }
        endSearch();
    });
}

void MovieWizardForm::endSearch()
{
    m_busy = false;
    m_progress->finish();
}

void MovieWizardForm::fetchMovie(qint64 id, std::function<void(bool finished)> done)
{
    GatewayCall* call = m_gateway->getMovie(id, this);
    track(call);
    connect(call, &GatewayCall::finished, this, [this, call, done](const Internet::GatewayReply& reply) {
        call->deleteLater();
        using Status = Internet::GatewayReply::Status;
        if (reply.status == Status::Success)
            fillMovieFromReply(reply.movie);
        else
            message([&] { GatewayMessages::showFailure(this, reply); });
        done(reply.status != Status::Cancelled);
    });
}

void MovieWizardForm::fillMovieFromReply(const QJsonObject& reply)
{
    const MovieRecord::FillResult result = MovieRecord::fillFromReply(movie(), reply);
    loadFromRecord();
    tickGenresFromText();
    if (!result.ok)
        message([this, &result] {
            MessageService::error(
                this, QStringLiteral("Ошибка заполнения базы!"),
                MessageService::reasonLine(QStringLiteral("не удалось записать поле ") + result.member));
        });
}

bool MovieWizardForm::fillResultsMenu(const QJsonArray& list)
{
    m_resultsMenu->clear();
    for (int i = 0; i < list.size(); ++i) {
        const QJsonObject item = list[i].toObject();
        qint64 id = 0;
        if (!MovieRecord::resultId(item, &id)) {
            m_resultsMenu->clear();
            return false;
        }
        QAction* entry = m_resultsMenu->addAction(MovieRecord::resultCaption(item));
        entry->setObjectName(QStringLiteral("N%1").arg(i + 1));
        entry->setData(id);
    }
    return true;
}

void MovieWizardForm::attachResultsMenu(bool attached)
{
    m_loadInfo->setMenu(attached ? m_resultsMenu : nullptr);
    // While results are on offer, a click drops the menu instead of searching again.
    m_loadInfo->setPopupMode(attached ? QToolButton::InstantPopup : QToolButton::DelayedPopup);
}

bool MovieWizardForm::isResultsMenuAttached() const
{
    return m_loadInfo->menu() != nullptr;
}

void MovieWizardForm::resultsMenuItemClick(QAction* item)
{
    m_progress->start(false, false);
    fetchMovie(item->data().toLongLong(), [this](bool) { m_progress->finish(); });
}

void MovieWizardForm::titleDBEditChange()
{
    if (m_title->text() == m_shownTitle)
        return;
    m_shownTitle = m_title->text();
    m_resultsMenu->clear();
    attachResultsMenu(false);
}

// --- genres --------------------------------------------------------------------------------------------

void MovieWizardForm::tickGenresFromText()
{
    const QList<bool> ticked = MovieRecord::tickedGenres(m_genreEdit->text());
    for (int i = 0; i < m_genreList->count(); ++i)
        m_genreList->item(i)->setCheckState(ticked.value(i) ? Qt::Checked : Qt::Unchecked);
}

void MovieWizardForm::rebuildGenreText()
{
    QList<bool> ticked;
    for (int i = 0; i < m_genreList->count(); ++i)
        ticked << (m_genreList->item(i)->checkState() == Qt::Checked);
    m_genreEdit->setText(MovieRecord::genreText(ticked));
}

void MovieWizardForm::genreButtonEditButtonClick()
{
    if (m_genreList->isVisible()) {
        m_genreList->hide();
        rebuildGenreText();
        return;
    }
    const QPoint below = m_genreEdit->mapTo(this, QPoint(0, m_genreEdit->height()));
    m_genreList->move(below);
    m_genreList->raise();
    m_genreList->show();
    m_genreList->setFocus();
}

void MovieWizardForm::closeGenreList()
{
    if (!m_genreList->isVisible())
        return;
    m_genreList->hide();
    rebuildGenreText();
}

void MovieWizardForm::focusChanged(QWidget* old, QWidget* now)
{
    // GenreCheckListExit: the list lost the focus to anything but the genre box.
    if (!m_genreList->isVisible() || !old || (old != m_genreList && !m_genreList->isAncestorOf(old)))
        return;
    if (now == m_genreEdit || (now && m_genreList->isAncestorOf(now)))
        return;
    closeGenreList();
}

// --- audio tracks ----------------------------------------------------------------------------------------

int MovieWizardForm::audioBorder(int n) const
{
    return m_audioBorders[n]->y();
}

void MovieWizardForm::setAudioCaption(int n)
{
    m_audioGroup->setTitle(QStringLiteral("Аудио дорожки (%1)").arg(n));
}

void MovieWizardForm::showAudioStreams(int n)
{
    n = qBound(1, n, AudioRows);
    m_audioPanel->setFixedHeight(audioBorder(n));
    for (int k = 1; k <= 4; ++k)
        m_addButtons[k]->hide();
    for (int k = 2; k <= 5; ++k)
        m_delButtons[k]->hide();
    if (n == 1) {
        m_addButtons[1]->show();
    } else if (n == AudioRows) {
        m_delButtons[5]->show();
    } else {
        m_addButtons[n]->show();
        m_delButtons[n]->show();
    }
    m_audioScroll->verticalScrollBar()->setValue(0);
    m_audioPanel->setProperty("Tag", n);
    setAudioCaption(n);
}

void MovieWizardForm::addAudioStream(int row)
{
    const int m = row + 1;
    m_audioPanel->setFixedHeight(audioBorder(m));
    m_addButtons[row]->hide();
    if (row < 4)
        m_addButtons[m]->show();
    m_delButtons[m]->show();
    if (row > 1)
        m_delButtons[row]->hide();
    m_audioScroll->verticalScrollBar()->setValue(AudioScrollEnd);
    m_audioPanel->setProperty("Tag", m);
    store(QStringLiteral("AudioStreams"), m);
    setAudioCaption(m);
}

void MovieWizardForm::deleteAudioStream(int row)
{
    const int m = row - 1;
    m_audioPanel->setFixedHeight(audioBorder(m));
    m_addButtons[m]->show();
    if (row > 2)
        m_delButtons[m]->show();
    // The row's buttons go out of view with the row.
    m_delButtons[row]->hide();
    if (row <= 4)
        m_addButtons[row]->hide();
    for (const char* part : { "Language", "Translation", "Codec" })
        store(QStringLiteral("Audio%1%2").arg(row).arg(QLatin1String(part)), QString());
    store(QStringLiteral("Audio%1Bitrate").arg(row), 0);
    m_audioPanel->setProperty("Tag", m);
    store(QStringLiteral("AudioStreams"), m);
    setAudioCaption(m);
    loadFromRecord();
}

// --- events ------------------------------------------------------------------------------------------------

bool MovieWizardForm::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseButtonPress) {
        // GenreButtonEditClick and FormClick: a click in the genre box, on a label, a group or a panel.
        if (watched == m_genreEdit || qobject_cast<QLabel*>(watched) || qobject_cast<QGroupBox*>(watched)
            || watched == m_audioPanel)
            closeGenreList();
    } else if (event->type() == QEvent::KeyRelease && watched == m_bonusEdit) {
        // BonusDBEditKeyUp: the bonus box ticks itself while it holds text.
        m_bonusCheck->setChecked(!m_bonusEdit->text().isEmpty());
        store(QStringLiteral("BonusExist"), !m_bonusEdit->text().isEmpty());
    }
    return QDialog::eventFilter(watched, event);
}

void MovieWizardForm::mousePressEvent(QMouseEvent* event)
{
    closeGenreList();
    QDialog::mousePressEvent(event);
}

void MovieWizardForm::changeEvent(QEvent* event)
{
    // FormActivate: the progress window of a running search is not left behind this one.
    if (event->type() == QEvent::ActivationChange && isActiveWindow() && m_busy && m_progress->isVisible()
        && !m_progress->isActiveWindow()) {
        m_progress->raise();
        m_progress->activateWindow();
    }
    QDialog::changeEvent(event);
}
