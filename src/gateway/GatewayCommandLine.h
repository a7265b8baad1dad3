#pragma once
// The gateway's command line: where to listen and which configuration file to read, or the usage text,
// the version, or a refusal, all decided before anything starts.

#include <QHostAddress>
#include <QString>
#include <QStringList>

namespace GatewayCommandLine {

enum class Action { Run, Help, Version, Error };

/// Where the gateway listens unless told otherwise: this machine only.
inline constexpr quint16 defaultPort = 8150;

struct Result
{
    Action action = Action::Run;
    /// The text to print: usage or version on stdout, the error line on stderr (ends with "\n").
    QString text;
    QHostAddress address = QHostAddress(QHostAddress::LocalHost);
    quint16 port = defaultPort;
    QString configPath; ///< empty: the default file
};

/// arguments: the command line without the program name.
Result parse(const QStringList& arguments);

/// Exit code of a refused command line.
constexpr int errorExitCode = 2;

} // namespace GatewayCommandLine
