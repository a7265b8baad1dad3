#pragma once
// Where the catalogue lives: the data folder is the prefix of every data path and ends with "/".

#include <QString>
#include <QStringList>

namespace DataFolder {

/// The folder from the program's arguments (without the program name): "-basepath=" + folder as
/// the first argument, otherwise defaultFolder. The result always ends with "/".
QString fromArguments(const QStringList& arguments, const QString& defaultFolder);

/// The Diskarium folder in the user's data location, ending with "/".
QString defaultFolder();

/// Makes sure a folder path ends with exactly one "/" (an empty path stays empty).
QString withTrailingSeparator(const QString& folder);

} // namespace DataFolder
