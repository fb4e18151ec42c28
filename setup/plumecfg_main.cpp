// plumecfg: edits PLUME.CFG full-screen. It takes no arguments but --help
// and --version.
#include <sysexits.h>
#include <unistd.h>

#include <cstdio>
#include <span>
#include <string>

#include "platform/posix/fd_output_stream.h"
#include "platform/posix/posix_file_system.h"
#include "platform/posix/signal_restore.h"
#include "platform/posix/standard_descriptors.h"
#include "platform/terminfo/terminfo_terminal.h"
#include "setup/setup_run.h"
#include "support/command_line.h"

namespace {

constexpr plume::ProgramText kProgram{
    .name = "plumecfg",
    .about =
        "Edits PLUME.CFG in the current directory full-screen: the ANSI and ASCII\n"
        "display file names, the BBS type and the colour scheme that plume uses.\n"
        "It needs a terminal of at least 80x25. See plumecfg(1).\n",
};

}  // namespace

int main(int argc, char** argv) {
    // A save past the file-size limit, or an answer into a closed pipe,
    // fails and says so; it does not kill.
    if (!plume::open_closed_standard_descriptors()) {
        return EX_OSERR;
    }
    plume::ignore_write_signals();
    {
        plume::FdOutputStream out(STDOUT_FILENO, plume::StreamText::Raw);
        plume::FdOutputStream err(STDERR_FILENO, plume::StreamText::Raw);
        const std::span<const char* const> arguments(argv + 1, static_cast<std::size_t>(argc > 0 ? argc - 1 : 0));
        if (const auto exit_code = plume::answer_command_line(arguments, kProgram, out, err)) {
            return *exit_code;
        }
    }
    plume::TextScreen screen;
    plume::TerminfoTerminal terminal(screen);
    std::string problem;
    if (!terminal.open(problem)) {
        std::fprintf(stderr, "%s\n", problem.c_str());
        return 1;
    }
    plume::PosixFileSystem files;
    plume::Ui ui{screen, terminal, terminal, {}, {}};
    const int exit_code = plume::run_setup(ui, files);
    terminal.close();
    return exit_code;
}
