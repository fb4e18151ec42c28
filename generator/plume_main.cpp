// plume: writes the ANSI and ASCII display files of one random thought.
// It takes no arguments but --help, --version and --check.
#include <sysexits.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <span>
#include <string>

#include "generator/generator_run.h"
#include "platform/posix/fd_output_stream.h"
#include "platform/posix/journal_stream.h"
#include "platform/posix/posix_file_system.h"
#include "platform/posix/signal_restore.h"
#include "platform/posix/standard_descriptors.h"
#include "platform/posix/system_clock.h"
#include "platform/posix/terminal_console.h"
#include "platform/posix/terminal_device.h"
#include "platform/posix/terminal_speaker.h"
#include "support/command_line.h"

namespace {

constexpr plume::ProgramText kProgram{
    .name = "plume",
    .about =
        "Writes the two display files named in PLUME.CFG, an ANSI and an ASCII one,\n"
        "with one thought drawn at random from PLUME.DAT. Both are read from the\n"
        "current directory; nothing else is read or written. See plume(1).\n"
        "\n"
        "  --check  tell what a run would do, writing nothing; the exit status\n"
        "           is 0 only when a run would write every display file named\n"
        "           (1: a device whose room only a write can tell)\n",
    .mode_option = "--check",
};

// getcwd itself, not std::filesystem: its path type would link libstdc++'s
// locale facets into the program and touch their pages at every start.
std::string current_directory() {
    // A buffer of our own (getcwd with none is glibc's, not POSIX's), made
    // larger while the path does not fit.
    constexpr std::size_t kFirstSize = 256;
    constexpr std::size_t kMostSize = 1 << 20;
    for (std::string path(kFirstSize, '\0'); path.size() <= kMostSize; path.resize(path.size() * 2)) {
        if (::getcwd(path.data(), path.size()) != nullptr) {
            path.resize(std::strlen(path.c_str()));
            return path;
        }
        if (errno != ERANGE) {
            break;
        }
    }
    return ".";
}

}  // namespace

int main(int argc, char** argv) {
    if (!plume::open_closed_standard_descriptors()) {
        return EX_OSERR;
    }
    plume::ignore_write_signals();
    plume::FdOutputStream standard_output(STDOUT_FILENO);
    plume::FdOutputStream standard_error(STDERR_FILENO);
    const std::span<const char* const> arguments(argv + 1, static_cast<std::size_t>(argc > 0 ? argc - 1 : 0));
    if (const auto exit_code = plume::answer_command_line(arguments, kProgram, standard_output, standard_error)) {
        return *exit_code;
    }
    const bool check = plume::asks_for_mode(arguments, kProgram);
    // A check draws no panel: the terminal is left as it is.
    plume::TerminalDevice terminal = check ? plume::TerminalDevice{} : plume::open_terminal_device();
    plume::TerminalConsole console(terminal);
    plume::TerminalSpeaker speaker(terminal);
    plume::SystemClock clock;
    plume::PosixFileSystem files;
    const std::string directory = current_directory();
    plume::GeneratorPlatform platform{
        .console = console,
        .standard_output = standard_output,
        .standard_error = standard_error,
        .speaker = speaker,
        .clock = clock,
        .files = files,
        .directory = directory,
        .panel_failures_to_standard_error = !plume::is_the_terminal(terminal, STDERR_FILENO),
        .panel_watched = terminal.fd >= 0,
        .journal = plume::is_journal_stream(plume::real_system_calls(), STDERR_FILENO, std::getenv("JOURNAL_STREAM")),
    };
    const int exit_code = check ? plume::check_generator(platform) : plume::run_generator(platform);
    plume::close_terminal_device(terminal);
    return exit_code;
}
