// The terminal object on its own, over a pseudo-terminal of the test's own:
// the bytes it sends for the cursor's shapes, as the entry it reads has
// them, read back from the pseudo-terminal's other end.
#include "platform/terminfo/terminfo_terminal.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "test_support.h"

namespace plume {
namespace {

// An entry of the test's own, compiled by tic into `folder`: xterm-256color
// with its Se left out, or as it is.
bool compile_entry(const std::string& folder, const std::string& name, bool without_se) {
    const std::string source = folder + "/" + name + ".src";
    const std::string command = "infocmp -x -1 xterm-256color | sed -e '1,2d'" +
                                std::string(without_se ? " -e '/^\tSe=/d'" : "") + " > '" + source +
                                ".body' && { echo '" + name + "|a test entry,'; cat '" + source + ".body'; } > '" +
                                source + "' && tic -x -o '" + folder + "' '" + source + "' 2>/dev/null";
    return std::system(command.c_str()) == 0;
}

// What the terminal object sends when it opens, shows the insert mode's
// block cursor, and closes, on a terminal of the entry `name`.
std::string session_bytes(const std::string& terminfo_folder, const std::string& name) {
    int master = -1;
    winsize size{.ws_row = 25, .ws_col = 80, .ws_xpixel = 0, .ws_ypixel = 0};
    const pid_t pid = ::forkpty(&master, nullptr, nullptr, &size);
    if (pid == 0) {
        ::setenv("TERM", name.c_str(), 1);
        ::setenv("TERMINFO", terminfo_folder.c_str(), 1);
        ::setenv("LANG", "C.UTF-8", 1);
        TextScreen screen;
        TerminfoTerminal terminal(screen);
        std::string problem;
        if (!terminal.open(problem)) {
            std::fprintf(stderr, "%s\n", problem.c_str());
            ::_exit(1);
        }
        terminal.present();
        set_cursor_shape(screen, 0, 7);  // a block: insert mode
        terminal.present();
        terminal.close();
        ::_exit(0);
    }
    std::string bytes;
    char buffer[4096];
    for (;;) {
        pollfd ready{.fd = master, .events = POLLIN, .revents = 0};
        if (::poll(&ready, 1, 5000) <= 0) {
            break;
        }
        const ssize_t got = ::read(master, buffer, sizeof buffer);
        if (got <= 0) {
            break;
        }
        bytes.append(buffer, static_cast<std::size_t>(got));
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    ::close(master);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? bytes : "(failed) " + bytes;
}

// The block is sent through Ss, and the terminal's own shape comes back at
// the end: through Se, or, where the entry has Ss and no Se, through Ss 0.
TEST(TerminfoTerminal, TheCursorsShapeComesBackWithOrWithoutSe) {
    const test::ScratchDir folder;
    ASSERT_TRUE(compile_entry(folder.path(), "plume-no-se", true));
    ASSERT_TRUE(compile_entry(folder.path(), "plume-se", false));
    const std::string without_se = session_bytes(folder.path(), "plume-no-se");
    const std::size_t block = without_se.find("\x1b[2 q");
    ASSERT_NE(block, std::string::npos) << without_se;
    EXPECT_NE(without_se.find("\x1b[0 q", block), std::string::npos) << without_se;
    const std::string with_se = session_bytes(folder.path(), "plume-se");
    const std::size_t shaped = with_se.find("\x1b[2 q");
    ASSERT_NE(shaped, std::string::npos) << with_se;
    EXPECT_EQ(with_se.find("\x1b[0 q"), std::string::npos) << with_se;
    EXPECT_NE(with_se.find("\x1b[2 q", shaped + 1), std::string::npos) << "Se, the entry's own reset";
}

}  // namespace
}  // namespace plume
