// plumeview's uses, measured from outside (process_runs.h) without a
// terminal, beside /bin/true started the same way and beside Debian's
// ansifilter turning the same display into HTML: the page, the fragment
// (beside ansifilter's fragment, -f), the view as text, --help and
// --version, and the PNG (the one use that loads the image library). Wall
// and CPU time, in one run; the folder is in /dev/shm, where a sync costs
// nothing, so that plumeview's durable writes weigh no more than
// ansifilter's, which syncs nothing. The display is the one plume makes of
// the example.
//
//   plumeview_bench PLUMEVIEW_BINARY PLUME_BINARY EXAMPLE_DIR [RUNS]
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "process_runs.h"

namespace {

constexpr const char* kAnsifilter = "/usr/bin/ansifilter";

}  // namespace

int main(int argc, char** argv) {
    int runs = 0;
    if (!bench::read_arguments(argc, argv, 3, "plumeview_bench PLUMEVIEW_BINARY PLUME_BINARY EXAMPLE_DIR [RUNS]", 5,
                               runs)) {
        return 64;
    }
    const std::string binary = std::filesystem::absolute(argv[1]).string();
    const std::string dir = bench::make_scratch_folder("/dev/shm", "plumeview-bench");
    if (dir.empty()) {
        std::perror("plumeview_bench: a folder in /dev/shm");
        return 1;
    }
    for (const char* name : {"PLUME.CFG", "PLUME.DAT"}) {
        std::filesystem::copy_file(std::filesystem::path(argv[3]) / name, std::filesystem::path(dir) / name);
    }
    bench::run_once({.label = "plume", .argv = {std::filesystem::absolute(argv[2]).string()}, .dir = dir});
    const std::string display = dir + "/plume.ans";
    std::vector<bench::Candidate> candidates = {
        {.label = "/bin/true", .argv = {"/bin/true"}, .dir = dir},
        {.label = "--html", .argv = {binary, "--html", "page.html", display}, .dir = dir},
        {.label = "the view (as text)", .argv = {binary, display}, .dir = dir},
        {.label = "--help", .argv = {binary, "--help"}, .dir = dir},
        {.label = "--version", .argv = {binary, "--version"}, .dir = dir},
        {.label = "--png", .argv = {binary, "--png", "picture.png", display}, .dir = dir},
    };
    const bool have_ansifilter = access(kAnsifilter, X_OK) == 0;
    candidates.push_back(
        {.label = "--html --fragment", .argv = {binary, "--html", "--fragment", "block.inc", display}, .dir = dir});
    if (have_ansifilter) {
        candidates.push_back({.label = "ansifilter --html",
                              .argv = {kAnsifilter, "--html", "-o", "filtered.html", display},
                              .dir = dir});
        candidates.push_back({.label = "ansifilter --html -f",
                              .argv = {kAnsifilter, "--html", "-f", "-o", "filtered.inc", display},
                              .dir = dir});
    }
    bench::run_rounds(candidates, runs);
    std::printf("plumeview, median of %d runs without a terminal, taken in turns:\n", runs);
    const double true_s = bench::median_wall(candidates[0]);
    for (const bench::Candidate& c : candidates) {
        std::printf("%-22s wall %8.3f ms (%5.2fx /bin/true)  CPU %7.3f ms  peak memory %ld KiB\n", c.label.c_str(),
                    bench::median_wall(c) * 1e3, bench::median_wall(c) / true_s, bench::median_cpu(c),
                    bench::peak_memory(c));
    }
    for (std::size_t i = 1; i <= 4; ++i) {
        const std::string what = candidates[i].label + ": wall / /bin/true's";
        bench::report_ratio(what.c_str(), bench::median_wall(candidates[i]) / true_s, 2.0);
    }
    if (have_ansifilter) {
        const bench::Candidate& page = candidates[candidates.size() - 2];
        const bench::Candidate& fragment = candidates.back();
        const double filter_s = bench::median_wall(page);
        for (std::size_t i = 1; i <= 4; ++i) {
            const std::string what = candidates[i].label + ": wall / ansifilter's";
            bench::report_ratio(what.c_str(), bench::median_wall(candidates[i]) / filter_s, 1.0);
        }
        const bench::Candidate& ours = candidates[6];  // --html --fragment
        bench::report_ratio("--html: CPU / ansifilter --html's",
                            bench::median_cpu(candidates[1]) / bench::median_cpu(page), 1.0);
        bench::report_ratio("--html --fragment: wall / ansifilter -f's",
                            bench::median_wall(ours) / bench::median_wall(fragment), 1.0);
        bench::report_ratio("--html --fragment: CPU / ansifilter -f's",
                            bench::median_cpu(ours) / bench::median_cpu(fragment), 1.0);
    } else {
        std::printf("  (no %s: Debian's ansifilter; the comparison with it left out)\n", kAnsifilter);
    }
    std::filesystem::remove_all(dir);
    return 0;
}
