#include "CommandLine.h"

#include "VersionInfo.h"

namespace CommandLine {

namespace {

    // QApplication takes these itself, with either one or two leading dashes; the ones in the first
    // list are followed by a value, as the next argument or after "=".
    const char* const qtOptionsWithValue[]
        = { "platform",    "platformpluginpath", "platformtheme", "plugin",     "qwindowgeometry",
            "qwindowicon", "qwindowtitle",       "style",         "stylesheet", "session",
            "display",     "geometry",           "title",         "name",       "qmljsdebugger" };
    const char* const qtFlags[] = { "reverse", "widgetcount", "nograb", "dograb", "sync", "testability" };

    // Returns how many arguments a Qt option at arguments[i] takes (0 when it is not one of Qt's).
    int qtOptionLength(const QStringList& arguments, int i)
    {
        QString word = arguments.at(i);
        if (!word.startsWith(QLatin1Char('-')))
            return 0;
        word.remove(0, word.startsWith(QLatin1String("--")) ? 2 : 1);
        for (const char* option : qtOptionsWithValue) {
            const QLatin1String name(option);
            if (word == name)
                return i + 1 < arguments.size() ? 2 : 0;
            if (word.startsWith(name + QLatin1Char('=')))
                return 1;
        }
        for (const char* flag : qtFlags) {
            if (word == QLatin1String(flag))
                return 1;
        }
        return 0;
    }

    QString usage()
    {
        return QStringLiteral("Использование: diskarium [-basepath=ПАПКА] [ПАРАМЕТРЫ]\n"
                              "Diskarium — каталог личной коллекции дисков.\n"
                              "\n"
                              "  -basepath=ПАПКА  папка данных с каталогом KVRBase.kvd (только первым\n"
                              "                   аргументом; по умолчанию ~/.local/share/Diskarium/)\n"
                              "  -h, --help       показать эту справку и выйти\n"
                              "  -v, --version    показать версию и выйти\n"
                              "\n"
                              "Принимаются также параметры Qt, например -platform и -style.\n");
    }

} // namespace

Result parse(const QStringList& arguments)
{
    for (int i = 0; i < arguments.size();) {
        const QString& argument = arguments.at(i);
        if (argument == QLatin1String("-h") || argument == QLatin1String("--help"))
            return { Action::Help, usage() };
        if (argument == QLatin1String("-v") || argument == QLatin1String("--version"))
            return { Action::Version,
                     QStringLiteral("Diskarium ") + formatVersionText(programVersion(), 3) + QLatin1Char('\n') };
        if (i == 0 && argument.startsWith(QLatin1String("-basepath="))) {
            ++i;
            continue;
        }
        if (const int taken = qtOptionLength(arguments, i)) {
            i += taken;
            continue;
        }
        const QString what = argument.startsWith(QLatin1Char('-')) ? QStringLiteral("неизвестный параметр")
                                                                   : QStringLiteral("лишний аргумент");
        return { Action::Error, QStringLiteral("diskarium: %1 «%2»; справка: diskarium --help\n").arg(what, argument) };
    }
    return {};
}

} // namespace CommandLine
