#include "platform/posix/system_clock.h"

#include <ctime>

namespace plume {

LocalTime SystemClock::local_time() {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    tm local{};
    localtime_r(&now.tv_sec, &local);
    constexpr long kSecondsPerDay = 86400;
    const long local_seconds = static_cast<long>(now.tv_sec) + local.tm_gmtoff;
    // Floored, so that a date before 1970 is no day too late.
    const long days = local_seconds / kSecondsPerDay - (local_seconds % kSecondsPerDay < 0 ? 1 : 0);
    return LocalTime{.hours = local.tm_hour,
                     .minutes = local.tm_min,
                     .seconds = local.tm_sec,
                     .hundredths = static_cast<int>(now.tv_nsec / 10000000L),
                     .days = days};
}

}  // namespace plume
