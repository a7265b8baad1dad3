#include "AppSettings.h"
#include "Application.h"
#include "MainForm.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Orbelt"));
    QApplication::setApplicationName(QStringLiteral("Diskarium"));

    Application program(QApplication::arguments().mid(1), std::make_unique<AppSettings>());
    program.mainForm()->show();
    return QApplication::exec();
}
