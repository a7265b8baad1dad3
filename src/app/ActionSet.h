#pragma once
// The main window's commands by name: each QAction carries its objectName, and the parts of the
// main window (list pages, filters, record commands, information panel) find the commands they
// drive here instead of asking the window. Owned by the main window.

#include <QHash>
#include <QKeySequence>
#include <QObject>
#include <QString>

class QAction;

class ActionSet : public QObject
{
    Q_OBJECT
public:
    explicit ActionSet(QObject* parent);

    /// Makes a command; a hint of two parts "short|long" gives the short part as tool tip and the
    /// long one as status bar text, one part serves as both.
    QAction* make(const QString& name, const QString& caption, const QString& hint = QString(),
                  const QKeySequence& shortcut = QKeySequence());
    /// Registers a command made elsewhere (a menu's own action) under its objectName.
    void add(QAction* action);
    QAction* get(const QString& name) const;
    QAction* operator[](const QString& name) const { return get(name); }

private:
    QHash<QString, QAction*> m_actions;
};
