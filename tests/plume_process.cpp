/*
 * Runs the built plume as a child process and gathers what it leaves behind. start_plume forks,
 * and the child sets up its output files, environment, limits, user and folder before it becomes
 * plume. finish_plume reads the console to its end, reaps the child, then reads and deletes the
 * two output files. Parent and child share no channel for the file names: each derives them from
 * the launch folder and the child's pid.
 */
#include "plume_process.h"

#include <fcntl.h>
#include <pty.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "platform/ansi_interpreter.h"
#include "test_support.h"

namespace plume::test {
namespace {

// The name goes beside the folder, not in it, so a listing of the folder shows no extra file:
// "/tmp/a" and pid 42 give "/tmp/a.42.stdout".
std::string output_file_of(const std::string& dir, pid_t pid) {
    return dir + "." + std::to_string(pid) + ".stdout";
}

std::string error_file_of(const std::string& dir, pid_t pid) {
    return dir + "." + std::to_string(pid) + ".stderr";
}

// A copy of the built plume that any user can reach and run: a checkout
// may sit where only its owner can (root's home is mode 0700). Made once
// for the test program, and removed when it ends.
class ReachableCopy {
public:
    ReachableCopy() {
        char pattern[] = "/tmp/plume-binary-XXXXXX";
        if (::mkdtemp(pattern) == nullptr) {
            return;
        }
        folder_ = pattern;
        path_ = folder_ + "/plume";
        std::error_code error;
        // mkdtemp makes its folder with mode 0700, so the folder needs 0755 as much as the copy
        // does.
        std::filesystem::copy_file(PLUME_BINARY, path_, error);
        ::chmod(folder_.c_str(), 0755);
        ::chmod(path_.c_str(), 0755);
    }
    ~ReachableCopy() {
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }
    ReachableCopy(const ReachableCopy&) = delete;
    ReachableCopy& operator=(const ReachableCopy&) = delete;
    const std::string& path() const { return path_; }

private:
    std::string folder_;
    std::string path_;
};

const std::string& binary_for(const PlumeLaunch& launch) {
    static const std::string built = PLUME_BINARY;
    // Only root can change to another user, so any other caller runs the built file directly.
    if (!launch.other_user || ::geteuid() != 0) {
        return built;
    }
    static const ReachableCopy copy;
    return copy.path();
}

// In the child, where exec failed: why, where the test will read it.
[[noreturn]] void exec_failed(const std::string& binary) {
    // Status 127 is what finish_plume turns into a test failure. Leaving by _exit keeps the child
    // from running static destructors, which would delete the parent's ReachableCopy.
    const std::string why = "plume_process: cannot start " + binary + ": " + std::strerror(errno) + "\n";
    if (::write(STDERR_FILENO, why.data(), why.size()) < 0) {
        // Nothing else to tell it with.
    }
    ::_exit(127);
}

// In the child: everything but the console, then plume.
[[noreturn]] void exec_plume(const PlumeLaunch& launch, const std::string& binary) {
    const pid_t self = ::getpid();
    // Both files are opened before the change of user and of folder: nobody may lack the right to
    // create them, and a relative path must mean the same as in the parent.
    const int out = ::open(output_file_of(launch.dir, self).c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
    const int err = ::open(error_file_of(launch.dir, self).c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
    ::dup2(out, STDOUT_FILENO);
    if (!launch.error_on_console) {
        ::dup2(err, STDERR_FILENO);
    }
    ::unsetenv("JOURNAL_STREAM");
    // Taken after the dup2 above, so the device and inode are those of the standard error plume
    // will really have, such as "2049:77".
    struct stat error_status = {};
    if (launch.journal && ::fstat(STDERR_FILENO, &error_status) == 0) {
        const std::string stream = std::to_string(error_status.st_dev) + ":" + std::to_string(error_status.st_ino);
        ::setenv("JOURNAL_STREAM", stream.c_str(), 1);
    }
    if (launch.file_size_limit >= 0) {
        // SIGXFSZ keeps its default action: plume must ignore it itself.
        const rlimit limit{static_cast<rlim_t>(launch.file_size_limit), static_cast<rlim_t>(launch.file_size_limit)};
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    // The group goes first, since after setuid the process no longer has the right to change it.
    if (launch.other_user && ::geteuid() == 0 && (::setgid(kNobody) != 0 || ::setuid(kNobody) != 0)) {
        ::_exit(126);
    }
    if (::chdir(launch.dir.c_str()) != 0) {
        exec_failed(launch.dir);
    }
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>("plume"));
    for (const std::string& argument : launch.arguments) {
        argv.push_back(const_cast<char*>(argument.c_str()));
    }
    argv.push_back(nullptr);
    ::execv(binary.c_str(), argv.data());
    exec_failed(binary);
}

std::string read_console(int terminal) {
    std::string console;
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(terminal, buffer, sizeof buffer);
        if (n <= 0) {
            break;  // EIO once the program has ended
        }
        for (ssize_t i = 0; i < n; ++i) {
            if (buffer[i] != '\a') {  // the bell rings; it draws nothing
                console.push_back(buffer[i]);
            }
        }
    }
    return console;
}

}  // namespace

PlumeProcess start_plume(const PlumeLaunch& launch) {
    // Made in the child, the copy would be built anew for each run and never removed, as exec
    // discards the destructor.
    const std::string& binary = binary_for(launch);  // made before the fork
    PlumeProcess process;
    if (launch.console == PlumeConsole::PseudoTerminal) {
        winsize size{};
        size.ws_col = kScreenColumns;
        size.ws_row = kScreenRows;
        process.pid = ::forkpty(&process.terminal, nullptr, nullptr, &size);
    } else {
        process.pid = ::fork();
        if (process.pid == 0) {
            ::setsid();
            if (const int in = ::open("/dev/null", O_RDONLY); in >= 0) {
                ::dup2(in, STDIN_FILENO);
            }
        }
    }
    // Both branches bring the child here with pid 0; exec_plume never returns, so what follows
    // runs in the parent alone.
    if (process.pid == 0) {
        exec_plume(launch, binary);
    }
    process.output_file = output_file_of(launch.dir, process.pid);
    process.error_file = error_file_of(launch.dir, process.pid);
    return process;
}

PlumeResult finish_plume(const PlumeProcess& process) {
    PlumeResult result;
    // The console is drained before the wait: a child blocked on a full terminal buffer would
    // never exit.
    if (process.terminal >= 0) {
        result.screen = interpret_ansi(read_console(process.terminal));
    }
    int status = 0;
    ::waitpid(process.pid, &status, 0);
    if (process.terminal >= 0) {
        ::close(process.terminal);
    }
    // An exit with 65 stays 65; a run ended by SIGKILL, signal 9, gives 137.
    result.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    result.standard_output = read_file_bytes(process.output_file);
    result.standard_error = read_file_bytes(process.error_file);
    if (result.exit_code == 127) {
        ADD_FAILURE() << "plume did not start: " << result.standard_error;
    }
    ::unlink(process.output_file.c_str());
    ::unlink(process.error_file.c_str());
    return result;
}

PlumeResult run_plume(const PlumeLaunch& launch) {
    return finish_plume(start_plume(launch));
}

}  // namespace plume::test
