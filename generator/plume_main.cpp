// plume: writes the ANSI and ASCII display files of one random thought.
// It takes no arguments and ignores any it is given.
#include <unistd.h>

#include <csignal>

#include "generator/generator_run.h"
#include "platform/posix/fd_output_stream.h"
#include "platform/posix/posix_file_system.h"
#include "platform/posix/system_clock.h"
#include "platform/posix/terminal_console.h"
#include "platform/posix/terminal_device.h"
#include "platform/posix/terminal_speaker.h"

int main() {
    // A closed pipe on standard output is a write error to report, not a kill.
    std::signal(SIGPIPE, SIG_IGN);
    plume::TerminalDevice terminal = plume::open_terminal_device();
    plume::TerminalConsole console(terminal);
    plume::FdOutputStream standard_output(STDOUT_FILENO);
    plume::FdOutputStream standard_error(STDERR_FILENO);
    plume::TerminalSpeaker speaker(terminal);
    plume::SystemClock clock;
    plume::PosixFileSystem files;
    plume::GeneratorPlatform platform{console, standard_output, standard_error, speaker, clock, files};
    const int exit_code = plume::run_generator(platform);
    plume::close_terminal_device(terminal);
    return exit_code;
}
