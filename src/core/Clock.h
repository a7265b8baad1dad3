#pragma once
// "Today" and "now" for everything that depends on them (lending dates, automatic backup periods,
// statistics). Tests replace the clock; the program uses the system one.

#include <QDate>
#include <QDateTime>

class Clock
{
public:
    virtual ~Clock() = default;
    virtual QDateTime now() const = 0;
    QDate today() const { return now().date(); }

    /// The clock in force; never null.
    static const Clock& instance();
    /// Installs a clock (tests); nullptr restores the system clock. Ownership stays with the caller.
    static void setInstance(const Clock* clock);
};

class SystemClock : public Clock
{
public:
    QDateTime now() const override { return QDateTime::currentDateTime(); }
};

/// A clock that stays where it is set.
class FixedClock : public Clock
{
public:
    explicit FixedClock(const QDateTime& now)
        : m_now(now)
    {
    }
    QDateTime now() const override { return m_now; }
    void set(const QDateTime& now) { m_now = now; }

private:
    QDateTime m_now;
};
