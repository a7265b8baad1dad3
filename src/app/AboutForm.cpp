/*
 * Shows the About card as a frameless, always-on-top tool window painted from one prebuilt image.
 * showAbout creates the card, disables the main window and gives the card the keyboard; closeEvent
 * enables the main window again, and WA_DeleteOnClose frees the card. makePicture is called once
 * from the constructor and paints the card, the disc and four lines of text into m_picture;
 * paintEvent only copies that image. A left click, a right click, a double click or Escape closes
 * the card, and a left-button drag moves it.
 */
#include "AboutForm.h"

#include "Application.h"
#include "VersionInfo.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QScreen>

namespace {
// Size of the card image, which also becomes the fixed window size.
constexpr int PictureWidth = 400;
constexpr int PictureHeight = 314;

// The layout was made for Tahoma; where another font stands in and runs wider, the text is made
// smaller until it stays inside the card.
int fittingPixelSize(const QString& text, int pixelSize, qreal x)
{
    // Shrinks the size one pixel at a time until the text fits between x and 24 px before the
    // right edge; 8 is the floor even if the text still overflows. For example, at x = 40 the room
    // is 336 px.
    QFont font(QStringLiteral("Tahoma"));
    const qreal room = PictureWidth - 24 - x;
    for (int size = pixelSize; size > 8; --size) {
        font.setPixelSize(size);
        if (QFontMetricsF(font).horizontalAdvance(text) <= room)
            return size;
    }
    return 8;
}
} // namespace

AboutForm* AboutForm::showAbout(QWidget* mainWindow)
{
    // The card has no Qt parent, and WA_DeleteOnClose frees it once it is closed.
    auto* about = new AboutForm(mainWindow);
    // The main window stays disabled until closeEvent, so the card behaves as modal.
    if (mainWindow)
        mainWindow->setEnabled(false);
    about->show();
    // Escape reaches the window only when it has the keyboard.
    about->activateWindow();
    about->setFocus();
    return about;
}

AboutForm::AboutForm(QWidget* mainWindow)
    : QWidget(nullptr, Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::Tool)
    , m_mainWindow(mainWindow)
    , m_picture(makePicture())
{
    // The card must be able to take focus, or Escape never reaches keyPressEvent.
    setFocusPolicy(Qt::StrongFocus);
    setObjectName(QStringLiteral("AboutForm"));
    setWindowTitle(QStringLiteral("О программе..."));
    // Lets the transparent corners outside the rounded card show what lies behind the window.
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_DeleteOnClose);
    setFixedSize(m_picture.size());
    // Centres the card on the main window's screen, or on the primary screen when there is no main
    // window. If no screen is found, the card stays where Qt placed it.
    if (const QScreen* screen = mainWindow ? mainWindow->screen() : QGuiApplication::primaryScreen()) {
        QRect frame(QPoint(0, 0), size());
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    }
}

// Subtracts darkening from each channel and clamps at 0, dropping alpha; for example,
// (120,125,130) with 70 gives (50,55,60).
QColor AboutForm::shadowColour(const QColor& colour, int darkening)
{
    return QColor(qMax(0, colour.red() - darkening), qMax(0, colour.green() - darkening),
                  qMax(0, colour.blue() - darkening));
}

void AboutForm::drawAboutText(QImage& image, const QString& text, int pixelSize, int darkening, const QColor& colour,
                              int dx, int dy, qreal x, qreal y)
{
    QPainter painter(&image);
    painter.setRenderHint(QPainter::TextAntialiasing);
    QFont font(QStringLiteral("Tahoma"));
    font.setPixelSize(pixelSize);
    painter.setFont(font);
    // Positions name the top-left corner of the text, as the picture's layout was made for.
    const qreal ascent = QFontMetricsF(font).ascent();
    // A shadow is drawn only when both offsets are non-zero, so the last line has none whatever
    // its darkening is.
    if (dx != 0 && dy != 0) {
        painter.setPen(shadowColour(colour, darkening));
        painter.drawText(QPointF(x + dx, y + dy + ascent), text);
    }
    painter.setPen(QColor(colour.red(), colour.green(), colour.blue()));
    painter.drawText(QPointF(x, y + ascent), text);
}

QImage AboutForm::makePicture()
{
    // Premultiplied ARGB filled with transparency, so everything outside the card stays
    // see-through.
    QImage image(PictureWidth, PictureHeight, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        // A rounded card with a soft shadow, and a disc behind the name.
        QPainterPath card;
        card.addRoundedRect(QRectF(10, 10, PictureWidth - 20, PictureHeight - 20), 24, 24);
        // The shadow is drawn first, offset by 4 and 5, so the card covers all of it but the lower
        // right edge.
        p.fillPath(card.translated(4, 5), QColor(0, 0, 0, 60));
        QLinearGradient background(0, 0, 0, PictureHeight);
        background.setColorAt(0, QColor(250, 251, 253));
        background.setColorAt(1, QColor(214, 222, 234));
        p.fillPath(card, background);
        p.setPen(QPen(QColor(150, 160, 175), 1.5));
        p.drawPath(card);
        QRadialGradient disc(QPointF(300, 150), 80);
        disc.setColorAt(0, QColor(244, 247, 251, 230));
        disc.setColorAt(0.55, QColor(185, 201, 224, 220));
        disc.setColorAt(0.8, QColor(216, 198, 238, 220));
        disc.setColorAt(1, QColor(143, 164, 196, 220));
        p.setBrush(disc);
        p.setPen(QPen(QColor(74, 93, 126), 2));
        p.drawEllipse(QPointF(300, 150), 78, 78);
        p.setBrush(QColor(255, 255, 255, 235));
        p.drawEllipse(QPointF(300, 150), 22, 22);
    }
    const QString version = getFileVersionText(QCoreApplication::applicationFilePath(), 3);
    const struct
    {
        QString text;
        int size;
        QColor colour;
        int darkening, dx, dy;
        qreal x, y;
    } lines[] = {
        { QStringLiteral("Версия приложения: ") + version, 13, QColor(125, 130, 135), 70, 2, 2, 140, 22 },
        { QStringLiteral("Diskarium"), 30, QColor(120, 125, 130), 70, 3, 3, 105, 60 },
        { Application::description(), 18, QColor(120, 125, 130), 70, 3, 3, 40, 240 },
        { QStringLiteral("© Orbelt"), 13, QColor(120, 125, 130), 0, 0, 0, 250, 270 },
    };
    // Each line's size is first reduced until the line fits the card, then the line is drawn with
    // its own offset and shadow.
    for (const auto& line : lines) {
        drawAboutText(image, line.text, fittingPixelSize(line.text, line.size, line.x), line.darkening, line.colour,
                      line.dx, line.dy, line.x, line.y);
    }
    return image;
}

void AboutForm::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // Source mode copies the image's alpha unchanged, so transparent pixels clear the window
    // instead of blending over its old content.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawImage(0, 0, m_picture);
}

void AboutForm::mousePressEvent(QMouseEvent* event)
{
    // Every point of the window is its caption: it can be dragged from anywhere.
    if (event->button() == Qt::LeftButton) {
        // m_pressedAt tells a click from a drag on release, and m_dragOffset keeps the grabbed
        // point under the cursor while the card moves.
        m_dragging = true;
        m_pressedAt = event->globalPosition().toPoint();
        m_dragOffset = m_pressedAt - frameGeometry().topLeft();
    }
}

void AboutForm::mouseMoveEvent(QMouseEvent* event)
{
    // The card moves only while the left button is still held after a press on it.
    if (m_dragging && (event->buttons() & Qt::LeftButton))
        move(event->globalPosition().toPoint() - m_dragOffset);
}

void AboutForm::mouseReleaseEvent(QMouseEvent* event)
{
    // A release within startDragDistance of the press, measured as Manhattan length, counts as a
    // click even if the card moved slightly.
    const bool dragged = m_dragging
        && (event->globalPosition().toPoint() - m_pressedAt).manhattanLength() >= QApplication::startDragDistance();
    m_dragging = false;
    // A click closes the window as a right click does; a drag only moves it.
    if (event->button() == Qt::RightButton || (event->button() == Qt::LeftButton && !dragged))
        close();
}

void AboutForm::keyPressEvent(QKeyEvent* event)
{
    // Other keys go to QWidget's default handling.
    if (event->key() == Qt::Key_Escape)
        close();
    else
        QWidget::keyPressEvent(event);
}

void AboutForm::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        close();
}

void AboutForm::closeEvent(QCloseEvent* event)
{
    // m_mainWindow is null when showAbout was given no main window.
    if (m_mainWindow)
        m_mainWindow->setEnabled(true);
    event->accept();
}
