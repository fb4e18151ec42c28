#include "platform/posix/signal_restore.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <csignal>
#include <cstring>

namespace plume {
namespace {

constexpr std::array<int, 9> kRestoringSignals = {SIGINT,  SIGQUIT, SIGTERM, SIGHUP, SIGSEGV,
                                                  SIGABRT, SIGBUS,  SIGFPE,  SIGILL};

// What the handler needs, set before it is installed. A signal handler
// can reach nothing else.
char g_bytes[256];
std::size_t g_byte_count = 0;
int g_output_fd = -1;
int g_mode_fd = -1;
termios g_mode{};
std::array<struct sigaction, kRestoringSignals.size()> g_previous{};
std::array<bool, kRestoringSignals.size()> g_installed{};
volatile std::sig_atomic_t g_armed = 0;

void restore_previous(std::size_t index) {
    if (g_installed[index]) {
        sigaction(kRestoringSignals[index], &g_previous[index], nullptr);
        g_installed[index] = false;
    }
}

// Async-signal-safe: write(), tcsetattr(), signal() and raise() only. The
// signal is raised again with its default action, so that the program ends
// by it whatever handler came before (a sanitizer's, a library's).
void restore_terminal_and_reraise(int signal_number) {
    if (g_armed != 0) {
        g_armed = 0;
        if (g_output_fd >= 0 && ::write(g_output_fd, g_bytes, g_byte_count) < 0) {
            // Nothing more can be done for the terminal here.
        }
        if (g_mode_fd >= 0) {
            ::tcsetattr(g_mode_fd, TCSANOW, &g_mode);
        }
    }
    std::signal(signal_number, SIG_DFL);
    std::raise(signal_number);
}

}  // namespace

void arm_signal_restore(const SignalRestore& restore) {
    g_armed = 0;
    g_byte_count = std::min(restore.bytes.size(), sizeof g_bytes);
    std::memcpy(g_bytes, restore.bytes.data(), g_byte_count);
    g_output_fd = restore.output_fd;
    g_mode_fd = restore.mode != nullptr ? restore.mode_fd : -1;
    if (restore.mode != nullptr) {
        g_mode = *restore.mode;
    }
    g_armed = 1;
    struct sigaction action {};
    action.sa_handler = restore_terminal_and_reraise;
    sigemptyset(&action.sa_mask);
    for (std::size_t i = 0; i < kRestoringSignals.size(); ++i) {
        if (g_installed[i]) {
            continue;
        }
        struct sigaction previous {};
        sigaction(kRestoringSignals[i], nullptr, &previous);
        if (previous.sa_handler == SIG_IGN) {
            continue;  // keep what nohup and friends asked for
        }
        g_previous[i] = previous;
        g_installed[i] = sigaction(kRestoringSignals[i], &action, nullptr) == 0;
    }
}

void disarm_signal_restore() {
    g_armed = 0;
    for (std::size_t i = 0; i < kRestoringSignals.size(); ++i) {
        restore_previous(i);
    }
}

}  // namespace plume
