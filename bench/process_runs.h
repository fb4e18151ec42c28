// Complete runs of a program, measured from outside by measured_launch:
// wall time with the monotonic clock, CPU time (user + system) and peak
// resident memory from wait4, the program's own. Candidates are run in turn, round after round, so that a change in
// the machine's load falls on all of them alike and their ratios hold.
#pragma once

#include <string>
#include <vector>

namespace bench {

struct RunSample {
    double wall_s = 0;
    double cpu_ms = 0;
    long peak_kib = 0;
};

struct Candidate {
    std::string label;
    std::vector<std::string> argv;  // argv[0] is the program's path
    std::string dir;                // where it runs
    bool on_terminal = false;       // an 80x25 pseudo-terminal, else none at all (as from cron)
    int exit_status = 0;            // what each run must end with
    std::vector<RunSample> samples;
};

double seconds_now();

// The benchmark's arguments: its usage line where there are fewer than
// `operands`, and the runs, the operand after them (`default_runs` without).
bool read_arguments(int argc, char** argv, int operands, const char* usage, int default_runs, int& runs);

// A new folder of its own in `where` ("/dev/shm", "/var/tmp"), or "" where
// none can be made there.
std::string make_scratch_folder(const std::string& where, const std::string& name);

// One run; a program that does not end with status 0 ends the benchmark.
RunSample run_once(const Candidate& candidate);

// `runs` rounds, each running every candidate once.
void run_rounds(std::vector<Candidate>& candidates, int runs);

double median_wall(const Candidate& candidate);
double median_cpu(const Candidate& candidate);
long peak_memory(const Candidate& candidate);  // the median of its runs' peaks

// One line: the ratio, its goal and whether it holds.
void report_ratio(const char* what, double ratio, double goal);

}  // namespace bench
