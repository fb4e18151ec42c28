/*
 * Rings the terminal bell when a tone starts from silence, tracked by sounding_, and waits in real
 * time.
 */
#include "platform/terminal_speaker.h"

#include <cerrno>
#include <ctime>

#include "platform/ecma48.h"

namespace plume {

void TerminalSpeaker::tone_on(int) {
    if (!sounding_) {
        write_to_terminal(device_, terminal_control(TerminalControl::Bell));
    }
    sounding_ = true;
}

void TerminalSpeaker::tone_off() { sounding_ = false; }

// The wait is split between the two fields: 2500 ms adds 2 seconds and 500000000 nanoseconds.
void TerminalSpeaker::delay(int milliseconds) {
    if (milliseconds <= 0) {
        return;
    }
    timespec wake{};
    clock_gettime(CLOCK_MONOTONIC, &wake);
    wake.tv_sec += milliseconds / 1000;
    wake.tv_nsec += static_cast<long>(milliseconds % 1000) * 1000000L;
    // Without this carry clock_nanosleep would fail with EINVAL, and the loop below would end
    // without any wait.
    if (wake.tv_nsec >= 1000000000L) {
        wake.tv_sec += 1;
        wake.tv_nsec -= 1000000000L;
    }
    // Absolute deadline: a signal that interrupts the sleep does not stretch it.
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &wake, nullptr) == EINTR) {
    }
}

}  // namespace plume
