/*
 * Opens the controlling terminal, writes to it, and resets its attributes and cursor at close or
 * when one of the handled signals arrives. Opening stores the descriptor in a global that the
 * handler reads, so one device at a time is covered. After a close the handlers stay installed,
 * but find -1 and only pass the signal on.
 */
#include "platform/terminal_device.h"

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <csignal>

#include "platform/ecma48.h"

namespace plume {
namespace {

constexpr std::array<int, 4> kRestoringSignals = {SIGINT, SIGQUIT, SIGTERM, SIGHUP};

// The one descriptor a signal handler may restore; -1 while none is open.
volatile std::sig_atomic_t g_restore_fd = -1;

void write_restore_sequence(int fd) {
    const std::string_view show = terminal_control(TerminalControl::ShowCursor);
    const std::string_view reset = terminal_control(TerminalControl::ResetAttributes);
    // Async-signal-safe: plain write() of constant bytes.
    if (::write(fd, reset.data(), reset.size()) < 0 || ::write(fd, show.data(), show.size()) < 0) {
        return;
    }
}

void restore_and_reraise(int signal_number) {
    const int fd = g_restore_fd;
    if (fd >= 0) {
        write_restore_sequence(fd);
    }
    std::signal(signal_number, SIG_DFL);
    // The signal is blocked while its own handler runs, so this one stays pending and ends the
    // process by the default action once the handler returns.
    std::raise(signal_number);
}

void install_restoring_handlers() {
    struct sigaction action {};
    action.sa_handler = restore_and_reraise;
    sigemptyset(&action.sa_mask);
    for (int signal_number : kRestoringSignals) {
        struct sigaction previous {};
        sigaction(signal_number, nullptr, &previous);
        if (previous.sa_handler != SIG_IGN) {  // keep what nohup and friends asked for
            sigaction(signal_number, &action, nullptr);
        }
    }
}

}  // namespace

TerminalDevice open_terminal_device() {
    TerminalDevice device;
    device.fd = ::open("/dev/tty", O_WRONLY | O_NOCTTY | O_CLOEXEC);
    if (device.fd >= 0) {
        // Stored before the handlers go in, so that a signal arriving right after finds the
        // descriptor.
        g_restore_fd = device.fd;
        install_restoring_handlers();
    }
    return device;
}

void close_terminal_device(TerminalDevice& device) {
    if (device.fd < 0) {
        return;
    }
    write_restore_sequence(device.fd);
    // Cleared before the close, so that a late signal cannot write to a descriptor number that may
    // by then belong to another file.
    g_restore_fd = -1;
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

}  // namespace plume
