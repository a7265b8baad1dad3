#pragma once
// The View menu's options of the main window: the menu style ("Style"), the menu animation and the
// tool bars' icon size (kept with the bar layout under "Bars", as soon as they change, so that the
// comment editor's bars look the same). Owned by the main window; it styles
// the menu bar and tool bars it is given.

#include <QList>
#include <QObject>
#include <QSize>
#include <QString>

class ActionSet;
class AppSettings;
class QMenu;
class QMenuBar;
class QToolBar;

class ViewOptions : public QObject
{
    Q_OBJECT
public:
    ViewOptions(AppSettings* settings, ActionSet* actions, QMenuBar* menuBar, const QList<QToolBar*>& toolBars,
                QObject* parent);

    /// Adds the animation, style and icon-size entries to the View menu.
    void buildMenu(QMenu* view);
    /// Takes the options of the last run.
    void load();
    /// Keeps the options for the next run.
    void save();

    int menuStyle() const { return m_menuStyle; }
    /// The look of a menu style and of the icon size, for every window with tool bars.
    static QString styleSheet(int style);
    static QSize iconSize(bool large);
    /// Gives bars of another window the main window's current menu style and icon size.
    static void applyLook(AppSettings* settings, const QList<QToolBar*>& bars);
    int menuAnimation() const { return m_menuAnimation; }

public slots:
    /// Menu style 1 standard flat, 2 Windows XP, 3 Office 2003; other values are ignored.
    void setMenuStyle(int style);
    /// Menu animation by tag: 1 none, 2 fade, 3 slide, 4 unfold, 5 random.
    void setMenuAnimation(int tag);
    void setLargeIcons(bool large);

private:
    AppSettings* m_settings;
    ActionSet* m_actions;
    QMenuBar* m_menuBar;
    QList<QToolBar*> m_toolBars;
    int m_menuStyle = 2;
    int m_menuAnimation = 1;
};
