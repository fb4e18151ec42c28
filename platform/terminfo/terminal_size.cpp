#include "platform/terminfo/terminal_size.h"

#include <sys/ioctl.h>
#include <unistd.h>

namespace plume {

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

}  // namespace plume
