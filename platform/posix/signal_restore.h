// Gives the terminal back when a signal ends the program, for both
// programs: the terminating signals (SIGINT, SIGQUIT, SIGTERM, SIGHUP) and
// the crash signals (SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL).
//
// A signal that is ignored when the restore is armed stays ignored, so
// that `nohup` works. The handler writes the restoring bytes, puts the
// terminal mode back and raises the signal again with its default action,
// so that the parent sees the real cause. Disarming puts back the
// dispositions that arming replaced.
#pragma once

#include <termios.h>

#include <string_view>

namespace plume {

struct SignalRestore {
    int output_fd = -1;             // where `bytes` are written
    std::string_view bytes;         // copied when armed; at most 256 bytes
    int mode_fd = -1;               // terminal whose mode comes back, or -1
    const termios* mode = nullptr;  // copied when armed
};

// One restore is armed at a time; arming again replaces what it writes.
void arm_signal_restore(const SignalRestore& restore);
void disarm_signal_restore();

}  // namespace plume
