#include "DataFolder.h"

#include <QDir>
#include <QStandardPaths>

namespace DataFolder {

QString withTrailingSeparator(const QString& folder)
{
    if (folder.isEmpty())
        return folder;
    QString out = QDir::fromNativeSeparators(folder);
    if (!out.endsWith(QLatin1Char('/')))
        out += QLatin1Char('/');
    return out;
}

QString fromArguments(const QStringList& arguments, const QString& defaultFolder)
{
    static const QLatin1String prefix("-basepath=");
    // Only a first argument that starts with the switch names the folder; a path glued to it
    // without a separator would otherwise put "KVRBase.kvd" beside the folder instead of in it.
    if (!arguments.isEmpty() && arguments.first().startsWith(prefix)) {
        const QString folder = arguments.first().mid(int(prefix.size()));
        if (!folder.isEmpty())
            return withTrailingSeparator(folder);
    }
    return withTrailingSeparator(defaultFolder);
}

QString defaultFolder()
{
    QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (base.isEmpty())
        base = QDir::homePath() + QStringLiteral("/.local/share");
    return withTrailingSeparator(base + QStringLiteral("/Diskarium"));
}

} // namespace DataFolder
