// The terminal's modes and size as plumecfg sets and reads them, over a
// pseudo-terminal of the test's own.
#include "platform/terminfo/terminal_modes.h"
#include "platform/terminfo/terminal_size.h"

#include <pty.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "test_support.h"

namespace plume {
namespace {

// Raw bytes and no flow control, whatever the shell left set: a key byte
// beyond 0x7F is never stripped, Ctrl-S and Ctrl-Q are keys.
TEST(TerminalModes, RawBytesAndNoFlowControlWhateverTheShellSet) {
    termios shell{};
    shell.c_iflag = ISTRIP | IXOFF | IXON | ICRNL | BRKINT | IUTF8;
    shell.c_oflag = OPOST | ONLCR;
    shell.c_lflag = ICANON | ISIG | IEXTEN | ECHO | ECHONL;
    const termios screen = screen_mode(shell);
    EXPECT_EQ(screen.c_iflag, static_cast<tcflag_t>(IUTF8));
    EXPECT_EQ(screen.c_oflag, static_cast<tcflag_t>(OPOST));
    EXPECT_EQ(screen.c_lflag, 0u);
    EXPECT_EQ(screen.c_cc[VMIN], 1);
    EXPECT_EQ(screen.c_cc[VTIME], 0);
}

// Each dimension that the terminal reports as 0 is one it does not know:
// the size known so far stays for it; both 0 is no size at all.
TEST(TerminalModes, ADimensionThatReadsZeroIsUnknown) {
    struct Case {
        unsigned short rows, columns;
        bool told;
        int width, height;
    };
    const Case cases[] = {
        {30, 100, true, 100, 30},
        {0, 100, true, 100, 25},
        {30, 0, true, 80, 30},
        {0, 0, false, 80, 25},
    };
    for (const Case& c : cases) {
        const int end = test::in_child([&] {
            int master = -1;
            int slave = -1;
            winsize size{.ws_row = c.rows, .ws_col = c.columns, .ws_xpixel = 0, .ws_ypixel = 0};
            if (::openpty(&master, &slave, nullptr, nullptr, &size) != 0 || ::dup2(slave, STDOUT_FILENO) < 0) {
                return 2;
            }
            TerminalSize known{.width = 80, .height = 25};
            const bool told = terminal_size(known);
            return told == c.told && known.width == c.width && known.height == c.height ? 0 : 1;
        });
        EXPECT_EQ(end, 0) << c.rows << "x" << c.columns;
    }
}

}  // namespace
}  // namespace plume
