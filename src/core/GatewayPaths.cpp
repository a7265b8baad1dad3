#include "GatewayPaths.h"

#include <QStandardPaths>

namespace GatewayPaths {

QString defaultConfigFile()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
        + QStringLiteral("/Orbelt/diskarium-gateway.ini");
}

QString defaultCacheFile()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation)
        + QStringLiteral("/Orbelt/diskarium-gateway/replies.sqlite");
}

} // namespace GatewayPaths
