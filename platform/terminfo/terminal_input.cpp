/*
 * Hands out buffered terminal bytes one by one and polls only when the buffer is empty, so signals
 * wait until bytes already read are taken. A refill, an interruption or a dropped signalfd sends
 * the loop round again.
 */
#include "platform/terminfo/terminal_input.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>

namespace plume {

InputRead read_input_byte(TerminalInput& input, int timeout_ms, std::uint8_t& byte) {
    for (;;) {
        if (input.start < input.end) {
            byte = input.bytes[input.start++];
            return InputRead::Byte;
        }
        pollfd waits[2] = {
            {.fd = input.fd, .events = POLLIN, .revents = 0},
            {.fd = input.signal_fd.get(), .events = POLLIN, .revents = 0},
        };
        // With a count of 1, poll leaves waits[1] alone, so its revents stays 0 for the test
        // below.
        const int ready = ::poll(waits, input.signal_fd.is_open() ? 2 : 1, timeout_ms);
        if (ready < 0 && errno == EINTR) {
            continue;
        }
        if (ready == 0) {
            return InputRead::Silence;
        }
        // Tested before the terminal, so signals are reported ahead of bytes not yet read.
        if (ready > 0 && (waits[1].revents & POLLIN) != 0) {
            return InputRead::Signals;
        }
        if (ready > 0 && waits[0].revents == 0) {
            input.signal_fd = FileDescriptor();  // broken: resizes and stops go unanswered, keys still work
            continue;
        }
        // POLLIN is enough even beside a hang-up, so the last bytes are read before Gone is
        // returned.
        if (ready > 0 && (waits[0].revents & POLLIN) != 0) {
            const ssize_t got = ::read(input.fd, input.bytes.data(), input.bytes.size());
            if (got > 0) {
                input.start = 0;
                input.end = static_cast<std::size_t>(got);
                continue;
            }
            if (got < 0 && (errno == EINTR || errno == EAGAIN)) {
                continue;
            }
        }
        return InputRead::Gone;
    }
}

sigset_t terminal_signals() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGWINCH);
    sigaddset(&set, SIGTSTP);
    sigaddset(&set, SIGCONT);
    return set;
}

}  // namespace plume
