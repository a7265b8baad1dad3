#pragma once
// What the command line asks for before any window exists: the usage text, the version, a refusal of
// an option the program does not know, or the normal start. The data folder itself is read by
// DataFolder::fromArguments from the same arguments.

#include <QString>
#include <QStringList>

namespace CommandLine {

enum class Action { Run, Help, Version, Error };

struct Result
{
    Action action = Action::Run;
    /// The text to print: usage or version on stdout, the error line on stderr (ends with "\n").
    QString text;
};

/// arguments: the command line without the program name. The first argument may be "-basepath=" +
/// folder; Qt's own options (-platform, -style, ...) are left for QApplication.
Result parse(const QStringList& arguments);

/// Exit code of a refused command line.
constexpr int errorExitCode = 2;

} // namespace CommandLine
