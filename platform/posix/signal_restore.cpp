#include "platform/posix/signal_restore.h"

#include <fcntl.h>

#include <unistd.h>

#include <algorithm>
#include <array>
#include <csignal>
#include <cstring>

namespace plume {
namespace {

// Every signal whose default action ends the process, but SIGKILL and
// SIGSTOP, which cannot be caught, and SIGXFSZ, which is ignored.
constexpr std::array<int, 20> kEndingSignals = {
    SIGHUP,  SIGINT,  SIGQUIT, SIGILL,  SIGTRAP,   SIGABRT, SIGBUS,    SIGFPE,  SIGUSR1, SIGSEGV,
    SIGUSR2, SIGPIPE, SIGALRM, SIGTERM, SIGSTKFLT, SIGXCPU, SIGVTALRM, SIGPROF, SIGIO,   SIGPWR,
};

// Of those, the ones sent from outside, which a write may hold back.
constexpr std::array<int, 13> kOutsideSignals = {
    SIGHUP, SIGINT, SIGQUIT, SIGUSR1, SIGUSR2, SIGPIPE, SIGALRM, SIGTERM, SIGXCPU, SIGVTALRM, SIGPROF, SIGIO, SIGPWR,
};

// What the handler needs, set before it may run. A signal handler can
// reach nothing else.
char g_bytes[256];
std::size_t g_byte_count = 0;
int g_output_fd = -1;
int g_mode_fd = -1;
termios g_mode{};
volatile std::sig_atomic_t g_armed = 0;
char g_temporary[4096];
int g_temporary_folder = AT_FDCWD;
volatile std::sig_atomic_t g_guarded = 0;
std::array<struct sigaction, kEndingSignals.size()> g_previous{};
std::array<bool, kEndingSignals.size()> g_installed{};

// Async-signal-safe: write(), tcsetattr(), unlinkat(), signal() and raise()
// only. The signal is raised again with its default action, so that the
// program ends by it whatever handler came before (a sanitizer's, a
// library's).
void restore_and_reraise(int signal_number) {
    if (g_armed != 0) {
        g_armed = 0;
        if (g_output_fd >= 0 && ::write(g_output_fd, g_bytes, g_byte_count) < 0) {
            // Nothing more can be done for the terminal here.
        }
        if (g_mode_fd >= 0) {
            ::tcsetattr(g_mode_fd, TCSANOW, &g_mode);
        }
    }
    if (g_guarded != 0) {
        g_guarded = 0;
        ::unlinkat(g_temporary_folder, g_temporary, 0);
    }
    std::signal(signal_number, SIG_DFL);
    std::raise(signal_number);
}

void install_handlers() {
    struct sigaction action = {};
    action.sa_handler = restore_and_reraise;
    sigemptyset(&action.sa_mask);
    for (std::size_t i = 0; i < kEndingSignals.size(); ++i) {
        if (g_installed[i]) {
            continue;
        }
        struct sigaction previous = {};
        sigaction(kEndingSignals[i], nullptr, &previous);
        if (previous.sa_handler == SIG_IGN) {
            continue;  // keep what nohup and friends asked for
        }
        g_previous[i] = previous;
        g_installed[i] = sigaction(kEndingSignals[i], &action, nullptr) == 0;
    }
}

void remove_handlers_when_idle() {
    if (g_armed != 0 || g_guarded != 0) {
        return;
    }
    for (std::size_t i = 0; i < kEndingSignals.size(); ++i) {
        if (g_installed[i]) {
            sigaction(kEndingSignals[i], &g_previous[i], nullptr);
            g_installed[i] = false;
        }
    }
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
    install_handlers();
}

void disarm_signal_restore() {
    g_armed = 0;
    remove_handlers_when_idle();
}

void guard_temporary_file(int folder, std::string_view path) {
    g_guarded = 0;
    g_temporary_folder = folder;
    const std::size_t length = std::min(path.size(), sizeof g_temporary - 1);
    std::memcpy(g_temporary, path.data(), length);
    g_temporary[length] = '\0';
    g_guarded = length == path.size() ? 1 : 0;
    install_handlers();
}

void release_temporary_file() {
    g_guarded = 0;
    remove_handlers_when_idle();
}

void ignore_write_signals() {
    std::signal(SIGXFSZ, SIG_IGN);
    std::signal(SIGPIPE, SIG_IGN);
}

EndingSignalsHeld::EndingSignalsHeld() {
    sigset_t held;
    sigemptyset(&held);
    for (int signal_number : kOutsideSignals) {
        sigaddset(&held, signal_number);
    }
    sigprocmask(SIG_BLOCK, &held, &previous_);
}

EndingSignalsHeld::~EndingSignalsHeld() {
    sigprocmask(SIG_SETMASK, &previous_, nullptr);
}

}  // namespace plume
