#include "Clock.h"

namespace {
const Clock* g_clock = nullptr;
} // namespace

const Clock& Clock::instance()
{
    static const SystemClock system;
    return g_clock ? *g_clock : system;
}

void Clock::setInstance(const Clock* clock)
{
    g_clock = clock;
}
