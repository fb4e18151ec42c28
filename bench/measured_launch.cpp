// Runs a program and writes, to file descriptor 3, its wall time in
// nanoseconds, its CPU time in microseconds and its peak resident memory in
// KiB, then ends with the program's status. A program's peak as wait4
// tells it includes the memory of the process it was forked from, before
// its exec; this launcher is linked statically and touches next to
// nothing, so what it reports is the program's own.
//
//   measured_launch PROGRAM [ARGUMENT...]   (fd 3 open for writing)
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>

namespace {

long long nanoseconds_now() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (static_cast<long long>(t.tv_sec) * 1000000000LL) + t.tv_nsec;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        return 64;
    }
    const long long start = nanoseconds_now();
    const pid_t pid = fork();
    if (pid == 0) {
        close(3);
        execv(argv[1], argv + 1);
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    if (pid < 0 || wait4(pid, &status, 0, &usage) != pid) {
        return 71;
    }
    const long long wall = nanoseconds_now() - start;
    const long long cpu =
        ((usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1000000LL) + usage.ru_utime.tv_usec + usage.ru_stime.tv_usec;
    char line[96];
    const int length = std::snprintf(line, sizeof line, "%lld %lld %ld\n", wall, cpu, usage.ru_maxrss);
    if (length <= 0 || write(3, line, static_cast<std::size_t>(length)) != length) {
        return 74;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}
