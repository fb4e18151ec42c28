// The built plume as a process, for the end-to-end tests: in a folder of
// its own, standard output and standard error to files beside it, and its
// console either absent (no controlling terminal, standard input from
// /dev/null: as from cron) or a pseudo-terminal of 80x25 that is read back
// into a screen model.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

#include "platform/text_screen.h"

namespace plume::test {

enum class PlumeConsole { None, PseudoTerminal };

struct PlumeLaunch {
    std::string dir;
    PlumeConsole console = PlumeConsole::None;
    // Run as nobody when the tests run as root, so that file permissions
    // bind as they do for a sysop; as the test's own user otherwise.
    bool other_user = false;
    long file_size_limit = -1;  // RLIMIT_FSIZE
    // Standard error left on the pseudo-terminal, as when plume is run by
    // hand; the result's standard_error is empty then.
    bool error_on_console = false;
    // Standard error named in JOURNAL_STREAM, as systemd names the journal.
    bool journal = false;
    std::vector<std::string> arguments;
};

struct PlumeProcess {
    pid_t pid = -1;
    int terminal = -1;  // the pseudo-terminal's master side, or -1
    std::string output_file;
    std::string error_file;
};

struct PlumeResult {
    int exit_code = -1;  // 128 + the signal for a run that a signal ended
    std::string standard_output;
    std::string standard_error;
    TextScreen screen;  // what the console showed; blank without one
};

PlumeProcess start_plume(const PlumeLaunch& launch);
// Waits for the end and collects what the run left; the output files go.
PlumeResult finish_plume(const PlumeProcess& process);
PlumeResult run_plume(const PlumeLaunch& launch);

}  // namespace plume::test
