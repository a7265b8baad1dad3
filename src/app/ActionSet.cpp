/*
 * Registers commands by objectName in a hash: make() builds one, add() takes one built elsewhere,
 * and get() looks one up by name.
 */
#include "ActionSet.h"

#include <QAction>

ActionSet::ActionSet(QObject* parent)
    : QObject(parent)
{
}

QAction* ActionSet::make(const QString& name, const QString& caption, const QString& hint, const QKeySequence& shortcut)
{
    // The action is parented to this object's parent, so that owner, not the lookup table, decides
    // how long it lives.
    auto* action = new QAction(caption, parent());
    action->setObjectName(name);
    if (!hint.isEmpty()) {
        // The hint is split at the first bar only: "Open|Open a catalogue" gives the tool tip
        // "Open" and the status text "Open a catalogue".
        const int bar = hint.indexOf(QLatin1Char('|'));
        action->setToolTip(bar < 0 ? hint : hint.left(bar));
        action->setStatusTip(bar < 0 ? hint : hint.mid(bar + 1));
    }
    if (!shortcut.isEmpty())
        action->setShortcut(shortcut);
    // A repeated name replaces the earlier entry.
    m_actions.insert(name, action);
    return action;
}

void ActionSet::add(QAction* action)
{
    m_actions.insert(action->objectName(), action);
}

QAction* ActionSet::get(const QString& name) const
{
    // An unknown name asserts in debug builds; otherwise QHash::value gives nullptr.
    QAction* action = m_actions.value(name);
    Q_ASSERT_X(action, "ActionSet::get", qPrintable(name));
    return action;
}
