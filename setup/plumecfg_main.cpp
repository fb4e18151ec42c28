// plumecfg: edits PLUME.CFG full-screen. It takes no arguments.
#include <cstdio>
#include <string>

#include "platform/curses/curses_terminal.h"
#include "platform/posix/posix_file_system.h"
#include "setup/setup_run.h"

int main() {
    plume::TextScreen screen;
    plume::CursesTerminal terminal(screen);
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
