/*
 * Runs each candidate program through measured_launch and turns the figures it sends back over a
 * pipe into samples. run_rounds calls run_once and appends what it returns to the candidate, and
 * the median functions later reduce those samples to one number per measure. A run that fails or
 * ends with another status than expected ends the whole benchmark, so the samples hold complete
 * runs.
 */
#include "process_runs.h"

#include <fcntl.h>
#include <pty.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>

namespace bench {
namespace {

// Drains a pseudo-terminal until its program has ended.
void drain(int terminal) {
    char buffer[4096];
    // Stops at end of file or at an error: on Linux the read fails with EIO once the last process
    // holding the terminal's other side is gone.
    while (read(terminal, buffer, sizeof buffer) > 0) {
    }
}

// measured_launch, beside the benchmark's own program.
const std::string& launcher_path() {
    // Worked out once and kept, so run_once may hold a pointer into it. /b/plume_bench gives
    // /b/measured_launch.
    static const std::string path = [] {
        char self[4096];
        const ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
        std::string dir = length > 0 ? std::string(self, static_cast<std::size_t>(length)) : std::string();
        return dir.substr(0, dir.rfind('/') + 1) + "measured_launch";
    }();
    return path;
}

double median_of(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    // With an even count this is the upper of the middle two: of 4 values, index 2, the third
    // smallest.
    return values.empty() ? 0 : values[values.size() / 2];
}

}  // namespace

double seconds_now() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

bool read_arguments(int argc, char** argv, int operands, const char* usage, int default_runs, int& runs) {
    if (argc < operands + 1) {
        std::fprintf(stderr, "usage: %s\n", usage);
        return false;
    }
    // A RUNS that is not a number reads as 0 and is raised to 1, so there is a sample to take a
    // median of.
    runs = argc > operands + 1 ? std::max(1, std::atoi(argv[operands + 1])) : default_runs;
    return true;
}

std::string make_scratch_folder(const std::string& where, const std::string& name) {
    std::string pattern = where + "/" + name + "-XXXXXX";
    // mkdtemp fills in the X's in place, so the pattern is then the folder's path. An empty string
    // means failure.
    return mkdtemp(pattern.data()) == nullptr ? std::string() : pattern;
}

RunSample run_once(const Candidate& candidate) {
    std::vector<char*> argv{const_cast<char*>(launcher_path().c_str())};
    for (const std::string& argument : candidate.argv) {
        argv.push_back(const_cast<char*>(argument.c_str()));
    }
    argv.push_back(nullptr);
    int report[2];
    if (pipe(report) != 0) {
        std::perror("bench: pipe");
        std::exit(1);
    }
    int terminal = -1;
    winsize size{.ws_row = 25, .ws_col = 80, .ws_xpixel = 0, .ws_ypixel = 0};
    // forkpty gives the child its own session and the terminal as 0, 1 and 2; after a plain fork,
    // terminal stays -1, which the tests below rely on.
    const pid_t pid = candidate.on_terminal ? forkpty(&terminal, nullptr, nullptr, &size) : fork();
    if (pid == 0) {
        if (!candidate.on_terminal) {
            setsid();  // no controlling terminal, as from cron
            const int null = open("/dev/null", O_RDWR);
            if (null < 0) {
                _exit(127);
            }
            dup2(null, 0);
            dup2(null, 1);
            dup2(null, 2);
        }
        dup2(report[1], 3);
        if (chdir(candidate.dir.c_str()) != 0) {
            _exit(127);
        }
        execv(argv[0], argv.data());
        _exit(127);
    }
    // The read loop below ends only when no write end is open, this process's own included.
    close(report[1]);
    if (terminal >= 0) {
        // Comes before the report is read, as a program blocks once the terminal's buffer is full;
        // the short report waits in the pipe meanwhile.
        drain(terminal);
    }
    std::string line;
    char buffer[128];
    for (ssize_t got = 0; (got = read(report[0], buffer, sizeof buffer)) > 0;) {
        line.append(buffer, static_cast<std::size_t>(got));
    }
    close(report[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    if (terminal >= 0) {
        close(terminal);  // only now: closing it hangs up a program still running
    }
    long long wall_ns = 0;
    long long cpu_us = 0;
    long peak_kib = 0;
    if (!WIFEXITED(status) || WEXITSTATUS(status) != candidate.exit_status ||
        std::sscanf(line.c_str(), "%lld %lld %ld", &wall_ns, &cpu_us, &peak_kib) != 3) {
        std::fprintf(stderr, "bench: %s failed in %s (status %d)\n", candidate.label.c_str(), candidate.dir.c_str(),
                     status);
        std::exit(1);
    }
    return RunSample{.wall_s = static_cast<double>(wall_ns) / 1e9,
                     .cpu_ms = static_cast<double>(cpu_us) / 1e3,
                     .peak_kib = peak_kib};
}

void run_rounds(std::vector<Candidate>& candidates, int runs) {
    // Taking turns spreads a slow spell of the machine over the candidates.
    for (int round = 0; round < runs; ++round) {
        for (Candidate& candidate : candidates) {
            candidate.samples.push_back(run_once(candidate));
        }
    }
}

namespace {

// The median of one measure over a candidate's runs.
template <typename Measure>
double median_over(const Candidate& candidate, Measure measure) {
    std::vector<double> values;
    values.reserve(candidate.samples.size());
    for (const RunSample& s : candidate.samples) {
        values.push_back(measure(s));
    }
    return median_of(values);
}

}  // namespace

double median_wall(const Candidate& candidate) {
    return median_over(candidate, [](const RunSample& s) { return s.wall_s; });
}

double median_cpu(const Candidate& candidate) {
    return median_over(candidate, [](const RunSample& s) { return s.cpu_ms; });
}

long peak_memory(const Candidate& candidate) {
    // The median of the runs' peaks, not the highest.
    return static_cast<long>(
        median_over(candidate, [](const RunSample& s) { return static_cast<double>(s.peak_kib); }));
}

void report_ratio(const char* what, double ratio, double goal) {
    std::printf("  %-52s %6.2f  (goal at most %.2f: %s)\n", what, ratio, goal, ratio <= goal ? "holds" : "MISSED");
}

}  // namespace bench
