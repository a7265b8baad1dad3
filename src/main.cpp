#include "AppSettings.h"
#include "Application.h"
#include "CommandLine.h"
#include "MainForm.h"

#include <QApplication>

#include <cstdio>

int main(int argc, char* argv[])
{
    // Usage, version and refusals are answered before QApplication exists, so they need no display.
    QStringList raw;
    for (int i = 1; i < argc; ++i)
        raw << QString::fromLocal8Bit(argv[i]);
    const CommandLine::Result command = CommandLine::parse(raw);
    if (command.action != CommandLine::Action::Run) {
        const QByteArray text = command.text.toLocal8Bit();
        std::FILE* out = command.action == CommandLine::Action::Error ? stderr : stdout;
        std::fwrite(text.constData(), 1, size_t(text.size()), out);
        return command.action == CommandLine::Action::Error ? CommandLine::errorExitCode : 0;
    }

    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Orbelt"));
    QApplication::setApplicationName(QStringLiteral("Diskarium"));
    // Ties the windows to the installed desktop entry (its name and icon in docks and task bars).
    QGuiApplication::setDesktopFileName(QStringLiteral("org.orbelt.Diskarium"));

    Application program(QApplication::arguments().mid(1), std::make_unique<AppSettings>());
    program.mainForm()->show();
    return QApplication::exec();
}
