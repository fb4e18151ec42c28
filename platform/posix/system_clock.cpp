/*
 * Turns the realtime clock's reading into a UTC time of day and a day count from 1970.
 */
#include "platform/posix/system_clock.h"

namespace plume {

ClockTime clock_time_at(const timespec& instant) {
    tm utc{};
    gmtime_r(&instant.tv_sec, &utc);
    constexpr long kSecondsPerDay = 86400;
    const auto seconds = static_cast<long>(instant.tv_sec);
    // Floored, so that a date before 1970 is no day too late.
    const long days = seconds / kSecondsPerDay - (seconds % kSecondsPerDay < 0 ? 1 : 0);
    // A tv_sec of -1 gives 23:59:59 on day -1: the quotient 0, less 1 for the negative remainder.
    // Nanoseconds are cut, not rounded: 999999999 gives 99.
    return ClockTime{.hours = utc.tm_hour,
                     .minutes = utc.tm_min,
                     .seconds = utc.tm_sec,
                     .hundredths = static_cast<int>(instant.tv_nsec / 10000000L),
                     .days = days};
}

ClockTime SystemClock::utc_time() {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    return clock_time_at(now);
}

}  // namespace plume
