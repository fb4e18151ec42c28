#include "platform/terminfo/terminal_modes.h"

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

}  // namespace plume
