#include "AutoBackupSchedule.h"

#include <cmath>
#include <limits>

namespace AutoBackupSchedule {

qint64 dayNumber(const QDate& date)
{
    return QDate(1899, 12, 30).daysTo(date);
}

qint64 roundHalfEven(double value)
{
    // Far outside any real date; clamping keeps the conversion below defined.
    constexpr double limit = 1e15;
    if (!std::isfinite(value))
        return 0;
    if (value > limit)
        return qint64(limit);
    if (value < -limit)
        return -qint64(limit);
    const double lower = std::floor(value);
    const double fraction = value - lower;
    qint64 result = qint64(lower);
    if (fraction > 0.5 || (fraction == 0.5 && result % 2 != 0))
        ++result;
    return result;
}

bool isDue(int days, double lastBackup, const QDate& today)
{
    if (days < 0)
        return false;
    const qint64 elapsed = dayNumber(today) - roundHalfEven(lastBackup);
    return elapsed < 0 || elapsed >= days;
}

} // namespace AutoBackupSchedule
