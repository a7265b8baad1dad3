// When the automatic backup at close runs: the day count of the stored "Date" (days since
// 30 December 1899), rounding of a stored time of day, and the periods.

#include "AutoBackupSchedule.h"

#include <QTest>

// Table-driven checks of three static functions of AutoBackupSchedule. dayNumber counts a QDate's
// days from the origin. roundHalfEven turns a stored fractional day value into a whole day. isDue
// decides, from a period in days and the stored last-backup value, whether a backup is due on a
// given date. isDue is always run against 15 March 2024; the dayNumber rows confirm its day
// number, 45366, and the isDue rows use that number as today.
class TestAutoBackupSchedule : public QObject
{
    Q_OBJECT
private slots:
    void dayNumber_data();
    void dayNumber();
    void roundHalfEven_data();
    void roundHalfEven();
    void isDue_data();
    void isDue();
};

void TestAutoBackupSchedule::dayNumber_data()
{
    QTest::addColumn<QDate>("date");
    QTest::addColumn<qint64>("expected");
    // Values as the Windows date type counts them.
    QTest::newRow("origin") << QDate(1899, 12, 30) << qint64(0);
    QTest::newRow("1 January 1900") << QDate(1900, 1, 2) << qint64(3);
    // From the origin to 1 January 1900 is 2 days. The 100 years from there to 2000 add 36524
    // days, 24 of them leap days because 1900 is not a leap year, giving 36526.
    QTest::newRow("1 January 2000") << QDate(2000, 1, 1) << qint64(36526);
    QTest::newRow("leap day 2024") << QDate(2024, 2, 29) << qint64(45351);
    // The leap day plus 15 more days reaches 15 March, so 45351 + 15 = 45366.
    QTest::newRow("15 March 2024") << QDate(2024, 3, 15) << qint64(45366);
}

void TestAutoBackupSchedule::dayNumber()
{
    QFETCH(QDate, date);
    QFETCH(qint64, expected);
    QCOMPARE(AutoBackupSchedule::dayNumber(date), expected);
}

void TestAutoBackupSchedule::roundHalfEven_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<qint64>("expected");
    QTest::newRow("whole") << 45366.0 << qint64(45366);
    QTest::newRow("morning") << 45366.25 << qint64(45366);
    QTest::newRow("evening") << 45366.75 << qint64(45367);
    // Ties go to the even neighbour: a half above 45366 stays at 45366, a half above 45367 goes up
    // to 45368, and -2.5 goes to -2.
    QTest::newRow("noon, even below") << 45366.5 << qint64(45366);
    QTest::newRow("noon, odd below") << 45367.5 << qint64(45368);
    QTest::newRow("negative half") << -2.5 << qint64(-2);
    QTest::newRow("negative") << -2.75 << qint64(-3);
    // Values with no whole day give 0, and 1e300 is held at 10^15 rather than overflowing qint64.
    QTest::newRow("not a number") << qQNaN() << qint64(0);
    QTest::newRow("infinite") << qInf() << qint64(0);
    QTest::newRow("huge") << 1e300 << qint64(1000000000000000LL);
}

void TestAutoBackupSchedule::roundHalfEven()
{
    QFETCH(double, value);
    QFETCH(qint64, expected);
    QCOMPARE(AutoBackupSchedule::roundHalfEven(value), expected);
}

void TestAutoBackupSchedule::isDue_data()
{
    QTest::addColumn<int>("days");
    QTest::addColumn<double>("lastBackup");
    QTest::addColumn<bool>("due");
    const double today = 45366; // 15 March 2024
    QTest::newRow("off") << -1 << 0.0 << false;
    // Every negative period means off, not only -1; a period of 0 is due on every close.
    QTest::newRow("other negative is off too") << -7 << 0.0 << false;
    QTest::newRow("every close, same day") << 0 << today << true;
    QTest::newRow("daily, same day") << 1 << today << false;
    QTest::newRow("daily, yesterday") << 1 << today - 1 << true;
    // 45365.9 rounds to 45366, which is today, so no whole day has passed since the last backup
    // and a daily backup is not yet due.
    QTest::newRow("daily, yesterday late evening") << 1 << today - 1 + 0.9 << false;
    QTest::newRow("weekly, six days ago") << 7 << today - 6 << false;
    QTest::newRow("weekly, seven days ago") << 7 << today - 7 << true;
    QTest::newRow("weekly, eight days ago") << 7 << today - 8 << true;
    QTest::newRow("monthly, 29 days ago") << 30 << today - 29 << false;
    QTest::newRow("monthly, 30 days ago") << 30 << today - 30 << true;
    QTest::newRow("every 12 days, 11 days ago") << 12 << today - 11 << false;
    QTest::newRow("every 12 days, 12 days ago") << 12 << today - 12 << true;
    QTest::newRow("just saved settings") << 1000 << 0.0 << true;
    // A last backup after today gives a negative elapsed count, and the expected result for it is
    // due.
    QTest::newRow("a date after today counts as due") << 7 << today + 3 << true;
}

void TestAutoBackupSchedule::isDue()
{
    QFETCH(int, days);
    QFETCH(double, lastBackup);
    QFETCH(bool, due);
    // The fixed date keeps every row independent of the clock.
    QCOMPARE(AutoBackupSchedule::isDue(days, lastBackup, QDate(2024, 3, 15)), due);
}

QTEST_GUILESS_MAIN(TestAutoBackupSchedule)
#include "TestAutoBackupSchedule.moc"
