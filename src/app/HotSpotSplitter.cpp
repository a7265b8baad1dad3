#include "HotSpotSplitter.h"

#include <QResizeEvent>
#include <QSplitterHandle>
#include <QToolButton>

namespace {

const char* const HotSpotName = "HotSpot";

class HotSpotHandle : public QSplitterHandle
{
public:
    HotSpotHandle(Qt::Orientation orientation, HotSpotSplitter* parent)
        : QSplitterHandle(orientation, parent)
    {
        auto* button = new QToolButton(this);
        button->setObjectName(QString::fromLatin1(HotSpotName));
        button->setAutoRaise(true);
        button->setCursor(Qt::PointingHandCursor);
        button->setFocusPolicy(Qt::NoFocus);
        connect(button, &QToolButton::clicked, parent, &HotSpotSplitter::toggleSecond);
        m_button = button;
    }

protected:
    void resizeEvent(QResizeEvent* event) override
    {
        QSplitterHandle::resizeEvent(event);
        const int length = 48;
        if (orientation() == Qt::Horizontal)
            m_button->setGeometry(0, (height() - length) / 2, width(), length);
        else
            m_button->setGeometry((width() - length) / 2, 0, length, height());
    }

private:
    QToolButton* m_button;
};

} // namespace

HotSpotSplitter::HotSpotSplitter(Qt::Orientation orientation, QWidget* parent)
    : QSplitter(orientation, parent)
{
    connect(this, &QSplitter::splitterMoved, this, &HotSpotSplitter::refreshHotSpot);
}

QSplitterHandle* HotSpotSplitter::createHandle()
{
    return new HotSpotHandle(orientation(), this);
}

bool HotSpotSplitter::isSecondCollapsed() const
{
    const QList<int> s = sizes();
    return s.size() == 2 && s[1] == 0 && s[0] > 0;
}

void HotSpotSplitter::toggleSecond()
{
    const QList<int> s = sizes();
    if (s.size() != 2)
        return;
    if (isSecondCollapsed()) {
        const int total = s[0] + s[1];
        const int before = m_expandedSizes.value(0) + m_expandedSizes.value(1);
        if (before > 0)
            setSizes({ total * m_expandedSizes[0] / before, total - total * m_expandedSizes[0] / before });
        else
            setSizes({ total / 2, total - total / 2 });
    } else {
        m_expandedSizes = s;
        setCollapsible(1, true);
        setSizes({ s[0] + s[1], 0 });
    }
    refreshHotSpot();
}

void HotSpotSplitter::refreshHotSpot()
{
    const bool collapsed = isSecondCollapsed();
    if (auto* button = handle(1) ? handle(1)->findChild<QToolButton*>(QString::fromLatin1(HotSpotName)) : nullptr) {
        const bool horizontal = orientation() == Qt::Horizontal;
        button->setArrowType(collapsed ? (horizontal ? Qt::LeftArrow : Qt::UpArrow)
                                       : (horizontal ? Qt::RightArrow : Qt::DownArrow));
        button->setToolTip(collapsed ? QStringLiteral("Показать правую панель")
                                     : QStringLiteral("Скрыть правую панель"));
    }
}
