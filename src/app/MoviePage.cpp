#include "MoviePage.h"

#include "CatalogueText.h"
#include "Dataset.h"
#include "FlowLayout.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
constexpr int TitleRowHeight = 34;
constexpr int InfoRowHeight = 280;
constexpr int StarringRowHeight = 60;
constexpr int MinDescriptionHeight = 80;
constexpr int AudioRowHeight = 31;
} // namespace

MoviePage::MoviePage(Dataset* movieTable, QWidget* parent)
    : QWidget(parent)
    , m_movie(movieTable)
{
    setObjectName(QStringLiteral("MoviePage"));
    m_grid = new QGridLayout(this);
    m_grid->setContentsMargins(4, 4, 4, 4);
    m_grid->setHorizontalSpacing(6);
    m_grid->setVerticalSpacing(4);

    // Row 1: titles and the movie card button.
    auto* titlePanel = new QWidget(this);
    titlePanel->setObjectName(QStringLiteral("TitlePanel"));
    auto* titleLayout = new QHBoxLayout(titlePanel);
    titleLayout->setContentsMargins(0, 0, 0, 0);
    auto* titles = new QVBoxLayout;
    titles->setSpacing(0);
    QLabel* title = valueLabel(QStringLiteral("TitleDBLabel"));
    title->setAlignment(Qt::AlignCenter);
    title->setStyleSheet(QStringLiteral("color: navy; font-family: Verdana; font-weight: bold; font-size: 13px;"));
    QLabel* orig = valueLabel(QStringLiteral("OrigTitleDBLabel"));
    orig->setAlignment(Qt::AlignCenter);
    orig->setStyleSheet(QStringLiteral("color: navy; font-family: Verdana; font-weight: bold; font-size: 12px;"));
    titles->addWidget(title);
    titles->addWidget(orig);
    titleLayout->addLayout(titles, 1);
    auto* cardButton = new QToolButton(titlePanel);
    cardButton->setObjectName(QStringLiteral("MovieCardButton"));
    cardButton->setText(QStringLiteral("…"));
    cardButton->setToolTip(QStringLiteral("Показать панель информации по фильму"));
    cardButton->setStatusTip(cardButton->toolTip());
    connect(cardButton, &QToolButton::clicked, this, &MoviePage::movieCardRequested);
    m_cardButton = cardButton;
    titleLayout->addWidget(cardButton, 0, Qt::AlignRight | Qt::AlignVCenter);
    m_grid->addWidget(titlePanel, 0, 0, 1, 2);

    // Row 2 left: film information.
    auto* infoBox = new QGroupBox(QStringLiteral("Информация о фильме"), this);
    infoBox->setObjectName(QStringLiteral("InfoGroupBox"));
    auto* info = new QGridLayout(infoBox);
    info->setVerticalSpacing(2);
    int row = 0;
    auto addRow = [&](const QString& caption, QWidget* value) {
        info->addWidget(captionLabel(caption), row, 0, Qt::AlignTop);
        info->addWidget(value, row, 1);
        ++row;
    };
    auto* yearLine = new QWidget(infoBox);
    auto* yearLayout = new FlowLayout(yearLine, 3);
    yearLayout->addWidget(valueLabel(QStringLiteral("YearDBLabel")));
    yearLayout->addWidget(captionLabel(QStringLiteral("("), QStringLiteral("YLabel1")));
    QLabel* world = valueLabel(QStringLiteral("WorldPrDBLabel"));
    world->setToolTip(QStringLiteral("Мировая премьера"));
    yearLayout->addWidget(world);
    yearLayout->addWidget(captionLabel(QStringLiteral("/"), QStringLiteral("YLabel2")));
    QLabel* rus = valueLabel(QStringLiteral("RusPrDBLabel"));
    rus->setToolTip(QStringLiteral("Российская премьера"));
    yearLayout->addWidget(rus);
    yearLayout->addWidget(captionLabel(QStringLiteral(")"), QStringLiteral("YLabel3")));
    addRow(QStringLiteral("Год:"), yearLine);
    addRow(QStringLiteral("Страна:"), valueLabel(QStringLiteral("CountryDBLabel"), true));
    addRow(QStringLiteral("Жанр:"), valueLabel(QStringLiteral("GenreDBLabel"), true));
    addRow(QStringLiteral("Режиссёр:"), valueLabel(QStringLiteral("DirectorDBLabel"), true));
    addRow(QStringLiteral("Сценарий:"), valueLabel(QStringLiteral("WriterDBLabel"), true));
    addRow(QStringLiteral("Продюсер:"), valueLabel(QStringLiteral("ProducerDBLabel"), true));
    addRow(QStringLiteral("Музыка:"), valueLabel(QStringLiteral("MusicDBLabel"), true));
    auto* durationLine = new QWidget(infoBox);
    auto* durationLayout = new QHBoxLayout(durationLine);
    durationLayout->setContentsMargins(0, 0, 0, 0);
    durationLayout->setSpacing(5);
    durationLayout->addWidget(valueLabel(QStringLiteral("DurationDBLabel")));
    durationLayout->addWidget(captionLabel(QStringLiteral("мин"), QStringLiteral("MinLabel")));
    durationLayout->addStretch(1);
    addRow(QStringLiteral("Время:"), durationLine);
    addRow(QStringLiteral("MPAA:"), valueLabel(QStringLiteral("MPAADBLabel")));
    addRow(QStringLiteral("IMDB:"), valueLabel(QStringLiteral("RatingIMDBDBLabel")));
    addRow(QStringLiteral("КиноПоиск:"), valueLabel(QStringLiteral("RatingKinoPoiskDBLabel")));
    info->addWidget(captionLabel(QStringLiteral("Слоган:"), QStringLiteral("TaglineLabel")), row, 0, Qt::AlignTop);
    QLabel* tagline = valueLabel(QStringLiteral("TaglineDBLabel"), true);
    tagline->setMaximumHeight(tagline->fontMetrics().lineSpacing() * 3 + 2);
    // A longer tagline shows its first three lines, not a cut middle.
    tagline->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    info->addWidget(tagline, row++, 1);
    info->setRowStretch(row, 1);
    info->setColumnStretch(1, 1);
    m_grid->addWidget(infoBox, 1, 0);

    // Row 2 right: technical data.
    auto* techBox = new QGroupBox(QStringLiteral("Технические характеристики"), this);
    techBox->setObjectName(QStringLiteral("TechGroupBox"));
    auto* tech = new QGridLayout(techBox);
    tech->setVerticalSpacing(2);
    int trow = 0;
    auto addTech = [&](const QString& caption, QWidget* value, const QString& captionName = QString()) {
        tech->addWidget(captionLabel(caption, captionName), trow, 0, Qt::AlignTop);
        tech->addWidget(value, trow, 1);
        ++trow;
    };
    addTech(QStringLiteral("Качество:"), valueLabel(QStringLiteral("QualityDBLabel"), true));
    addTech(QStringLiteral("Формат:"), valueLabel(QStringLiteral("FormatDBLabel"), true));
    addTech(QStringLiteral("Субтитры:"), valueLabel(QStringLiteral("SubtitlesDBLabel"), true));
    auto* videoLine = new QWidget(techBox);
    auto* videoLayout = new FlowLayout(videoLine, 5);
    videoLayout->addWidget(valueLabel(QStringLiteral("VideoCodecDBLabel")));
    videoLayout->addWidget(valueLabel(QStringLiteral("ResolutionDBLabel")));
    videoLayout->addWidget(valueLabel(QStringLiteral("VideoBitrateDBLabel")));
    videoLayout->addWidget(captionLabel(QStringLiteral("Kbps"), QStringLiteral("VKbpsLabel")));
    addTech(QStringLiteral("Видео:"), videoLine);
    m_audioPanel = new QWidget(techBox);
    m_audioPanel->setObjectName(QStringLiteral("AudioPanel"));
    auto* audio = new QGridLayout(m_audioPanel);
    audio->setContentsMargins(0, 0, 0, 0);
    audio->setVerticalSpacing(0);
    for (int n = 1; n <= 5; ++n) {
        auto* line = new QWidget(m_audioPanel);
        line->setObjectName(QStringLiteral("AudioRow%1").arg(n));
        line->setFixedHeight(AudioRowHeight - 1);
        auto* lineLayout = new QGridLayout(line);
        lineLayout->setContentsMargins(0, 0, 0, 0);
        lineLayout->setVerticalSpacing(0);
        lineLayout->setHorizontalSpacing(5);
        lineLayout->addWidget(captionLabel(QStringLiteral("Аудио %1:").arg(n)), 0, 0, Qt::AlignTop);
        auto* streamLine = new QHBoxLayout;
        streamLine->setSpacing(5);
        streamLine->addWidget(valueLabel(QStringLiteral("Lang%1DBLabel").arg(n)));
        streamLine->addWidget(valueLabel(QStringLiteral("ACodec%1DBLabel").arg(n)));
        streamLine->addWidget(valueLabel(QStringLiteral("ABt%1DBLabel").arg(n)));
        streamLine->addSpacing(-2);
        streamLine->addWidget(captionLabel(QStringLiteral("Kbps"), QStringLiteral("AKbps%1Label").arg(n)));
        streamLine->addStretch(1);
        lineLayout->addLayout(streamLine, 0, 1);
        QLabel* translation = valueLabel(QStringLiteral("Trans%1DBLabel").arg(n));
        QFont small = translation->font();
        small.setPointSizeF(small.pointSizeF() * 0.85);
        translation->setFont(small);
        lineLayout->addWidget(translation, 1, 1);
        lineLayout->setColumnStretch(1, 1);
        audio->addWidget(line, n - 1, 0);
    }
    tech->addWidget(m_audioPanel, trow++, 0, 1, 2);
    addTech(QStringLiteral("Сигнатура:"), valueLabel(QStringLiteral("SignatureDBLabel"), true),
            QStringLiteral("SignLabel"));
    addTech(QStringLiteral("Бонусы:"), valueLabel(QStringLiteral("BonusDBLabel"), true), QStringLiteral("BonusLabel"));
    tech->setRowStretch(trow, 1);
    tech->setColumnStretch(1, 1);
    m_grid->addWidget(techBox, 1, 1);

    // Rows 3 and 4: cast and description.
    auto* starringBox = new QGroupBox(QStringLiteral("В ролях"), this);
    auto* starringLayout = new QVBoxLayout(starringBox);
    starringLayout->setContentsMargins(4, 2, 4, 4);
    m_starring = new QPlainTextEdit(starringBox);
    m_starring->setObjectName(QStringLiteral("StarringDBMemo"));
    m_starring->setReadOnly(true);
    m_starring->setTextInteractionFlags(Qt::TextSelectableByMouse);
    starringLayout->addWidget(m_starring);
    m_grid->addWidget(starringBox, 2, 0, 1, 2);
    m_descriptionBox = new QGroupBox(QStringLiteral("Описание"), this);
    auto* descriptionLayout = new QVBoxLayout(m_descriptionBox);
    descriptionLayout->setContentsMargins(4, 2, 4, 4);
    m_description = new QPlainTextEdit(m_descriptionBox);
    m_description->setObjectName(QStringLiteral("DescriptionDBMemo"));
    m_description->setReadOnly(true);
    m_description->setTextInteractionFlags(Qt::TextSelectableByMouse);
    descriptionLayout->addWidget(m_description);
    m_grid->addWidget(m_descriptionBox, 3, 0, 1, 2);
    for (QPlainTextEdit* memo : { m_starring, m_description })
        memo->viewport()->installEventFilter(this);

    m_grid->setRowMinimumHeight(0, TitleRowHeight);
    m_grid->setRowMinimumHeight(1, InfoRowHeight);
    m_grid->setRowMinimumHeight(2, StarringRowHeight);
    m_grid->setRowMinimumHeight(3, MinDescriptionHeight);
    m_grid->setRowStretch(3, 1);
    resetColumns();

    // Units, premiere brackets and the optional captions start hidden.
    for (const QString& name :
         { QStringLiteral("VKbpsLabel"), QStringLiteral("MinLabel"), QStringLiteral("YLabel1"),
           QStringLiteral("YLabel2"), QStringLiteral("YLabel3"), QStringLiteral("SignLabel"),
           QStringLiteral("SignatureDBLabel"), QStringLiteral("BonusLabel"), QStringLiteral("BonusDBLabel"),
           QStringLiteral("TaglineLabel"), QStringLiteral("VideoBitrateDBLabel") })
        findChild<QLabel*>(name)->setVisible(false);
    for (int n = 1; n <= 5; ++n) {
        findChild<QLabel*>(QStringLiteral("AKbps%1Label").arg(n))->setVisible(false);
        findChild<QLabel*>(QStringLiteral("ABt%1DBLabel").arg(n))->setVisible(false);
    }
}

QLabel* MoviePage::valueLabel(const QString& name, bool wrap)
{
    auto* label = new QLabel(this);
    label->setObjectName(name);
    // Texts wrap rather than widen the page; a short technical value ("AC3 5.1", a date) is never
    // broken inside, its line wraps between values instead.
    label->setWordWrap(wrap);
    label->setTextFormat(Qt::PlainText);
    return label;
}

QLabel* MoviePage::captionLabel(const QString& text, const QString& name)
{
    auto* label = new QLabel(text, this);
    if (!name.isEmpty())
        label->setObjectName(name);
    QFont bold = label->font();
    bold.setBold(true);
    label->setFont(bold);
    return label;
}

QString MoviePage::text(const QString& field) const
{
    const QVariant v = m_movie->value(field);
    if (!v.isValid())
        return QString();
    switch (v.typeId()) {
    case QMetaType::QDate:
        return v.toDate().toString(QStringLiteral("dd.MM.yyyy"));
    case QMetaType::Double: {
        QString number = QString::number(v.toDouble(), 'f', 2);
        while (number.endsWith(QLatin1Char('0')) && !number.endsWith(QLatin1String(".0")))
            number.chop(1);
        return number;
    }
    default:
        return v.toString();
    }
}

bool MoviePage::isAbsent(const QString& field) const
{
    const QVariant v = m_movie->value(field);
    return !v.isValid() || v.toString().isEmpty();
}

bool MoviePage::isZeroOrNull(const QString& field) const
{
    const QVariant v = m_movie->value(field);
    return !v.isValid() || v.toLongLong() == 0;
}

void MoviePage::showMovieInfo()
{
    auto label = [this](const QString& name) { return findChild<QLabel*>(name); };
    static const struct
    {
        const char* label;
        const char* field;
    } bound[] = { { "TitleDBLabel", "Title" },
                  { "OrigTitleDBLabel", "OrigTitle" },
                  { "YearDBLabel", "Year" },
                  { "WorldPrDBLabel", "WorldPremiere" },
                  { "RusPrDBLabel", "RusPremiere" },
                  { "CountryDBLabel", "Country" },
                  { "GenreDBLabel", "Genre" },
                  { "DirectorDBLabel", "Director" },
                  { "WriterDBLabel", "Writer" },
                  { "ProducerDBLabel", "Producer" },
                  { "MusicDBLabel", "Music" },
                  { "DurationDBLabel", "Duration" },
                  { "MPAADBLabel", "MPAA" },
                  { "RatingIMDBDBLabel", "RatingIMDB" },
                  { "RatingKinoPoiskDBLabel", "RatingKinoPoisk" },
                  { "TaglineDBLabel", "Tagline" },
                  { "QualityDBLabel", "Quality" },
                  { "FormatDBLabel", "Format" },
                  { "SubtitlesDBLabel", "Subtitles" },
                  { "VideoCodecDBLabel", "VideoCodec" },
                  { "ResolutionDBLabel", "Resolution" },
                  { "VideoBitrateDBLabel", "VideoBitrate" },
                  { "SignatureDBLabel", "Signature" },
                  { "BonusDBLabel", "Bonus" } };
    for (const auto& b : bound)
        label(QLatin1String(b.label))->setText(text(QLatin1String(b.field)));
    for (int n = 1; n <= 5; ++n) {
        label(QStringLiteral("Lang%1DBLabel").arg(n))->setText(text(QStringLiteral("Audio%1Language").arg(n)));
        label(QStringLiteral("Trans%1DBLabel").arg(n))->setText(text(QStringLiteral("Audio%1Translation").arg(n)));
        label(QStringLiteral("ACodec%1DBLabel").arg(n))->setText(text(QStringLiteral("Audio%1Codec").arg(n)));
        label(QStringLiteral("ABt%1DBLabel").arg(n))->setText(text(QStringLiteral("Audio%1Bitrate").arg(n)));
    }
    m_starring->setPlainText(text(QStringLiteral("Starring")));
    m_description->setPlainText(text(QStringLiteral("Description")));

    if (parentWidget())
        bottomPanelResize(parentWidget()->height());

    // Audio: one row per described stream; bit rate and unit only where a bit rate is known.
    const int streams = qBound(0, int(m_movie->value(QStringLiteral("AudioStreams")).toLongLong()), 5);
    m_audioPanel->setFixedHeight(AudioRowHeight * streams);
    for (int n = 1; n <= 5; ++n) {
        findChild<QWidget*>(QStringLiteral("AudioRow%1").arg(n))->setVisible(n <= streams);
        if (n > streams)
            continue;
        const bool bitrate = !isZeroOrNull(QStringLiteral("Audio%1Bitrate").arg(n));
        label(QStringLiteral("ABt%1DBLabel").arg(n))->setVisible(bitrate);
        label(QStringLiteral("AKbps%1Label").arg(n))->setVisible(bitrate);
    }
    // Video bit rate.
    const bool videoBitrate = !isZeroOrNull(QStringLiteral("VideoBitrate"));
    label(QStringLiteral("VideoBitrateDBLabel"))->setVisible(videoBitrate);
    label(QStringLiteral("VKbpsLabel"))->setVisible(videoBitrate);
    // Signature and bonus follow the audio panel.
    const bool signature = !isAbsent(QStringLiteral("Signature"));
    const bool bonus = m_movie->value(QStringLiteral("BonusExist")).toBool();
    label(QStringLiteral("SignLabel"))->setVisible(signature);
    label(QStringLiteral("SignatureDBLabel"))->setVisible(signature);
    label(QStringLiteral("BonusLabel"))->setVisible(bonus);
    label(QStringLiteral("BonusDBLabel"))->setVisible(bonus);
    // Subtitles, tagline.
    if (isAbsent(QStringLiteral("Subtitles")))
        label(QStringLiteral("SubtitlesDBLabel"))->setText(QStringLiteral("нет"));
    label(QStringLiteral("TaglineLabel"))->setVisible(!isAbsent(QStringLiteral("Tagline")));
    // Premieres: year ( world / russian ), year ( world ), or year, a gap and ( russian ).
    QLabel* y1 = label(QStringLiteral("YLabel1"));
    QLabel* y2 = label(QStringLiteral("YLabel2"));
    QLabel* y3 = label(QStringLiteral("YLabel3"));
    y1->setVisible(false);
    y2->setVisible(false);
    y3->setVisible(false);
    const bool worldPremiere = m_movie->value(QStringLiteral("WorldPremiere")).isValid();
    const bool rusPremiere = m_movie->value(QStringLiteral("RusPremiere")).isValid();
    if (worldPremiere) {
        y1->setVisible(true);
        y2->setVisible(true);
        if (rusPremiere) {
            y2->setText(QStringLiteral("/"));
            y3->setVisible(true);
        } else {
            y2->setText(QStringLiteral(")"));
        }
    } else if (rusPremiere) {
        y2->setText(QStringLiteral("("));
        y2->setVisible(true);
        y3->setVisible(true);
    }
    // Duration unit, rating hint.
    label(QStringLiteral("MinLabel"))->setVisible(!isZeroOrNull(QStringLiteral("Duration")));
    QLabel* mpaa = label(QStringLiteral("MPAADBLabel"));
    mpaa->setToolTip(CatalogueText::mpaaHint(mpaa->text()));
}

void MoviePage::bottomPanelResize(int availableHeight)
{
    const int fixed = TitleRowHeight + InfoRowHeight + StarringRowHeight;
    const int description
        = availableHeight > fixed + MinDescriptionHeight ? availableHeight - fixed : MinDescriptionHeight;
    m_grid->setRowMinimumHeight(3, description);
}

void MoviePage::resetColumns()
{
    m_grid->setColumnStretch(0, 1);
    m_grid->setColumnStretch(1, 1);
}

void MoviePage::setMovieCardEnabled(bool enabled)
{
    m_cardButton->setEnabled(enabled);
}

void MoviePage::mouseDoubleClickEvent(QMouseEvent* event)
{
    QWidget::mouseDoubleClickEvent(event);
    emit editRequested();
}

bool MoviePage::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseButtonDblClick)
        emit editRequested();
    return QWidget::eventFilter(watched, event);
}
