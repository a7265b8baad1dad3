#pragma once
// Where the companion gateway keeps its files, shared by the gateway itself and by the program that
// starts it and shows where its settings are: both must name the same file.

#include <QString>

namespace GatewayPaths {

/// The gateway's executable name, looked for beside the program and on PATH.
inline const QString ProgramName = QStringLiteral("diskarium-gateway");

/// The configuration file the gateway reads when no --config is given.
QString defaultConfigFile();
/// The reply cache the gateway keeps unless its configuration names another file.
QString defaultCacheFile();

} // namespace GatewayPaths
