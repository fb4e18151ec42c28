// plumecfg under a pseudo-terminal of 80x25: time from start to the first
// complete frame, bytes sent to the terminal for one Down in the main menu,
// and peak resident memory.
//
//   plumecfg_bench PLUMECFG_BINARY [RUNS]
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

namespace {

double seconds_now() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

// Reads what the program sends until `marker` has arrived (when given) and
// then until the terminal has been quiet for `quiet_ms`.
std::string read_output(int fd, const std::string& marker, int quiet_ms, double& marker_time) {
    std::string out;
    bool seen = marker.empty();
    for (;;) {
        pollfd p{fd, POLLIN, 0};
        const int ready = poll(&p, 1, seen ? quiet_ms : 5000);
        if (ready <= 0) {
            break;
        }
        char buffer[4096];
        const ssize_t n = read(fd, buffer, sizeof buffer);
        if (n <= 0) {
            break;
        }
        out.append(buffer, static_cast<std::size_t>(n));
        if (!seen && out.find(marker) != std::string::npos) {
            seen = true;
            marker_time = seconds_now();
        }
    }
    return out;
}

struct Sample {
    double first_frame_ms;
    std::size_t down_bytes;
    long peak_kib;
};

Sample run_once(const std::string& binary, const std::string& dir) {
    winsize size{};
    size.ws_col = 80;
    size.ws_row = 25;
    int master = -1;
    const double start = seconds_now();
    const pid_t pid = forkpty(&master, nullptr, nullptr, &size);
    if (pid == 0) {
        setenv("TERM", "xterm-256color", 1);
        setenv("LANG", "C.UTF-8", 1);
        if (chdir(dir.c_str()) != 0) {
            _exit(127);
        }
        execl(binary.c_str(), "plumecfg", static_cast<char*>(nullptr));
        _exit(127);
    }
    double frame_time = start;
    read_output(master, "the configuration for Plumewhistler", 100, frame_time);
    const char down[] = "\x1b[B";
    if (write(master, down, 3) != 3) {
        std::perror("plumecfg_bench: write");
    }
    double ignored = 0;
    const std::string after_down = read_output(master, "", 150, ignored);
    if (write(master, "\x1b", 1) != 1) {
        std::perror("plumecfg_bench: write");
    }
    read_output(master, "", 300, ignored);
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    close(master);
    return Sample{(frame_time - start) * 1e3, after_down.size(), usage.ru_maxrss};
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: plumecfg_bench PLUMECFG_BINARY [RUNS]\n");
        return 64;
    }
    const std::string binary = std::filesystem::absolute(argv[1]).string();
    const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
    char pattern[] = "/tmp/plumecfg-bench-XXXXXX";
    const std::string dir = mkdtemp(pattern);
    std::vector<Sample> samples;
    samples.reserve(static_cast<std::size_t>(runs));
    for (int i = 0; i < runs; ++i) {
        samples.push_back(run_once(binary, dir));
    }
    std::filesystem::remove_all(dir);
    std::vector<double> frames;
    frames.reserve(samples.size());
    std::size_t bytes = 0;
    long peak = 0;
    for (const Sample& s : samples) {
        frames.push_back(s.first_frame_ms);
        bytes = std::max(bytes, s.down_bytes);
        peak = std::max(peak, s.peak_kib);
    }
    std::sort(frames.begin(), frames.end());
    std::printf("plumecfg under an 80x25 pseudo-terminal, %d runs:\n", runs);
    std::printf("first complete frame  %.1f ms (median)\n", frames[frames.size() / 2]);
    std::printf("one Down in the menu  %zu bytes (most)\n", bytes);
    std::printf("peak memory           %ld KiB (most)\n", peak);
    return 0;
}
