#include "ViewOptions.h"

#include "ActionSet.h"
#include "AppSettings.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QDateTime>
#include <QMenu>
#include <QMenuBar>
#include <QSettings>
#include <QToolBar>

namespace {
const char* const AnimationNames[][2] = { { "NoneButton", "Без анимации" },
                                          { "FadeButton", "Угасание" },
                                          { "SlideButton", "Соскальзывание" },
                                          { "UnfoldButton", "Развёртывание" },
                                          { "RandomButton", "Случайный выбор" } };
const char* const StyleNames[][2]
    = { { "FlatButton", "Стандартный" }, { "XPButton", "Windows XP" }, { "OfficeButton", "Office 2003" } };
} // namespace

ViewOptions::ViewOptions(AppSettings* settings, ActionSet* actions, QMenuBar* menuBar, const QList<QToolBar*>& toolBars,
                         QObject* parent)
    : QObject(parent)
    , m_settings(settings)
    , m_actions(actions)
    , m_menuBar(menuBar)
    , m_toolBars(toolBars)
{
}

void ViewOptions::buildMenu(QMenu* view)
{
    QMenu* animation = view->findChild<QMenu*>(QStringLiteral("AnimItem"));
    auto* animationGroup = new QActionGroup(this);
    for (int tag = 1; tag <= 5; ++tag) {
        QAction* a = m_actions->make(QString::fromUtf8(AnimationNames[tag - 1][0]),
                                     QString::fromUtf8(AnimationNames[tag - 1][1]));
        a->setCheckable(true);
        a->setData(tag);
        animationGroup->addAction(a);
        animation->addAction(a);
        connect(a, &QAction::triggered, this, [this, tag] { setMenuAnimation(tag); });
    }
    QMenu* styleMenu = view->findChild<QMenu*>(QStringLiteral("StyleItem"));
    auto* styleGroup = new QActionGroup(this);
    for (int tag = 1; tag <= 3; ++tag) {
        QAction* a
            = m_actions->make(QString::fromUtf8(StyleNames[tag - 1][0]), QString::fromUtf8(StyleNames[tag - 1][1]));
        a->setCheckable(true);
        styleGroup->addAction(a);
        styleMenu->addAction(a);
        connect(a, &QAction::triggered, this, [this, tag] { setMenuStyle(tag); });
    }
    view->addAction(m_actions->get(QStringLiteral("LargeButton")));
    connect(m_actions->get(QStringLiteral("LargeButton")), &QAction::triggered, this, &ViewOptions::setLargeIcons);
    connect(styleMenu, &QMenu::aboutToShow, this, [this] {
        m_actions->get(QString::fromUtf8(StyleNames[qBound(1, m_menuStyle, 3) - 1][0]))->setChecked(true);
    });
}

void ViewOptions::load()
{
    setLargeIcons(m_settings->largeIcons());
    setMenuAnimation(m_settings->menuAnimation());
    setMenuStyle(m_settings->menuStyle(2));
}

void ViewOptions::save()
{
    m_settings->setMenuStyle(m_menuStyle);
    m_settings->setLargeIcons(m_actions->get(QStringLiteral("LargeButton"))->isChecked());
    m_settings->setMenuAnimation(m_menuAnimation);
}

QString ViewOptions::styleSheet(int style)
{
    // Three looks of the menus and bars: plain flat, the default raised one, and blue gradients.
    static const char* const sheets[]
        = { "QMenu { border: 1px solid #a0a0a0; } QToolBar { border: none; }", "",
            "QMenuBar, QToolBar { background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #e3efff, stop:1 #afd2ff);"
            " border: none; color: black; }"
            " QToolBar QToolButton, QToolBar QLabel { background: transparent; color: black; }"
            " QMenu { background: #fcfcf9; border: 1px solid #002d96; }"
            " QMenu::item:selected { background: #ffeec2; color: black; border: 1px solid #000080; }" };
    return QString::fromLatin1(sheets[qBound(1, style, 3) - 1]);
}

QSize ViewOptions::iconSize(bool large)
{
    return large ? QSize(24, 24) : QSize(16, 16);
}

void ViewOptions::applyLook(AppSettings* settings, const QList<QToolBar*>& bars)
{
    const QString sheet = styleSheet(settings->menuStyle(2));
    const QSize size = iconSize(settings->largeIcons());
    for (QToolBar* bar : bars) {
        bar->setStyleSheet(sheet);
        bar->setIconSize(size);
    }
}

void ViewOptions::setMenuStyle(int style)
{
    if (style < 1 || style > 3)
        return;
    m_menuStyle = style;
    // Kept at once as well as at close: the other windows with bars take the look from the settings.
    m_settings->setMenuStyle(style);
    m_menuBar->setStyleSheet(styleSheet(style));
    for (QToolBar* bar : m_toolBars)
        bar->setStyleSheet(styleSheet(style));
}

void ViewOptions::setMenuAnimation(int tag)
{
    m_menuAnimation = qBound(1, tag, 5);
    m_settings->setMenuAnimation(m_menuAnimation);
    int effect = m_menuAnimation;
    if (effect == 5)
        effect = 2 + int(QDateTime::currentMSecsSinceEpoch() % 3);
    QApplication::setEffectEnabled(Qt::UI_AnimateMenu, effect == 3 || effect == 4);
    QApplication::setEffectEnabled(Qt::UI_FadeMenu, effect == 2);
    m_actions->get(QString::fromUtf8(AnimationNames[m_menuAnimation - 1][0]))->setChecked(true);
}

void ViewOptions::setLargeIcons(bool large)
{
    m_actions->get(QStringLiteral("LargeButton"))->setChecked(large);
    m_settings->setLargeIcons(large);
    for (QToolBar* bar : m_toolBars)
        bar->setIconSize(iconSize(large));
}
