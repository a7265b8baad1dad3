#pragma once
// The program started as main() starts it, on a given data folder and settings file, with its
// message boxes answered by a script, for the benchmarks that drive its windows. The constructor
// returns once the main window has opened the catalogue; the destructor closes the window.

#include "AppSettings.h"
#include "Application.h"
#include "MainForm.h"
#include "MessageService.h"

#include <QApplication>

#include <memory>

class BenchProgram
{
public:
    BenchProgram(const QString& dataFolder, const QString& settingsFile)
    {
        MessageService::setInstance(&m_messages);
        m_program = std::make_unique<Application>(QStringList { QStringLiteral("-basepath=") + dataFolder },
                                                  std::make_unique<AppSettings>(settingsFile));
        MainForm* form = m_program->mainForm();
        form->show();
        while (!form->isStarted())
            QApplication::processEvents();
        QApplication::processEvents();
    }
    ~BenchProgram()
    {
        m_program->mainForm()->close();
        m_program.reset();
        MessageService::setInstance(nullptr);
    }
    BenchProgram(const BenchProgram&) = delete;
    BenchProgram& operator=(const BenchProgram&) = delete;

    Application* operator->() const { return m_program.get(); }
    /// Answers for the questions and file dialogs the benchmark runs into.
    ScriptedMessageService& messages() { return m_messages; }

private:
    ScriptedMessageService m_messages;
    std::unique_ptr<Application> m_program;
};
