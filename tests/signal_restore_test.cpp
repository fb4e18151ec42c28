/*
 * Checks that signal handlers put a terminal back and remove a guarded temporary file before the
 * program ends by the signal it got. Such a signal would also end the test runner, so the tests do
 * their arming and raising in a forked child. The parent judges only by what outlives that child:
 * the bytes in a pipe, the wait status, the file system and the mode of a pseudo-terminal.
 */
#include "platform/posix/signal_restore.h"

#include <fcntl.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <csignal>
#include <string>

namespace plume {
namespace {

// Does nothing when called; its address is what matters, as a handler that can be told apart from
// SIG_DFL and SIG_IGN.
void note_signal(int) {}

// Runs `body` in a child whose restore writes into a pipe; gives back what
// the pipe received and how the child ended.
struct ChildEnd {
    std::string written;
    int status = 0;
};

template <typename Body>
ChildEnd run_child(Body body) {
    int fds[2];
    EXPECT_EQ(::pipe(fds), 0);
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(fds[0]);
        // A failed gtest check in here would be lost with the child, so bodies report through the
        // pipe or the exit status. Returning normally leads to _exit(0), which skips exit handlers
        // and the flushing of stdio buffers copied from the parent.
        body(fds[1]);
        ::_exit(0);
    }
    ::close(fds[1]);
    ChildEnd end;
    char buffer[64];
    ssize_t n = 0;
    // End of file comes only once no process holds the write end, hence the parent's own close
    // before this loop. Reading before waitpid keeps a child from blocking on a full pipe while
    // the parent waits for it.
    while ((n = ::read(fds[0], buffer, sizeof buffer)) > 0) {
        end.written.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fds[0]);
    ::waitpid(pid, &end.status, 0);
    return end;
}

TEST(SignalRestore, TerminatingAndCrashSignalsRestoreThenEndTheProgramByThatSignal) {
    for (int signal_number : {SIGINT, SIGTERM, SIGHUP, SIGSEGV, SIGABRT}) {
        const ChildEnd end = run_child([signal_number](int fd) {
            arm_signal_restore(SignalRestore{.output_fd = fd, .bytes = "\x1b[0m\x1b[?25h"});
            std::raise(signal_number);
        });
        // Exact equality also catches a restore that ran twice, which would give 20 bytes instead
        // of 10.
        EXPECT_EQ(end.written, "\x1b[0m\x1b[?25h") << signal_number;
        ASSERT_TRUE(WIFSIGNALED(end.status)) << signal_number;
        EXPECT_EQ(WTERMSIG(end.status), signal_number);
    }
}

TEST(SignalRestore, AnIgnoredSignalStaysIgnored) {
    const ChildEnd end = run_child([](int fd) {
        // Must precede arming, which has to find the signal already ignored.
        std::signal(SIGHUP, SIG_IGN);
        arm_signal_restore(SignalRestore{.output_fd = fd, .bytes = "restored"});
        std::raise(SIGHUP);
        disarm_signal_restore();
        if (::write(fd, "alive", 5) != 5) {
            ::_exit(2);
        }
    });
    EXPECT_EQ(end.written, "alive");
    ASSERT_TRUE(WIFEXITED(end.status));
    EXPECT_EQ(WEXITSTATUS(end.status), 0);
}

TEST(SignalRestore, DisarmingPutsBackTheHandlerThatWasThere) {
    const ChildEnd end = run_child([](int fd) {
        std::signal(SIGTERM, note_signal);
        arm_signal_restore(SignalRestore{.output_fd = fd, .bytes = "restored"});
        disarm_signal_restore();
        struct sigaction now = {};
        // A null new action only queries the current one.
        sigaction(SIGTERM, nullptr, &now);
        const std::string_view answer = now.sa_handler == note_signal ? "kept" : "lost";
        if (::write(fd, answer.data(), answer.size()) < 0) {
            ::_exit(2);
        }
    });
    EXPECT_EQ(end.written, "kept");
}

TEST(SignalRestore, AGuardedTemporaryFileGoesWithTheSignal) {
    char pattern[] = "/tmp/plume-guard-XXXXXX";
    const int fd = ::mkstemp(pattern);
    ASSERT_GE(fd, 0);
    ::close(fd);
    const std::string path = pattern;
    const ChildEnd end = run_child([&path](int) {
        guard_temporary_file(AT_FDCWD, path);
        std::raise(SIGTERM);
    });
    ASSERT_TRUE(WIFSIGNALED(end.status));
    EXPECT_EQ(WTERMSIG(end.status), SIGTERM);
    EXPECT_NE(::access(path.c_str(), F_OK), 0) << path << " is still there";
    ::unlink(path.c_str());
}

// The terminal's mode comes back with the signal, as it was when armed.
TEST(SignalRestore, TheTerminalModeComesBackWithTheSignal) {
    int master = -1;
    int slave = -1;
    ASSERT_EQ(::openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
    termios saved{};
    ASSERT_EQ(::tcgetattr(slave, &saved), 0);
    // cfmakeraw clears ECHO and ICANON, so the checks at the end mean something only if echo was
    // on to begin with.
    ASSERT_NE(saved.c_lflag & ECHO, 0u);
    const ChildEnd end = run_child([&](int fd) {
        arm_signal_restore(SignalRestore{.output_fd = fd, .bytes = "", .mode_fd = slave, .mode = &saved});
        termios raw = saved;
        ::cfmakeraw(&raw);
        ::tcsetattr(slave, TCSANOW, &raw);
        std::raise(SIGTERM);
    });
    ASSERT_TRUE(WIFSIGNALED(end.status));
    termios now{};
    // The mode belongs to the terminal, not to the process, so the parent's descriptor shows what
    // the dead child left behind.
    ASSERT_EQ(::tcgetattr(slave, &now), 0);
    EXPECT_NE(now.c_lflag & ECHO, 0u);
    EXPECT_NE(now.c_lflag & ICANON, 0u);
    ::close(slave);
    ::close(master);
}

// Disarming the terminal's restore keeps the handlers while a temporary
// file is still guarded.
TEST(SignalRestore, AGuardedFileKeepsTheHandlersWhenTheRestoreIsDisarmed) {
    char pattern[] = "/tmp/plume-guard-XXXXXX";
    const int fd = ::mkstemp(pattern);
    ASSERT_GE(fd, 0);
    ::close(fd);
    const std::string path = pattern;
    const ChildEnd end = run_child([&path](int out) {
        guard_temporary_file(AT_FDCWD, path);
        arm_signal_restore(SignalRestore{.output_fd = out, .bytes = "x"});
        // Nothing but the guard is left to need a handler when SIGTERM arrives.
        disarm_signal_restore();
        std::raise(SIGTERM);
    });
    ASSERT_TRUE(WIFSIGNALED(end.status));
    EXPECT_NE(::access(path.c_str(), F_OK), 0) << path << " is still there";
    ::unlink(path.c_str());
}

TEST(SignalRestore, EverySignalThatWouldEndTheProgramRestores) {
    for (int signal_number : {SIGPIPE, SIGALRM, SIGUSR1, SIGUSR2, SIGQUIT}) {
        const ChildEnd end = run_child([signal_number](int fd) {
            arm_signal_restore(SignalRestore{.output_fd = fd, .bytes = "back"});
            std::raise(signal_number);
        });
        EXPECT_EQ(end.written, "back") << signal_number;
        ASSERT_TRUE(WIFSIGNALED(end.status)) << signal_number;
        EXPECT_EQ(WTERMSIG(end.status), signal_number);
    }
}

}  // namespace
}  // namespace plume
