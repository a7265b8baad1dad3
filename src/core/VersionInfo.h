#pragma once
// Version text of an executable: "major[.minor[.release[ build N]]]" by detail level 0 to 3.

#include <QString>

struct FileVersion
{
    int major = 0;
    int minor = 0;
    int release = 0;
    int build = 0;
    bool valid = false;
};

/// The program's name as the build gives it.
QString programName();
/// The version the program was built with.
FileVersion programVersion();
/// The version of a file: the program's own for the running executable; others carry none here.
FileVersion fileVersion(const QString& fileName);
/// Formats by detail: 0 "3", 1 "3.0", 2 "3.0.1", 3 "3.0.1 build 136"; an invalid version gives "".
QString formatVersionText(const FileVersion& version, int detail);
/// GetFileVersionText: fileVersion() formatted by detail.
QString getFileVersionText(const QString& fileName, int detail);
