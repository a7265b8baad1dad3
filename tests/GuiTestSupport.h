#pragma once
// Starting the real program for GUI tests: a temporary data folder and settings file, the scripted
// message seam installed, and the window shown the way main() shows it.

#include "AppSettings.h"
#include "Application.h"
#include "MainForm.h"
#include "MessageService.h"

#include <QDir>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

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
        auto app = std::make_unique<Application>(QStringList{QStringLiteral("-basepath=") + m_dataFolder},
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
