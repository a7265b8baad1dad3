#include "MovieForm.h"

#include "BaseDataModule.h"
#include "CatalogueModel.h"
#include "Dataset.h"
#include "MovieCard.h"
#include "PictureFiles.h"

#include <QCloseEvent>
#include <QFileInfo>
#include <QImageReader>
#include <QLabel>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QToolButton>
#include <QWheelEvent>

#include <cmath>

namespace {

const QColor ValueGrey(90, 90, 90);
const QColor RatingGrey(150, 150, 150);

// The card's ground: a white panel with rounded corners and a grey edge, and a black shadow around
// it that fades from about 90 at the edge to about 2 at the picture's border.
QImage drawForm()
{
    QImage image(MovieCard::Width, MovieCard::Height, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    const QRectF panel(21, 21, 917 - 21, 565 - 21);
    const double radius = 18;
    const QPointF centre = panel.center();
    const double halfW = panel.width() / 2 - radius;
    const double halfH = panel.height() / 2 - radius;
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            // Distance from the rounded panel's edge.
            const double qx = std::abs(x + 0.5 - centre.x()) - halfW;
            const double qy = std::abs(y + 0.5 - centre.y()) - halfH;
            const double outside = std::hypot(std::max(qx, 0.0), std::max(qy, 0.0)) - radius;
            if (outside <= 0 || outside > 21)
                continue;
            const double t = 1.0 - outside / 21.0;
            const int alpha = int(2 + 88 * t * t);
            line[x] = qPremultiply(qRgba(0, 0, 0, alpha));
        }
    }
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.setBrush(Qt::white);
    painter.setPen(QPen(QColor(189, 189, 193), 1.5));
    painter.drawRoundedRect(panel.adjusted(0.75, 0.75, -0.75, -0.75), radius, radius);
    return image;
}

// The poster shown when there is none: a grey card with a strip of film and the words НЕТ ПОСТЕРА.
QImage drawNoImage()
{
    QImage image(150, 220, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(160, 160, 160), 1));
    painter.setBrush(QColor(222, 222, 222));
    painter.drawRoundedRect(QRectF(0.5, 0.5, 149, 219), 6, 6);
    // The film strip: a dark band with its perforations and three frames.
    const QRectF strip(25, 50, 100, 70);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(110, 110, 110));
    painter.drawRoundedRect(strip, 4, 4);
    painter.setBrush(QColor(222, 222, 222));
    for (int i = 0; i < 8; ++i) {
        painter.drawRect(QRectF(strip.left() + 5 + i * 12, strip.top() + 4, 6, 6));
        painter.drawRect(QRectF(strip.left() + 5 + i * 12, strip.bottom() - 10, 6, 6));
    }
    painter.setBrush(QColor(185, 185, 185));
    for (int i = 0; i < 3; ++i)
        painter.drawRect(QRectF(strip.left() + 6 + i * 31, strip.top() + 15, 26, 40));
    QFont font(QStringLiteral("Tahoma"));
    font.setPixelSize(15);
    font.setBold(true);
    painter.setFont(font);
    painter.setPen(QColor(120, 120, 120));
    painter.drawText(QRectF(0, 135, 150, 60), Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap,
                     QStringLiteral("НЕТ\nПОСТЕРА"));
    return image;
}

// One golden statuette: head, body with the arms crossed over it, and a dark stepped base.
QImage drawOscar()
{
    QImage image(MovieCard::OscarWidth, MovieCard::OscarHeight, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    QLinearGradient gold(0, 0, MovieCard::OscarWidth, 0);
    gold.setColorAt(0.0, QColor(150, 105, 20));
    gold.setColorAt(0.45, QColor(255, 221, 110));
    gold.setColorAt(1.0, QColor(140, 95, 15));
    painter.setPen(QPen(QColor(120, 80, 10), 0.8));
    painter.setBrush(gold);
    painter.drawEllipse(QRectF(17, 4, 13, 14)); // head
    QPainterPath body;
    body.moveTo(15, 19);
    body.cubicTo(11, 28, 12, 40, 16, 50); // shoulders down to the hips
    body.lineTo(18, 88);
    body.lineTo(29, 88);
    body.lineTo(31, 50);
    body.cubicTo(35, 40, 36, 28, 32, 19);
    body.closeSubpath();
    painter.drawPath(body);
    painter.drawRoundedRect(QRectF(13, 36, 21, 6), 3, 3); // the arms
    QLinearGradient base(0, 0, MovieCard::OscarWidth, 0);
    base.setColorAt(0.0, QColor(35, 30, 25));
    base.setColorAt(0.5, QColor(95, 85, 70));
    base.setColorAt(1.0, QColor(30, 25, 20));
    painter.setBrush(gold);
    painter.drawRect(QRectF(13, 88, 21, 6));
    painter.setBrush(base);
    painter.drawRect(QRectF(9, 94, 29, 12));
    painter.drawRect(QRectF(5, 106, 37, 15));
    return image;
}

QIcon closeIcon()
{
    QPixmap pixmap(24, 23);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(150, 150, 150), 1.2));
    painter.setBrush(QColor(245, 245, 245));
    painter.drawEllipse(QRectF(1.5, 1, 21, 21));
    painter.setPen(QPen(QColor(90, 90, 90), 2.2, Qt::SolidLine, Qt::RoundCap));
    painter.drawLine(QPointF(8, 7.5), QPointF(16, 15.5));
    painter.drawLine(QPointF(16, 7.5), QPointF(8, 15.5));
    return QIcon(pixmap);
}

} // namespace

QImage MovieForm::builtInPicture(const QString& name)
{
    if (name == QLatin1String("form"))
        return drawForm();
    if (name == QLatin1String("noimage"))
        return drawNoImage();
    if (name == QLatin1String("oscar"))
        return drawOscar();
    return QImage();
}

MovieForm::MovieForm(CatalogueModel* model, bool contentsPage, const QPoint& position, QWidget* owner)
    : QWidget(owner, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
    , m_model(model)
{
    setObjectName(QStringLiteral("MovieForm"));
    setAttribute(Qt::WA_DeleteOnClose);
    setAttribute(Qt::WA_TranslucentBackground);
    setWindowTitle(QStringLiteral("Информация о фильме"));
    loadCardPoster(contentsPage);
    fillCardLabels();
    m_background = builtInPicture(QStringLiteral("form"));
    setFixedSize(m_background.size());
    move(position);

    auto* close = new QToolButton(this);
    close->setObjectName(QStringLiteral("CloseBmpButton"));
    close->setGeometry(885, 31, 24, 23);
    close->setIcon(closeIcon());
    close->setIconSize(QSize(24, 23));
    close->setAutoRaise(true);
    close->setToolTip(QStringLiteral("Закрыть"));
    close->setCursor(Qt::PointingHandCursor);
    connect(close, &QToolButton::clicked, this, &QWidget::close);
}

QRect MovieForm::reflectionRect() const
{
    return QRect(QPoint(m_posterPosition.x(), m_posterPosition.y() + m_poster.height() + 3), m_reflection.size());
}

QRect MovieForm::oscarStripRect() const
{
    return QRect(QPoint(m_oscarX, MovieCard::OscarTop), m_oscarStrip.size());
}

void MovieForm::loadCardPoster(bool contentsPage)
{
    BaseDataModule* data = m_model->data();
    Dataset* items = contentsPage ? data->conQuery() : data->conTable();
    QString file;
    if (items->isOpen() && !items->isEmpty()) {
        file
            = PictureFiles::contentPicturePath(m_model->dataFolder(), items->value(QStringLiteral("Key")).toLongLong());
        if (!QFileInfo::exists(file)) {
            file.clear();
            Dataset* disk = data->diskQuery();
            if (data->conTable()->rowCount() == 1 && disk->isOpen() && !disk->isEmpty()) {
                const QString diskFile = PictureFiles::diskPicturePath(m_model->dataFolder(),
                                                                       disk->value(QStringLiteral("Key")).toLongLong());
                if (QFileInfo::exists(diskFile))
                    file = diskFile;
            }
        }
    }
    if (!file.isEmpty()) {
        // Decoded straight at the card's size: a large scan costs no more than a small one.
        QImageReader reader(file);
        reader.setAutoTransform(true);
        const MovieCard::PosterLayout layout = MovieCard::posterLayout(reader.size());
        if (layout.size.isValid() && !layout.size.isEmpty()) {
            reader.setScaledSize(layout.size);
            const QImage image = reader.read();
            if (!image.isNull()) {
                m_posterFile = file;
                preparePoster(image);
                return;
            }
        }
    }
    // No poster, or one that cannot be decoded: the built-in card stands in.
    m_posterFile.clear();
    preparePoster(builtInPicture(QStringLiteral("noimage")));
}

void MovieForm::preparePoster(const QImage& source)
{
    const MovieCard::PosterLayout layout = MovieCard::posterLayout(source.size());
    m_poster = source.size() == layout.size
        ? source.convertToFormat(QImage::Format_ARGB32)
        : source.scaled(layout.size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
              .convertToFormat(QImage::Format_ARGB32);
    m_posterPosition = layout.position;
    m_reflection = MovieCard::makeReflection(m_poster, layout.reflectionRows);
}

QLabel* MovieForm::label(const QString& name, const QRect& place, int pixelSize, bool bold, const QColor& colour,
                         bool italic)
{
    auto* l = new QLabel(this);
    l->setObjectName(name);
    QFont font(QStringLiteral("Tahoma"));
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    font.setItalic(italic);
    l->setFont(font);
    QPalette palette = l->palette();
    palette.setColor(QPalette::WindowText, colour);
    l->setPalette(palette);
    l->setTextFormat(Qt::PlainText);
    l->setGeometry(place);
    return l;
}

void MovieForm::fillCardLabels()
{
    Dataset* movie = m_model->data()->movieTable();
    const auto value = [movie](const char* field) {
        return movie->isOpen() && !movie->isEmpty() ? movie->value(QString::fromLatin1(field)) : QVariant();
    };
    const auto fit = [](QLabel* l, int maxWidth) {
        const int width = qMin(maxWidth, l->fontMetrics().horizontalAdvance(l->text()) + 2);
        l->resize(qMax(1, width), l->fontMetrics().height());
    };

    QLabel* title = label(QStringLiteral("TitleLabel"), QRect(205, 37, 612, 20), 16, true, Qt::black);
    title->setText(MovieCard::labelText(value("Title")));
    fit(title, 612);
    // The year in brackets just after the title; a record without one shows none.
    QLabel* year = label(QStringLiteral("YearLabel"), QRect(305, 38, 80, 19), 15, false, Qt::black);
    const QString yearText = MovieCard::labelText(value("Year"), false);
    year->setText(yearText.isEmpty() ? QString() : QLatin1Char('(') + yearText + QLatin1Char(')'));
    fit(year, 120);
    year->move(title->geometry().right() + 1 + 5, 38);
    QLabel* orig = label(QStringLiteral("OrigTitleLabel"), QRect(205, 62, 500, 19), 15, false, ValueGrey, true);
    orig->setText(MovieCard::labelText(value("OrigTitle"), false) + QLatin1Char(' '));
    fit(orig, 500);

    label(QStringLiteral("IKPLabel"), QRect(205, 114, 90, 17), 13, true, Qt::black)
        ->setText(QStringLiteral("КиноПоиск:"));
    label(QStringLiteral("IIMDBLabel"), QRect(369, 114, 50, 17), 13, true, Qt::black)->setText(QStringLiteral("IMDb:"));
    QLabel* kp = label(QStringLiteral("RatingKinoPoiskLabel"), QRect(297, 86, 70, 48), 40, false, RatingGrey);
    kp->setText(MovieCard::ratingText(MovieCard::labelText(value("RatingKinoPoisk"))));
    QLabel* imdb = label(QStringLiteral("RatingIMDBLabel"), QRect(421, 86, 70, 48), 40, false, RatingGrey);
    imdb->setText(MovieCard::ratingText(MovieCard::labelText(value("RatingIMDB"))));
    for (QLabel* rating : { kp, imdb })
        fit(rating, 90);
    QLabel* imc = label(QStringLiteral("IMCLabel"), QRect(493, 114, 80, 17), 13, true, Qt::black);
    imc->setText(QStringLiteral("Metacritic:"));
    QLabel* mc = label(QStringLiteral("RatingMetacriticLabel"), QRect(576, 86, 70, 48), 40, false, RatingGrey);
    mc->setText(MovieCard::labelText(value("RatingMetacritic")));
    imc->hide();
    mc->hide();

    struct Row
    {
        const char* caption;
        const char* captionName;
        const char* field;
        const char* valueName;
    };
    static const Row rows[] = { { "Жанр", "IGenreLabel", "Genre", "GenreLabel" },
                                { "Страна", "ICountryLabel", "Country", "CountryLabel" },
                                { "Время", "IDurationLabel", "Duration", "DurationLabel" },
                                { "Премьера", "IPremiereLabel", "WorldPremiere", "WorldPremiereLabel" },
                                { "Режиссёр", "IDirectorLabel", "Director", "DirectorLabel" },
                                { "Сценарий", "IWriterLabel", "Writer", "WriterLabel" },
                                { "Продюссер", "IProducerLabel", "Producer", "ProducerLabel" },
                                { "Композитор", "IMusicLabel", "Music", "MusicLabel" } };
    int y = 150;
    for (const Row& row : rows) {
        label(QString::fromLatin1(row.captionName), QRect(205, y, 90, 17), 13, true, Qt::black)
            ->setText(QString::fromUtf8(row.caption));
        QLabel* v = label(QString::fromLatin1(row.valueName), QRect(297, y, 600, 17), 13, false, ValueGrey);
        v->setText(MovieCard::labelText(value(row.field)));
        fit(v, 600);
        y += 21;
    }
    // The running time with its unit, when there is one.
    QLabel* duration = findChild<QLabel*>(QStringLiteral("DurationLabel"));
    if (value("Duration").isValid() && !value("Duration").isNull()) {
        duration->setText(duration->text() + QStringLiteral(" мин"));
        fit(duration, 600);
    }
    // Premieres: the world one, then "/" and the Russian one when there is one; the dates on white.
    QLabel* world = findChild<QLabel*>(QStringLiteral("WorldPremiereLabel"));
    world->setToolTip(QStringLiteral("В мире"));
    QLabel* slash = label(QStringLiteral("ISlashLabel"), QRect(0, 213, 10, 17), 13, false, ValueGrey);
    slash->setText(QStringLiteral("/"));
    fit(slash, 20);
    QLabel* rus = label(QStringLiteral("RusPremiereLabel"), QRect(0, 213, 200, 17), 13, false, ValueGrey);
    rus->setToolTip(QStringLiteral("В России"));
    rus->setText(MovieCard::labelText(value("RusPremiere"), false));
    fit(rus, 200);
    for (QLabel* date : { world, rus }) {
        date->setAutoFillBackground(true);
        QPalette palette = date->palette();
        palette.setColor(QPalette::Window, Qt::white);
        date->setPalette(palette);
    }
    if (!rus->text().isEmpty()) {
        slash->move(world->geometry().right() + 1 + 2, 213);
        rus->move(slash->geometry().right() + 1 + 2, 213);
    } else {
        slash->hide();
        rus->hide();
    }

    label(QStringLiteral("ITaglineLabel"), QRect(40, 335, 62, 17), 13, true, Qt::black)
        ->setText(QStringLiteral("Слоган"));
    QLabel* tagline = label(QStringLiteral("TaglineLabel"), QRect(104, 336, 793, 16), 13, false, ValueGrey);
    tagline->setText(tagline->fontMetrics().elidedText(MovieCard::labelText(value("Tagline")), Qt::ElideRight, 793));
    label(QStringLiteral("IStarringLabel"), QRect(40, 358, 62, 17), 13, true, Qt::black)
        ->setText(QStringLiteral("Актёры"));
    QLabel* starring = label(QStringLiteral("StarringLabel"), QRect(104, 358, 793, 33), 13, false, ValueGrey);
    starring->setWordWrap(true);
    starring->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // At most two lines; a longer cast is cut at a word with an ellipsis.
    QString cast = MovieCard::labelText(value("Starring"));
    const auto height = [starring](const QString& text) {
        return starring->fontMetrics().boundingRect(QRect(0, 0, 793, 1000), Qt::TextWordWrap, text).height();
    };
    if (height(cast) > 35) {
        while (!cast.isEmpty() && height(cast + QStringLiteral("…")) > 35) {
            const int cut = cast.lastIndexOf(QLatin1Char(' '));
            cast.truncate(cut > 0 ? cut : cast.size() - 1);
        }
        cast += QStringLiteral("…");
    }
    starring->setText(cast);

    m_description = new QPlainTextEdit(this);
    m_description->setObjectName(QStringLiteral("DescriptionRichEdit"));
    m_description->setGeometry(40, 397, 860, 145);
    m_description->setReadOnly(true);
    m_description->setFrameShape(QFrame::NoFrame);
    m_description->setFocusPolicy(Qt::NoFocus);
    m_description->setTextInteractionFlags(Qt::NoTextInteraction);
    m_description->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_description->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Neither focus nor selection: presses drag the card, the wheel scrolls it through the card.
    m_description->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_description->viewport()->setAttribute(Qt::WA_TransparentForMouseEvents);
    QFont font(QStringLiteral("Tahoma"));
    font.setPixelSize(13);
    m_description->setFont(font);
    QPalette palette = m_description->palette();
    palette.setColor(QPalette::Text, ValueGrey);
    palette.setColor(QPalette::Base, Qt::white);
    m_description->setPalette(palette);
    m_description->setPlainText(value("Description").toString());

    const QVariant oscars = value("Oscars");
    const int count = oscars.isValid() && !oscars.isNull() ? oscars.toInt() : 0;
    m_oscarStrip = MovieCard::oscarStripImage(count, builtInPicture(QStringLiteral("oscar")));
    m_oscarX = MovieCard::oscarStrip(count).x;
}

void MovieForm::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawImage(0, 0, m_background);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter.drawImage(m_posterPosition, m_poster);
    painter.drawImage(reflectionRect().topLeft(), m_reflection);
    painter.drawImage(QPoint(m_oscarX, MovieCard::OscarTop), m_oscarStrip);
}

void MovieForm::mousePressEvent(QMouseEvent* event)
{
    raise();
    activateWindow();
    if (event->button() != Qt::LeftButton)
        return;
    m_dragging = true;
    m_dragOffset = event->globalPosition().toPoint() - pos();
    setCursor(Qt::SizeAllCursor);
}

void MovieForm::mouseMoveEvent(QMouseEvent* event)
{
    if (m_dragging && (event->buttons() & Qt::LeftButton))
        move(event->globalPosition().toPoint() - m_dragOffset);
}

void MovieForm::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && m_dragging) {
        m_dragging = false;
        unsetCursor();
    }
}

void MovieForm::wheelEvent(QWheelEvent* event)
{
    // One line a notch, down for a turn towards the user.
    const int notches = event->angleDelta().y() / 120;
    QScrollBar* bar = m_description->verticalScrollBar();
    bar->setValue(bar->value() - notches * bar->singleStep());
    event->accept();
}

void MovieForm::closeEvent(QCloseEvent* event)
{
    emit closedAt(pos());
    QWidget::closeEvent(event);
}
