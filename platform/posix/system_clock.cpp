/*
 * Splits a reading of the real-time clock into local hours, minutes, seconds and hundredths.
 */
#include "platform/posix/system_clock.h"

#include <ctime>

namespace plume {

TimeOfDay SystemClock::time_of_day() {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    tm local{};
    localtime_r(&now.tv_sec, &local);
    // Nanoseconds become hundredths by truncation: 987654321 gives 98, so the value stays within 0
    // to 99.
    return TimeOfDay{local.tm_hour, local.tm_min, local.tm_sec, static_cast<int>(now.tv_nsec / 10000000L)};
}

}  // namespace plume
