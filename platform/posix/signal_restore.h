// What a signal that ends the program must still do, for every program:
// give the terminal back, and remove a temporary file that has a name. It
// covers every signal whose default action ends the process (SIGINT,
// SIGTERM, SIGHUP, SIGQUIT, SIGPIPE, SIGALRM, SIGUSR1, the crash signals
// and the rest; SIGKILL cannot be caught), but SIGXFSZ, which every
// program ignores (ignore_write_signals).
//
// A signal that is ignored when the handlers go in stays ignored, so that
// `nohup` works. The handler writes the restoring bytes, puts the terminal
// mode back, removes the guarded file and raises the signal again with its
// default action, so that the parent sees the real cause. Once nothing is
// armed or guarded, the dispositions that were replaced are put back.
#pragma once

#include <signal.h>
#include <termios.h>

#include <string_view>

namespace plume {

struct SignalRestore {
    int output_fd = -1;             // where `bytes` are written
    std::string_view bytes;         // copied when armed; at most 256 bytes
    int mode_fd = -1;               // terminal whose mode comes back, or -1
    const termios* mode = nullptr;  // copied when armed
};

// A write past the file-size limit is an error of that write (EFBIG), to
// report with the old file kept, not a kill: SIGXFSZ is ignored. So is
// SIGPIPE: a closed pipe on standard output is a write error as well
// (EPIPE), which every program reports with a line and exit status 74.
void ignore_write_signals();

// One restore is armed at a time; arming again replaces what it writes.
void arm_signal_restore(const SignalRestore& restore);
void disarm_signal_restore();

// One temporary file at a time is removed if a signal ends the program
// while it is guarded: a name in the folder that `folder` holds (AT_FDCWD:
// a path), at most 4095 bytes; the descriptor must stay open meanwhile.
void guard_temporary_file(int folder, std::string_view path);
void release_temporary_file();

// Holds back, while it lives, the signals that end a program from outside
// (SIGTERM, SIGINT, SIGHUP, SIGQUIT, SIGALRM, SIGUSR1 and the like): a
// write that must not be torn finishes first, and such a signal acts as
// soon as it is over. Signals of a fault (SIGSEGV and the like) are never
// held.
class EndingSignalsHeld {
public:
    EndingSignalsHeld();
    ~EndingSignalsHeld();
    EndingSignalsHeld(const EndingSignalsHeld&) = delete;
    EndingSignalsHeld& operator=(const EndingSignalsHeld&) = delete;

private:
    sigset_t previous_{};
};

}  // namespace plume
