#include "ProgressAnimation.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>
#include <QtMath>

namespace {
constexpr int FrameMs = 40;
constexpr int FrameWidth = 34; // one picture of the strip, sprockets included
constexpr int StripStep = 2; // pixels the strip moves a frame
} // namespace

ProgressAnimation::ProgressAnimation(QWidget* parent)
    : QWidget(parent)
    , m_timer(new QTimer(this))
{
    setObjectName(QStringLiteral("ProgressGIFAnimator"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    m_timer->setInterval(FrameMs);
    connect(m_timer, &QTimer::timeout, this, [this] {
        ++m_frame;
        update();
    });
}

void ProgressAnimation::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    m_timer->start();
}

void ProgressAnimation::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    m_timer->stop();
}

void ProgressAnimation::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF area = rect();
    QLinearGradient sky(area.topLeft(), area.bottomLeft());
    sky.setColorAt(0, QColor(0x24, 0x2b, 0x3a));
    sky.setColorAt(1, QColor(0x3d, 0x4a, 0x63));
    p.fillRect(area, sky);

    const qreal radius = qMin(area.height() / 2 - 6, 30.0);
    const QPointF hub(area.left() + radius + 10, area.center().y());
    // The strip runs from the reel to the right edge, pictures lighting up as they pass.
    const qreal stripTop = area.center().y() - 16;
    const QRectF strip(hub.x(), stripTop, area.right() - hub.x(), 32);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x11, 0x13, 0x18));
    p.drawRect(strip);
    const int offset = (m_frame * StripStep) % FrameWidth;
    p.save();
    p.setClipRect(strip.adjusted(radius, 0, 0, 0));
    // Each picture keeps its colour as it moves: its number counts back by the frames passed.
    const int passed = (m_frame * StripStep) / FrameWidth;
    int k = 0;
    for (qreal x = strip.left() + radius - FrameWidth + offset; x < strip.right(); x += FrameWidth, ++k) {
        p.setBrush(QColor(0xe8, 0xe8, 0xe8));
        for (int hole = 0; hole < 3; ++hole) {
            const qreal hx = x + 4 + hole * 10;
            p.drawRoundedRect(QRectF(hx, stripTop + 2, 5, 4), 1, 1);
            p.drawRoundedRect(QRectF(hx, stripTop + 26, 5, 4), 1, 1);
        }
        static const QColor pictures[]
            = { QColor(0xe0, 0x9f, 0x3e), QColor(0x6f, 0xa8, 0xdc), QColor(0x93, 0xc4, 0x7d) };
        p.setBrush(pictures[((k - passed) % 3 + 3) % 3]);
        p.drawRect(QRectF(x + 3, stripTop + 8, FrameWidth - 6, 16));
    }
    p.restore();
    // The reel over the strip's start turns; its holes give the motion away.
    p.setPen(QPen(QColor(0xd9, 0xdd, 0xe4), 2));
    p.setBrush(QColor(0x59, 0x63, 0x75));
    p.drawEllipse(hub, radius, radius);
    p.setBrush(QColor(0x24, 0x2b, 0x3a));
    const qreal angle = m_frame * 9.0;
    for (int i = 0; i < 5; ++i) {
        const qreal a = qDegreesToRadians(angle + i * 72.0);
        const QPointF c = hub + QPointF(qCos(a), qSin(a)) * radius * 0.55;
        p.drawEllipse(c, radius * 0.22, radius * 0.22);
    }
    p.drawEllipse(hub, radius * 0.12, radius * 0.12);
}
