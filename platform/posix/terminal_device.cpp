#include "platform/posix/terminal_device.h"

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "platform/ecma48.h"
#include "platform/posix/signal_restore.h"

namespace plume {
namespace {

// Cursor shown and attributes reset: what the panel may have left.
std::string restore_sequence() {
    return std::string(terminal_control(TerminalControl::ResetAttributes)) +
           std::string(terminal_control(TerminalControl::ShowCursor));
}

}  // namespace

TerminalDevice open_terminal_device() {
    TerminalDevice device;
    device.fd = ::open("/dev/tty", O_WRONLY | O_NOCTTY | O_CLOEXEC);
    if (device.fd >= 0) {
        const std::string restore = restore_sequence();
        arm_signal_restore(SignalRestore{.output_fd = device.fd, .bytes = restore});
    }
    return device;
}

void close_terminal_device(TerminalDevice& device) {
    if (device.fd < 0) {
        return;
    }
    disarm_signal_restore();
    write_to_terminal(device, restore_sequence());
    ::close(device.fd);
    device.fd = -1;
}

void write_to_terminal(const TerminalDevice& device, std::string_view bytes) {
    if (device.fd < 0) {
        return;
    }
    while (!bytes.empty()) {
        const ssize_t n = ::write(device.fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return;  // a terminal that went away takes no more output
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
}

bool is_the_terminal(const TerminalDevice& device, int fd) {
    // Only the controlling terminal tells its session; /dev/tty itself
    // names no device that could be compared.
    return device.fd >= 0 && ::isatty(fd) == 1 && ::tcgetsid(fd) == ::getsid(0);
}

}  // namespace plume
