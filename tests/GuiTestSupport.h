#pragma once
// Starting the real program for GUI tests: a temporary data folder and settings file, the scripted
// message seam installed, and the window shown the way main() shows it.

#include "AppSettings.h"
#include "Application.h"
#include "BaseDataModule.h"
#include "CatalogueModel.h"
#include "Dataset.h"
#include "EditForm.h"
#include "MainForm.h"
#include "MessageService.h"

#include <QAction>
#include <QDir>
#include <QMenu>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

/// Types text into a widget key by key, as a user would (every character, Cyrillic included).
inline void typeText(QWidget* widget, const QString& text)
{
    for (const QChar c : text)
        QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(c), Qt::NoModifier);
}

/// What opening a menu does before it shows: its aboutToShow handlers bring its marks up to date.
inline void openingMenu(QWidget* window, const char* menuName)
{
    auto* menu = window->findChild<QMenu*>(QString::fromLatin1(menuName));
    QVERIFY2(menu, menuName);
    emit menu->aboutToShow();
}

/// Runs a command as its menu entry or button would: a disabled command cannot run, so a test that
/// triggers one fails here instead of passing without the command having run.
inline void triggerAction(MainForm* window, const char* name)
{
    QAction* action = window->action(QString::fromLatin1(name));
    QVERIFY2(action, name);
    QVERIFY2(action->isEnabled(), qPrintable(QStringLiteral("%1 is disabled").arg(QString::fromLatin1(name))));
    action->trigger();
}

/// A disk editor of its own over the running program, as the record commands make theirs.
inline std::unique_ptr<EditForm> makeEditor(Application* app)
{
    return std::make_unique<EditForm>(app->catalogue(), app->mainForm()->pictureCommands(), app->settings(),
                                      app->mainForm());
}

/// "Редактировать"'s hand-over on the disk with this key, shown without waiting for the editor to close.
inline void openEditorOnDisk(EditForm* editor, BaseDataModule* data, qint64 key)
{
    QVERIFY(data->diskQuery()->locate(QStringLiteral("Key"), key));
    QVERIFY(editor->beginDisk(key));
    editor->open();
    QTRY_VERIFY(editor->isVisible());
}

/// "Новый"'s hand-over: a new disk with its defaults; returns its key.
inline qint64 openEditorOnNewDisk(EditForm* editor, BaseDataModule* data)
{
    if (!editor->beginNewDisk())
        return -1;
    editor->open();
    if (!QTest::qWaitFor([&] { return editor->isVisible(); }))
        qWarning("editor not shown");
    return data->diskTable()->value(QStringLiteral("Key")).toLongLong();
}

class ProgramFixture
{
public:
    ProgramFixture()
        : m_dataFolder(m_dir.path() + QStringLiteral("/data"))
        , m_ini(m_dir.path() + QStringLiteral("/settings.ini"))
    {
        QDir().mkpath(m_dataFolder);
        MessageService::setInstance(&messages);
    }
    ~ProgramFixture() { MessageService::setInstance(nullptr); }

    QString dataFolder() const { return m_dataFolder; }
    QString databaseFile() const { return m_dataFolder + QStringLiteral("/KVRBase.kvd"); }
    QString iniFile() const { return m_ini; }

    void markWasRun()
    {
        QSettings raw(m_ini, QSettings::IniFormat);
        raw.setValue(QStringLiteral("SoftWare/Orbelt/Diskarium/WasRun"), 1);
    }

    /// Starts the program and waits until its first showing has opened the catalogue.
    std::unique_ptr<Application> start()
    {
        auto app = std::make_unique<Application>(QStringList { QStringLiteral("-basepath=") + m_dataFolder },
                                                 std::make_unique<AppSettings>(m_ini));
        app->mainForm()->show();
        if (!QTest::qWaitFor([&] { return app->mainForm()->isStarted(); }, 5000))
            qWarning("main window did not start");
        return app;
    }

    ScriptedMessageService messages;

private:
    QTemporaryDir m_dir;
    QString m_dataFolder;
    QString m_ini;
};
