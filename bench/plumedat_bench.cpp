// plumedat build's memory, measured from outside (process_runs.h): a
// source of 64 MiB (33.5 million one-character lines, and as many fortune
// entries), and sources that are one line without an end (16 MiB of byte
// 0xFF, 16 MiB of NUL in code page 437, 63 MiB of "a"), beside the
// example's 18 thoughts. The build streams its source and keeps a line
// only as far as a thought can reach, so its peak is what the database
// takes, not what the source holds.
//
//   plumedat_bench PLUMEDAT_BINARY EXAMPLE_THOUGHTS [RUNS]
#include <stdlib.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "process_runs.h"

namespace {

constexpr std::size_t kSourceBytes = 64u << 20;  // the most plumedat reads
constexpr double kGoalKib = 8 * 1024;            // over the small build's peak
constexpr const char* kStrfile = "/usr/bin/strfile";

void write_repeated(const std::string& path, const std::string& unit, std::size_t bytes = kSourceBytes) {
    std::ofstream out(path, std::ios::binary);
    std::string block;
    while (block.size() + unit.size() <= 1 << 20) {
        block += unit;
    }
    for (std::size_t written = 0; written + block.size() <= bytes; written += block.size()) {
        out << block;
    }
}

}  // namespace

int main(int argc, char** argv) {
    int runs = 0;
    if (!bench::read_arguments(argc, argv, 2, "plumedat_bench PLUMEDAT_BINARY EXAMPLE_THOUGHTS [RUNS]", 3, runs)) {
        return 64;
    }
    const std::string binary = std::filesystem::absolute(argv[1]).string();
    const std::string example = std::filesystem::absolute(argv[2]).string();
    const std::string dir = bench::make_scratch_folder("/var/tmp", "plumedat-bench");
    if (dir.empty()) {
        std::perror("plumedat_bench: a folder in /var/tmp");
        return 1;
    }
    write_repeated(dir + "/lines.txt", "x\n");
    write_repeated(dir + "/fortunes", "x\n%\n");
    write_repeated(dir + "/ff.txt", "\xFF", 16u << 20);
    write_repeated(dir + "/nul.txt", std::string(1, '\0'), 16u << 20);
    write_repeated(dir + "/a.txt", "a", 63u << 20);
    std::vector<bench::Candidate> candidates = {
        {.label = "the example (18 lines)", .argv = {binary, "build", example, "small.dat"}, .dir = dir},
        {.label = "64 MiB of lines, --limit 32768",
         .argv = {binary, "build", "--limit", "32768", "lines.txt", "lines.dat"},
         .dir = dir},
        {.label = "64 MiB of fortunes, --limit 32768",
         .argv = {binary, "build", "--fortune", "--limit", "32768", "fortunes", "fortunes.dat"},
         .dir = dir},
        // Refused (65), as a source with problems is: read whole all the same.
        {.label = "one line of 16 MiB of 0xFF",
         .argv = {binary, "build", "ff.txt", "ff.dat"},
         .dir = dir,
         .exit_status = 65},
        {.label = "one line of 16 MiB of NUL, --cp437",
         .argv = {binary, "build", "--cp437", "nul.txt", "nul.dat"},
         .dir = dir,
         .exit_status = 65},
        {.label = "one line of 63 MiB of \"a\"",
         .argv = {binary, "build", "a.txt", "a.dat"},
         .dir = dir,
         .exit_status = 65},
    };
    // Beside strfile, which indexes a fortune file in one pass (Debian's
    // fortune-mod): the same fortunes of 1 MiB, and of 10 MiB with a limit.
    // In memory, so that the disk's syncs (which strfile does not make)
    // do not stand for the work.
    const std::size_t compared_from = candidates.size();
    const bool has_strfile = std::filesystem::exists(kStrfile);
    const std::string shm = has_strfile ? bench::make_scratch_folder("/dev/shm", "plumedat-bench") : std::string();
    if (!shm.empty()) {
        const std::string unit =
            "A short saying.\n%\nA longer one, that goes on\n\tover two lines and a few words more.\n%\n"
            "\tQuoted, and signed.\n\t\t-- Somebody\n%\n";
        write_repeated(shm + "/fortunes-1", unit, 1u << 20);
        write_repeated(shm + "/fortunes-10", unit, 10u << 20);
        candidates.push_back({.label = "strfile, 1 MiB of fortunes",
                              .argv = {kStrfile, "-s", "fortunes-1", "fortunes-1.idx"},
                              .dir = shm});
        candidates.push_back({.label = "plumedat --fortune, 1 MiB",
                              .argv = {binary, "build", "--fortune", "fortunes-1", "fortunes-1.dat"},
                              .dir = shm});
        candidates.push_back({.label = "strfile, 10 MiB of fortunes",
                              .argv = {kStrfile, "-s", "fortunes-10", "fortunes-10.idx"},
                              .dir = shm});
        candidates.push_back(
            {.label = "plumedat --fortune --limit, 10 MiB",
             .argv = {binary, "build", "--fortune", "--limit", "32768", "fortunes-10", "fortunes-10.dat"},
             .dir = shm});
    }
    bench::run_rounds(candidates, runs);
    std::printf("plumedat build, median of %d runs:\n", runs);
    for (const bench::Candidate& c : candidates) {
        std::printf("%-36s wall %8.1f ms  peak memory %ld KiB\n", c.label.c_str(), bench::median_wall(c) * 1e3,
                    bench::peak_memory(c));
    }
    const double small = static_cast<double>(bench::peak_memory(candidates[0]));
    for (std::size_t i = 1; i < compared_from; ++i) {
        const std::string what = candidates[i].label + ": peak over the example's / 8 MiB";
        bench::report_ratio(what.c_str(), (static_cast<double>(bench::peak_memory(candidates[i])) - small) / kGoalKib,
                            1.0);
    }
    if (!shm.empty()) {
        for (std::size_t i = compared_from; i + 1 < candidates.size(); i += 2) {
            const std::string what = candidates[i + 1].label + ": wall / strfile's";
            bench::report_ratio(what.c_str(), bench::median_wall(candidates[i + 1]) / bench::median_wall(candidates[i]),
                                1.0);
        }
    } else {
        std::printf("  (no %s: Debian's fortune-mod; the comparison with it left out)\n", kStrfile);
    }
    std::filesystem::remove_all(dir);
    if (!shm.empty()) {
        std::filesystem::remove_all(shm);
    }
    return 0;
}
