// Complete runs of the built plume, measured from outside: wall time, CPU
// time (user + system, from wait4) and peak resident memory, for a database
// of 1 record and of 32,768. A run without a terminal (cron, a timer, a
// logon event) is set beside /bin/true started the same way, the floor of
// any process; a run on a terminal beside the 1.5 s of waits its panel
// must make.
//
//   plume_bench PLUME_BINARY [RUNS]
#include <fcntl.h>
#include <pty.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

struct Sample {
    double wall_s;
    double cpu_ms;
    long peak_kib;
};

std::string make_folder(const std::string& root, int records) {
    std::string dir = root + "/" + std::to_string(records);
    std::filesystem::create_directories(dir);
    std::ofstream(dir + "/PLUME.CFG", std::ios::binary) << "plume.ans\r\nplume.asc\r\nPCB\r\n5\r\n";
    std::ofstream dat(dir + "/PLUME.DAT", std::ios::binary);
    for (int i = 0; i < records; ++i) {
        std::string text = "Benchmark thought number " + std::to_string(i + 1) + ".";
        std::string record(71, '\0');
        record[0] = static_cast<char>(text.size());
        record.replace(1, text.size(), text);
        dat << record;
    }
    return dir;
}

double seconds_now() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

constexpr double kPanelWaits = 1.5;

// Drains a pseudo-terminal until its program has ended.
void drain(int terminal) {
    char buffer[4096];
    while (read(terminal, buffer, sizeof buffer) > 0) {
    }
}

Sample run_once(const char* binary, const std::string& dir, bool attended) {
    const double start = seconds_now();
    int terminal = -1;
    winsize size{.ws_row = 25, .ws_col = 80, .ws_xpixel = 0, .ws_ypixel = 0};
    const pid_t pid = attended ? forkpty(&terminal, nullptr, nullptr, &size) : fork();
    if (pid == 0) {
        if (!attended) {
            setsid();  // no controlling terminal, as from cron
        }
        const int null = open("/dev/null", O_RDWR);
        dup2(null, 0);
        dup2(null, 1);
        dup2(null, 2);
        if (chdir(dir.c_str()) != 0) {
            _exit(127);
        }
        execl(binary, binary, static_cast<char*>(nullptr));
        _exit(127);
    }
    if (terminal >= 0) {
        drain(terminal);
    }
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    if (terminal >= 0) {
        close(terminal);  // only now: closing it hangs up a program still running
    }
    const double wall = seconds_now() - start;
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "plume_bench: run failed in %s (status %d)\n", dir.c_str(), status);
        std::exit(1);
    }
    const double cpu_ms = (static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3) +
                          (static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3);
    return Sample{wall, cpu_ms, usage.ru_maxrss};
}

// The median of one figure of the samples.
double median_of(const std::vector<Sample>& samples, double Sample::*figure) {
    std::vector<double> values;
    values.reserve(samples.size());
    for (const Sample& s : samples) {
        values.push_back(s.*figure);
    }
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

double median_wall(const std::vector<Sample>& samples) {
    return median_of(samples, &Sample::wall_s);
}

long peak_of(const std::vector<Sample>& samples) {
    long peak = 0;
    for (const Sample& s : samples) {
        peak = std::max(peak, s.peak_kib);
    }
    return peak;
}

std::vector<Sample> measure(const char* binary, const std::string& dir, bool attended, int runs) {
    std::vector<Sample> samples;
    samples.reserve(static_cast<std::size_t>(runs));
    for (int i = 0; i < runs; ++i) {
        samples.push_back(run_once(binary, dir, attended));
    }
    return samples;
}

void report(const char* label, const std::vector<Sample>& samples, const char* against, double floor_s) {
    const double wall = median_wall(samples);
    std::printf("%-28s wall %9.4f ms (%5.2fx %s)  cpu %.2f ms  peak memory %ld KiB\n", label, wall * 1e3,
                wall / floor_s, against, median_of(samples, &Sample::cpu_ms), peak_of(samples));
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: plume_bench PLUME_BINARY [RUNS]\n");
        return 64;
    }
    const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
    const std::string binary = std::filesystem::absolute(argv[1]).string();
    std::printf("plume, median of %d complete runs (peak: the highest):\n", runs);
    // A folder in memory shows the run's own work; one on the disk adds
    // what the disk takes to make each display durable (its fsync).
    for (const char* where : {"/dev/shm", "/var/tmp"}) {
        const std::string pattern_text = std::string(where) + "/plume-bench-XXXXXX";
        std::vector<char> pattern(pattern_text.begin(), pattern_text.end());
        pattern.push_back('\0');
        if (mkdtemp(pattern.data()) == nullptr) {
            std::printf("(no folder in %s)\n", where);
            continue;
        }
        const std::string root = pattern.data();
        std::printf("in %s:\n", where);
        const double floor_s = median_wall(measure("/bin/true", root, false, runs));
        std::printf("%-28s wall %9.4f ms\n", "/bin/true, no terminal", floor_s * 1e3);
        for (int records : {1, 32768}) {
            const std::string dir = make_folder(root, records);
            const std::string size = std::to_string(records) + (records == 1 ? " record" : " records");
            report((size + ", no terminal").c_str(), measure(binary.c_str(), dir, false, runs), "the floor", floor_s);
            report((size + ", a terminal").c_str(), measure(binary.c_str(), dir, true, runs), "the 1.5 s of waits",
                   kPanelWaits);
        }
        std::filesystem::remove_all(root);
    }
    return 0;
}
