/*
 * Turns a relative wait into one fixed end time and sleeps towards that same time again after each
 * interruption.
 */
#include "platform/posix/sleep.h"

#include <cerrno>
#include <ctime>

namespace plume {

void sleep_milliseconds(int milliseconds) {
    if (milliseconds <= 0) {
        return;
    }
    timespec wake{};
    clock_gettime(CLOCK_MONOTONIC, &wake);
    wake.tv_sec += milliseconds / 1000;
    wake.tv_nsec += static_cast<long>(milliseconds % 1000) * 1000000L;
    // Carries into the seconds, since tv_nsec must stay below 1000000000: 700000000 + 500000000
    // becomes one second more and 200000000.
    if (wake.tv_nsec >= 1000000000L) {
        wake.tv_sec += 1;
        wake.tv_nsec -= 1000000000L;
    }
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &wake, nullptr) == EINTR) {
    }
}

}  // namespace plume
