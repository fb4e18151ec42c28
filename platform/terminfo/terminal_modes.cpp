#include "platform/terminfo/terminal_modes.h"

#include <langinfo.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <clocale>
#include <string_view>

namespace plume {

termios screen_mode(const termios& shell_mode) {
    termios mode = shell_mode;
    // Raw bytes, no flow control: ISTRIP would cut every key byte beyond
    // 0x7F (UTF-8, the Alt keys), IXOFF would send Ctrl-S and Ctrl-Q.
    mode.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | ISTRIP | BRKINT | PARMRK | ICRNL | INLCR | IGNCR);
    mode.c_oflag &= ~static_cast<tcflag_t>(ONLCR);
    mode.c_lflag &= ~static_cast<tcflag_t>(ICANON | ISIG | IEXTEN | ECHO | ECHONL);
    mode.c_cc[VMIN] = 1;
    mode.c_cc[VTIME] = 0;
    return mode;
}

bool terminal_size(TerminalSize& size) {
    winsize window{};
    if (::ioctl(STDOUT_FILENO, TIOCGWINSZ, &window) != 0 || (window.ws_col == 0 && window.ws_row == 0)) {
        return false;
    }
    // A dimension that reads 0 is one the terminal does not know (a serial
    // line, some emulators), as tmux takes it: the one known so far stays.
    size = TerminalSize{.width = window.ws_col != 0 ? window.ws_col : size.width,
                        .height = window.ws_row != 0 ? window.ws_row : size.height};
    return true;
}

bool set_locale_from_environment() {
    std::setlocale(LC_ALL, "");
    return std::string_view(nl_langinfo(CODESET)) == "UTF-8";
}

sigset_t terminal_signals() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGWINCH);
    sigaddset(&set, SIGTSTP);
    sigaddset(&set, SIGCONT);
    return set;
}

}  // namespace plume
