#include "plume_process.h"

#include <fcntl.h>
#include <pty.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/ansi_interpreter.h"
#include "test_support.h"

namespace plume::test {
namespace {

constexpr uid_t kNobody = 65534;

std::string output_file_of(const std::string& dir, pid_t pid) {
    return dir + "." + std::to_string(pid) + ".stdout";
}

std::string error_file_of(const std::string& dir, pid_t pid) {
    return dir + "." + std::to_string(pid) + ".stderr";
}

// In the child: everything but the console, then plume.
[[noreturn]] void exec_plume(const PlumeLaunch& launch) {
    const pid_t self = ::getpid();
    const int out = ::open(output_file_of(launch.dir, self).c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
    const int err = ::open(error_file_of(launch.dir, self).c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
    ::dup2(out, STDOUT_FILENO);
    if (!launch.error_on_console) {
        ::dup2(err, STDERR_FILENO);
    }
    ::unsetenv("JOURNAL_STREAM");
    struct stat error_status {};
    if (launch.journal && ::fstat(STDERR_FILENO, &error_status) == 0) {
        const std::string stream = std::to_string(error_status.st_dev) + ":" + std::to_string(error_status.st_ino);
        ::setenv("JOURNAL_STREAM", stream.c_str(), 1);
    }
    if (launch.file_size_limit >= 0) {
        // SIGXFSZ keeps its default action: plume must ignore it itself.
        const rlimit limit{static_cast<rlim_t>(launch.file_size_limit), static_cast<rlim_t>(launch.file_size_limit)};
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    if (launch.other_user && ::geteuid() == 0 && (::setgid(kNobody) != 0 || ::setuid(kNobody) != 0)) {
        ::_exit(126);
    }
    if (::chdir(launch.dir.c_str()) != 0) {
        ::_exit(127);
    }
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>("plume"));
    for (const std::string& argument : launch.arguments) {
        argv.push_back(const_cast<char*>(argument.c_str()));
    }
    argv.push_back(nullptr);
    ::execv(PLUME_BINARY, argv.data());
    ::_exit(127);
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
            const int in = ::open("/dev/null", O_RDONLY);
            ::dup2(in, STDIN_FILENO);
        }
    }
    if (process.pid == 0) {
        exec_plume(launch);
    }
    process.output_file = output_file_of(launch.dir, process.pid);
    process.error_file = error_file_of(launch.dir, process.pid);
    return process;
}

PlumeResult finish_plume(const PlumeProcess& process) {
    PlumeResult result;
    if (process.terminal >= 0) {
        result.screen = interpret_ansi(read_console(process.terminal));
    }
    int status = 0;
    ::waitpid(process.pid, &status, 0);
    if (process.terminal >= 0) {
        ::close(process.terminal);
    }
    result.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    result.standard_output = read_file_bytes(process.output_file);
    result.standard_error = read_file_bytes(process.error_file);
    ::unlink(process.output_file.c_str());
    ::unlink(process.error_file.c_str());
    return result;
}

PlumeResult run_plume(const PlumeLaunch& launch) {
    return finish_plume(start_plume(launch));
}

}  // namespace plume::test
