// The bytes the terminal sends, read beside the signals it answers: one
// byte at a time from a buffer of what one read gave, waiting at most as
// long as asked, and telling a terminal that has ended from silence.
#pragma once

#include <signal.h>

#include <array>
#include <cstddef>
#include <cstdint>

#include "platform/posix/file_descriptor.h"

namespace plume {

// The signals that the terminal answers among the keys: SIGWINCH, SIGTSTP
// and SIGCONT.
sigset_t terminal_signals();

struct TerminalInput {
    int fd = -1;                            // the terminal (standard input), not ours to close
    FileDescriptor signal_fd;               // the signalfd read among the keys, or none
    std::array<std::uint8_t, 256> bytes{};  // read, not yet taken
    std::size_t start = 0;
    std::size_t end = 0;
};

enum class InputRead {
    Byte,     // `byte` holds the next one
    Silence,  // none came within the time
    Signals,  // the signalfd has signals to take; then read again
    Gone,     // end of file, a read error, a hang-up, or poll failing
};

// The next byte within `timeout_ms` (-1: as long as it takes). A signalfd
// that breaks is closed, and the keys go on without it.
InputRead read_input_byte(TerminalInput& input, int timeout_ms, std::uint8_t& byte);

}  // namespace plume
