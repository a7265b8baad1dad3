#pragma once
// When the automatic backup at close is due. The last backup's day is kept as the Windows version
// kept it, a number of days since 30 December 1899 (a whole number, since the program writes no time
// of day), so that settings carried over from it keep their meaning.

#include <QDate>
#include <QtGlobal>

namespace AutoBackupSchedule {

/// Days from 30 December 1899 to date.
qint64 dayNumber(const QDate& date);

/// The nearest whole number, halves to even (2.5 gives 2, 3.5 gives 4).
qint64 roundHalfEven(double value);

/// Whether a backup is due at a close on today: never for days < 0; otherwise when at least days
/// whole days have passed since lastBackup (a day number, rounded). A lastBackup after today can only
/// come from a clock that was wrong then or is wrong now; waiting for it could stop backups for years,
/// so it counts as due.
bool isDue(int days, double lastBackup, const QDate& today);

} // namespace AutoBackupSchedule
