// plumecfg under a pseudo-terminal of 80x25, as a caller on a slow link
// would count it: the bytes of the first frame and of each step (one Down,
// the About box opened and closed, the editor opened, ten Downs in one
// write down its fields, the editor closed, the program left) on several terminals, the time to the first complete
// frame at 2400 baud (the terminal read 24 bytes every 100 ms), the time to it on a fast terminal, and the peak
// resident memory.
//
//   plumecfg_bench PLUMECFG_BINARY PLUME_CFG [RUNS]
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr std::string_view kStatusMarker = "the configuration for Plumewhistler";
constexpr int kQuietMs = 150;
constexpr int kSlowChunk = 24;  // 2400 baud: 240 bytes a second
constexpr int kSlowChunkMs = 100;

double seconds_now() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

struct Setting {
    const char* term;
    const char* lang;
};

constexpr std::array<Setting, 5> kSettings = {{
    {"xterm-256color", "C.UTF-8"},
    {"xterm-256color", "C"},
    {"screen", "C.UTF-8"},
    {"vt100", "C"},
    {"linux", "C.UTF-8"},  // no alternate screen: what leaving costs there
}};

struct Session {
    int master = -1;
    pid_t pid = -1;
    double started = 0;
};

Session start(const std::string& binary, const std::string& dir, const Setting& setting) {
    winsize size{};
    size.ws_col = 80;
    size.ws_row = 25;
    Session session;
    session.started = seconds_now();
    session.pid = forkpty(&session.master, nullptr, nullptr, &size);
    if (session.pid == 0) {
        setenv("TERM", setting.term, 1);
        setenv("LANG", setting.lang, 1);
        unsetenv("LC_ALL");
        unsetenv("LC_CTYPE");
        if (chdir(dir.c_str()) != 0) {
            _exit(127);
        }
        execl(binary.c_str(), "plumecfg", static_cast<char*>(nullptr));
        _exit(127);
    }
    return session;
}

// What the program sends until `marker` has come (where one is given) and
// the terminal has then been quiet for kQuietMs; `chunk` bytes at most
// every `chunk_ms` where given, as a slow line takes them. `marker_time`:
// when the marker came.
std::string read_output(int fd, std::string_view marker, double& marker_time, int chunk = 4096, int chunk_ms = 0) {
    std::string out;
    bool seen = marker.empty();
    for (;;) {
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, seen ? kQuietMs : 20000) <= 0) {
            break;
        }
        std::array<char, 4096> buffer{};
        const ssize_t n = read(fd, buffer.data(), static_cast<std::size_t>(chunk));
        if (n <= 0) {
            break;
        }
        out.append(buffer.data(), static_cast<std::size_t>(n));
        if (!seen && out.find(marker) != std::string::npos) {
            seen = true;
            marker_time = seconds_now();
        }
        if (chunk_ms > 0) {
            usleep(static_cast<useconds_t>(chunk_ms) * 1000);
        }
    }
    return out;
}

std::size_t step(const Session& session, std::string_view keys) {
    if (write(session.master, keys.data(), keys.size()) != static_cast<ssize_t>(keys.size())) {
        std::perror("plumecfg_bench: write");
    }
    double ignored = 0;
    return read_output(session.master, "", ignored).size();
}

struct Finish {
    std::size_t exit_bytes = 0;  // from Esc in the main menu to the program's end
    long peak_kib = 0;
};

Finish finish(Session& session) {
    Finish end{.exit_bytes = step(session, "\x1b")};
    double ignored = 0;
    end.exit_bytes += read_output(session.master, "", ignored).size();
    int status = 0;
    rusage usage{};
    wait4(session.pid, &status, 0, &usage);
    close(session.master);
    end.peak_kib = usage.ru_maxrss;
    return end;
}

struct Steps {
    std::size_t first_frame = 0;
    std::size_t down = 0;
    std::size_t about_open = 0;
    std::size_t about_close = 0;
    std::size_t editor_open = 0;
    std::size_t ten_downs = 0;
    std::size_t editor_close = 0;
    std::size_t exit = 0;
};

constexpr std::string_view kDown = "\x1b[B";
constexpr std::string_view kUp = "\x1b[A";

Steps walk(const std::string& binary, const std::string& dir, const Setting& setting) {
    Session session = start(binary, dir, setting);
    double ignored = 0;
    Steps steps{.first_frame = read_output(session.master, kStatusMarker, ignored).size()};
    steps.down = step(session, kDown);
    steps.about_open = step(session, "\r");
    steps.about_close = step(session, "x");
    step(session, kUp);
    steps.editor_open = step(session, "\r");
    std::string ten;
    for (int i = 0; i < 10; ++i) {
        ten += kDown;
    }
    steps.ten_downs = step(session, ten);  // down the editor's fields
    steps.editor_close = step(session, "\x1b");
    steps.exit = finish(session).exit_bytes;
    return steps;
}

struct Timing {
    double first_frame_ms = 0;
    long peak_kib = 0;
};

Timing time_first_frame(const std::string& binary, const std::string& dir, const Setting& setting, int chunk,
                        int chunk_ms) {
    Session session = start(binary, dir, setting);
    double seen = session.started;
    read_output(session.master, kStatusMarker, seen, chunk, chunk_ms);
    const double ms = (seen - session.started) * 1e3;
    return Timing{.first_frame_ms = ms, .peak_kib = finish(session).peak_kib};
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: plumecfg_bench PLUMECFG_BINARY PLUME_CFG [RUNS]\n");
        return 64;
    }
    const std::string binary = std::filesystem::absolute(argv[1]).string();
    const int runs = argc > 3 ? std::max(1, std::atoi(argv[3])) : 5;
    char pattern[] = "/tmp/plumecfg-bench-XXXXXX";
    const char* made = mkdtemp(pattern);
    if (made == nullptr) {
        std::perror("plumecfg_bench: mkdtemp");
        return 73;
    }
    const std::string dir = made;
    std::error_code error;
    std::filesystem::copy_file(argv[2], dir + "/PLUME.CFG", error);
    if (error) {
        std::fprintf(stderr, "plumecfg_bench: cannot copy %s: %s\n", argv[2], error.message().c_str());
        return 66;
    }

    std::printf("plumecfg under an 80x25 pseudo-terminal, bytes sent:\n");
    std::printf("%-24s %6s %5s %6s %6s %6s %7s %6s %5s %9s\n", "terminal", "first", "Down", "About", "closed", "editor",
                "10xDown", "closed", "exit", "2400 baud");
    for (const Setting& setting : kSettings) {
        const Steps s = walk(binary, dir, setting);
        const Timing slow = time_first_frame(binary, dir, setting, kSlowChunk, kSlowChunkMs);
        const std::string name = std::string(setting.term) + " " + setting.lang;
        std::printf("%-24s %6zu %5zu %6zu %6zu %6zu %7zu %6zu %5zu %7.1f s\n", name.c_str(), s.first_frame, s.down,
                    s.about_open, s.about_close, s.editor_open, s.ten_downs, s.editor_close, s.exit,
                    slow.first_frame_ms / 1e3);
    }

    std::vector<double> frames;
    long peak = 0;
    for (int i = 0; i < runs; ++i) {
        const Timing fast = time_first_frame(binary, dir, kSettings[0], 4096, 0);
        frames.push_back(fast.first_frame_ms);
        peak = std::max(peak, fast.peak_kib);
    }
    std::filesystem::remove_all(dir, error);
    std::sort(frames.begin(), frames.end());
    std::printf("first complete frame  %.1f ms (median of %d, xterm-256color)\n", frames[frames.size() / 2], runs);
    std::printf("peak memory           %ld KiB (most)\n", peak);
    return 0;
}
