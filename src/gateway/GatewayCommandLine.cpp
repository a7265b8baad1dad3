#include "GatewayCommandLine.h"

#include "VersionInfo.h"

namespace GatewayCommandLine {

namespace {

    QString usage()
    {
        return QStringLiteral(
            "Использование: diskarium-gateway [--listen АДРЕС:ПОРТ] [--config ФАЙЛ]\n"
            "Шлюз сведений о фильмах для Diskarium: отвечает программе на поиск фильмов, сведения о фильме\n"
            "и списки постеров, беря их с kinopoisk.dev или TMDb по ключу пользователя.\n"
            "\n"
            "  --listen АДРЕС:ПОРТ  где принимать запросы (по умолчанию 127.0.0.1:8150;\n"
            "                       адрес IPv6 — в квадратных скобках: [::1]:8150)\n"
            "  --config ФАЙЛ        файл настроек (по умолчанию ~/.config/Orbelt/diskarium-gateway.ini;\n"
            "                       если его нет, создаётся образец)\n"
            "  -h, --help           показать эту справку и выйти\n"
            "  -v, --version        показать версию и выйти\n");
    }

    Result finish(Action action, const QString& text)
    {
        Result result;
        result.action = action;
        result.text = text;
        return result;
    }

    Result refuse(const QString& what, const QString& argument)
    {
        return finish(
            Action::Error,
            QStringLiteral("diskarium-gateway: %1 «%2»; справка: diskarium-gateway --help\n").arg(what, argument));
    }

    bool parseListen(const QString& text, QHostAddress* address, quint16* port)
    {
        const qsizetype colon = text.lastIndexOf(QLatin1Char(':'));
        if (colon <= 0)
            return false;
        QString host = text.left(colon);
        if (host.startsWith(QLatin1Char('[')) && host.endsWith(QLatin1Char(']')))
            host = host.mid(1, host.size() - 2);
        else if (host.contains(QLatin1Char(':')))
            return false; // an IPv6 address needs its brackets, or the port could not be told apart
        bool ok = false;
        const uint number = text.mid(colon + 1).toUInt(&ok);
        if (!ok || number > 65535)
            return false;
        const QHostAddress parsed
            = host == QLatin1String("localhost") ? QHostAddress(QHostAddress::LocalHost) : QHostAddress(host);
        if (parsed.isNull())
            return false;
        *address = parsed;
        *port = quint16(number);
        return true;
    }

} // namespace

Result parse(const QStringList& arguments)
{
    Result result;
    for (int i = 0; i < arguments.size(); ++i) {
        const QString& argument = arguments.at(i);
        if (argument == QLatin1String("-h") || argument == QLatin1String("--help"))
            return finish(Action::Help, usage());
        if (argument == QLatin1String("-v") || argument == QLatin1String("--version"))
            return finish(Action::Version,
                          QStringLiteral("diskarium-gateway ") + formatVersionText(programVersion(), 2)
                              + QLatin1Char('\n'));
        QString option = argument;
        QString value;
        const qsizetype equals = argument.indexOf(QLatin1Char('='));
        const bool inline_ = argument.startsWith(QLatin1String("--")) && equals > 0;
        if (inline_) {
            option = argument.left(equals);
            value = argument.mid(equals + 1);
        }
        if (option != QLatin1String("--listen") && option != QLatin1String("--config")) {
            return refuse(argument.startsWith(QLatin1Char('-')) ? QStringLiteral("неизвестный параметр")
                                                                : QStringLiteral("лишний аргумент"),
                          argument);
        }
        if (!inline_) {
            if (i + 1 >= arguments.size())
                return refuse(QStringLiteral("не задано значение параметра"), option);
            value = arguments.at(++i);
        }
        if (option == QLatin1String("--listen")) {
            if (!parseListen(value, &result.address, &result.port))
                return refuse(QStringLiteral("адрес не в виде АДРЕС:ПОРТ"), value);
        } else {
            if (value.isEmpty())
                return refuse(QStringLiteral("не задано значение параметра"), option);
            result.configPath = value;
        }
    }
    return result;
}

} // namespace GatewayCommandLine
