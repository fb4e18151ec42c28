// Complete runs of the built plume, measured from outside: wall time against
// the 1.5 s of waits a run must make, CPU time (user + system, from wait4)
// and peak resident memory, for a database of 1 record and of 32,768.
//
//   plume_bench PLUME_BINARY [RUNS]
#include <fcntl.h>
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

Sample run_once(const char* binary, const std::string& dir) {
    const double start = seconds_now();
    const pid_t pid = fork();
    if (pid == 0) {
        setsid();  // no controlling terminal, as from cron
        const int null = open("/dev/null", O_RDWR);
        dup2(null, 0);
        dup2(null, 1);
        dup2(null, 2);
        if (chdir(dir.c_str()) != 0) {
            _exit(127);
        }
        execl(binary, "plume", static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    const double wall = seconds_now() - start;
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "plume_bench: run failed in %s (status %d)\n", dir.c_str(), status);
        std::exit(1);
    }
    const double cpu_ms = (static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3) +
                          (static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3);
    return Sample{wall, cpu_ms, usage.ru_maxrss};
}

void report(const char* label, std::vector<Sample> samples) {
    auto median = [&](auto key) {
        std::vector<double> values;
        values.reserve(samples.size());
        for (const Sample& s : samples) {
            values.push_back(key(s));
        }
        std::sort(values.begin(), values.end());
        return values[values.size() / 2];
    };
    const double wall = median([](const Sample& s) { return s.wall_s; });
    const double cpu = median([](const Sample& s) { return s.cpu_ms; });
    long peak = 0;
    for (const Sample& s : samples) {
        peak = std::max(peak, s.peak_kib);
    }
    std::printf("%-15s wall %.4f s (%+.2f%% over the 1.5 s floor)  cpu %.2f ms  peak memory %ld KiB\n", label, wall,
                (wall / 1.5 - 1.0) * 100.0, cpu, peak);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: plume_bench PLUME_BINARY [RUNS]\n");
        return 64;
    }
    const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
    const std::string binary = std::filesystem::absolute(argv[1]).string();
    char pattern[] = "/tmp/plume-bench-XXXXXX";
    const std::string root = mkdtemp(pattern);
    std::printf("plume, median of %d complete runs (peak: the highest):\n", runs);
    for (int records : {1, 32768}) {
        const std::string dir = make_folder(root, records);
        std::vector<Sample> samples;
        samples.reserve(static_cast<std::size_t>(runs));
        for (int i = 0; i < runs; ++i) {
            samples.push_back(run_once(binary.c_str(), dir));
        }
        report((std::to_string(records) + (records == 1 ? " record" : " records")).c_str(), samples);
    }
    std::filesystem::remove_all(root);
    return 0;
}
