// Complete runs of the built plume, measured from outside (process_runs.h),
// for a database of 1 record and of 32,768, each in a folder in memory and
// on the disk. A run without a terminal (cron, a timer, a logon event) is
// set beside /bin/true started the same way, the floor of any process; on
// the disk also beside fsync_floor, a process that makes two files durable
// the way plume makes its displays and does nothing else; and beside
// fortune, the classic program of its kind. A run on a terminal is set
// beside the 1.5 s of waits its panel must make. Each ratio is printed
// with its goal.
//
//   plume_bench PLUME_BINARY FSYNC_FLOOR_BINARY [RUNS]
#include <elf.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "process_runs.h"

namespace {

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

constexpr double kPanelWaits = 1.5;
constexpr const char* kFortune = "/usr/games/fortune";

// The bytes of the program's loaded read-only segments (code and constant
// data), as size(1) counts its text.
std::uint64_t text_bytes(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    Elf64_Ehdr header{};
    if (!file.read(reinterpret_cast<char*>(&header), sizeof header) || header.e_ident[EI_CLASS] != ELFCLASS64) {
        return 0;
    }
    std::uint64_t text = 0;
    for (int i = 0; i < header.e_phnum; ++i) {
        Elf64_Phdr segment{};
        file.seekg(static_cast<std::streamoff>(header.e_phoff + static_cast<std::uint64_t>(i) * header.e_phentsize));
        if (!file.read(reinterpret_cast<char*>(&segment), sizeof segment)) {
            return 0;
        }
        if (segment.p_type == PT_LOAD && (segment.p_flags & PF_W) == 0) {
            text += segment.p_filesz;
        }
    }
    return text;
}

void report_line(const bench::Candidate& c, const char* against, double floor_s) {
    const double wall = bench::median_wall(c);
    std::printf("%-30s wall %9.4f ms (%5.2fx %s)  cpu %.2f ms  peak memory %ld KiB\n", c.label.c_str(), wall * 1e3,
                wall / floor_s, against, bench::median_cpu(c), bench::peak_memory(c));
}

}  // namespace

int main(int argc, char** argv) {
    int runs = 0;
    if (!bench::read_arguments(argc, argv, 2, "plume_bench PLUME_BINARY FSYNC_FLOOR_BINARY [RUNS]", 5, runs)) {
        return 64;
    }
    const std::string binary = std::filesystem::absolute(argv[1]).string();
    const std::string floor_binary = std::filesystem::absolute(argv[2]).string();
    const bool have_fortune = access(kFortune, X_OK) == 0;
    std::printf("plume, medians of %d complete runs, taken in turns:\n", runs);
    const std::uint64_t text = text_bytes(binary);
    std::printf("  text segment: %llu KB\n", static_cast<unsigned long long>(text / 1000));
    bench::report_ratio("text segment / 400 KB", static_cast<double>(text) / 400e3, 1.0);
    // A folder in memory shows the run's own work; one on the disk adds
    // what the disk takes to make each display durable (its fsync).
    for (const char* where : {"/dev/shm", "/var/tmp"}) {
        const std::string root = bench::make_scratch_folder(where, "plume-bench");
        if (root.empty()) {
            std::printf("(no folder in %s)\n", where);
            continue;
        }
        const std::string one = make_folder(root, 1);
        const std::string many = make_folder(root, 32768);
        std::vector<bench::Candidate> quick = {
            {.label = "/bin/true", .argv = {"/bin/true"}, .dir = root},
            {.label = "fsync_floor (two files)", .argv = {floor_binary, "plume.ans", "plume.asc"}, .dir = one},
            {.label = "1 record, no terminal", .argv = {binary}, .dir = one},
            {.label = "32768 records, no terminal", .argv = {binary}, .dir = many},
        };
        if (have_fortune) {
            quick.push_back({.label = "fortune", .argv = {kFortune}, .dir = root});
        }
        bench::run_rounds(quick, runs);
        std::vector<bench::Candidate> attended = {
            {.label = "1 record, a terminal", .argv = {binary}, .dir = one, .on_terminal = true},
            {.label = "32768 records, a terminal", .argv = {binary}, .dir = many, .on_terminal = true},
        };
        bench::run_rounds(attended, runs);
        std::printf("in %s:\n", where);
        const double true_s = bench::median_wall(quick[0]);
        const double fsync_s = bench::median_wall(quick[1]);
        for (const bench::Candidate& c : quick) {
            report_line(c, "/bin/true", true_s);
        }
        for (const bench::Candidate& c : attended) {
            report_line(c, "the 1.5 s of waits", kPanelWaits);
        }
        const bench::Candidate& run = quick[2];
        if (std::string_view(where) == "/dev/shm") {
            bench::report_ratio("unattended wall / /bin/true's", bench::median_wall(run) / true_s, 2.0);
        } else {
            // The goal in memory, and the two fsyncs on top: at most
            // /bin/true's for its own work, and what fsync_floor pays.
            std::printf("  %-52s %6.2f\n", "unattended wall / fsync_floor's", bench::median_wall(run) / fsync_s);
            bench::report_ratio("unattended wall / (fsync_floor's + /bin/true's)",
                                bench::median_wall(run) / (fsync_s + true_s), 1.0);
        }
        bench::report_ratio("a terminal's wall / the 1.5 s of waits", bench::median_wall(attended[0]) / kPanelWaits,
                            1.01);
        if (have_fortune) {
            const bench::Candidate& fortune = quick.back();
            bench::report_ratio(
                "peak memory / fortune's",
                static_cast<double>(bench::peak_memory(run)) / static_cast<double>(bench::peak_memory(fortune)), 0.5);
            if (std::string_view(where) == "/dev/shm") {
                bench::report_ratio("cpu / fortune's", bench::median_cpu(run) / bench::median_cpu(fortune), 0.5);
            } else {
                // As the wall's goal: the kernel's work for the syncs that
                // make "wrote" true is fsync_floor's beyond a process's
                // start, on top of the goal in memory.
                const double sync_cpu = bench::median_cpu(quick[1]) - bench::median_cpu(quick[0]);
                std::printf("  %-52s %6.2f\n", "cpu / fortune's", bench::median_cpu(run) / bench::median_cpu(fortune));
                bench::report_ratio("(cpu - fsync_floor's syncs) / fortune's",
                                    (bench::median_cpu(run) - sync_cpu) / bench::median_cpu(fortune), 0.5);
            }
        } else {
            std::printf("  (no %s: Debian's fortune-mod; the comparison with it left out)\n", kFortune);
        }
        std::filesystem::remove_all(root);
    }
    return 0;
}
