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

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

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

// What the terminal object sends on a terminal of the entry `name` in the
// locale `locale`, while `drive` works it between its open and its close;
// a mark the child writes itself stands between steps.
constexpr std::string_view kMark = "<plume-test-mark>";

std::string session_bytes(const std::string& terminfo_folder, const std::string& name, const char* locale,
                          const std::function<void(TextScreen&, TerminfoTerminal&)>& drive) {
    int master = -1;
    winsize size{.ws_row = 25, .ws_col = 80, .ws_xpixel = 0, .ws_ypixel = 0};
    const pid_t pid = ::forkpty(&master, nullptr, nullptr, &size);
    if (pid == 0) {
        ::setenv("TERM", name.c_str(), 1);
        ::setenv("TERMINFO", terminfo_folder.c_str(), 1);
        ::setenv("LC_ALL", locale, 1);
        TextScreen screen;
        TerminfoTerminal terminal(screen);
        std::string problem;
        if (!terminal.open(problem)) {
            std::fprintf(stderr, "%s\n", problem.c_str());
            ::_exit(1);
        }
        drive(screen, terminal);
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

void write_mark() {
    const ssize_t written = ::write(STDOUT_FILENO, kMark.data(), kMark.size());
    static_cast<void>(written);  // the test finds the mark or fails
}

// A frame, then the insert mode's block cursor.
std::string shape_session(const std::string& terminfo_folder, const std::string& name) {
    return session_bytes(terminfo_folder, name, "C.UTF-8", [](TextScreen& screen, TerminfoTerminal& terminal) {
        terminal.present();
        set_cursor_shape(screen, 0, 7);  // a block: insert mode
        terminal.present();
    });
}

// The block is sent through Ss, and the terminal's own shape comes back at
// the end: through Se, or, where the entry has Ss and no Se, through Ss 0.
TEST(TerminfoTerminal, TheCursorsShapeComesBackWithOrWithoutSe) {
    const test::ScratchDir folder;
    ASSERT_TRUE(compile_entry(folder.path(), "plume-no-se", true));
    ASSERT_TRUE(compile_entry(folder.path(), "plume-se", false));
    const std::string without_se = shape_session(folder.path(), "plume-no-se");
    const std::size_t block = without_se.find("\x1b[2 q");
    ASSERT_NE(block, std::string::npos) << without_se;
    EXPECT_NE(without_se.find("\x1b[0 q", block), std::string::npos) << without_se;
    const std::string with_se = shape_session(folder.path(), "plume-se");
    const std::size_t shaped = with_se.find("\x1b[2 q");
    ASSERT_NE(shaped, std::string::npos) << with_se;
    EXPECT_EQ(with_se.find("\x1b[0 q"), std::string::npos) << with_se;
    EXPECT_NE(with_se.find("\x1b[2 q", shaped + 1), std::string::npos) << "Se, the entry's own reset";
    // Where Ss gives the shape, cvvis (a blinking cursor on xterm) is not
    // sent over it.
    for (const std::string& bytes : {with_se, without_se}) {
        EXPECT_EQ(bytes.find("\x1b[?12;25h"), std::string::npos) << bytes;
    }
}

// In the C locale the double lines are drawn as the line-drawing set's
// single ones; the terminal remembers the glyph it drew, not the byte, so
// a double frame redrawn as the same single lines sends nothing.
TEST(TerminfoTerminal, AFrameDrawnAsTheSameGlyphsSendsNothing) {
    const test::ScratchDir folder;
    ASSERT_TRUE(compile_entry(folder.path(), "plume-se", false));
    const auto frame = [](TextScreen& screen, std::uint8_t across, std::uint8_t down) {
        for (int column = 10; column <= 30; ++column) {
            write_cell(screen, column, 5, Cell{across, 0x1F});
        }
        write_cell(screen, 9, 5, Cell{down, 0x1F});
    };
    const std::string bytes =
        session_bytes(folder.path(), "plume-se", "C", [&frame](TextScreen& screen, TerminfoTerminal& terminal) {
            frame(screen, 0xCD, 0xBA);  // double lines
            terminal.present();
            write_mark();
            frame(screen, 0xC4, 0xB3);  // single ones: the same glyphs here
            terminal.present();
            write_mark();
            frame(screen, 'x', 'y');  // letters: other glyphs
            terminal.present();
            write_mark();
        });
    const std::size_t first = bytes.find(kMark);
    ASSERT_NE(first, std::string::npos) << bytes;
    EXPECT_NE(bytes.substr(0, first).find("qqqq"), std::string::npos) << "no line-drawing frame";
    const std::size_t second = bytes.find(kMark, first + kMark.size());
    const std::size_t third = bytes.find(kMark, second + kMark.size());
    ASSERT_NE(third, std::string::npos) << bytes;
    EXPECT_EQ(bytes.substr(first + kMark.size(), second - first - kMark.size()), "");
    EXPECT_NE(bytes.substr(second, third - second).find("xxxx"), std::string::npos) << "letters are other glyphs";
}

// How many frames a child sends for `keys` keys that the test types in
// `writes` (each after its pause), the child working `work_ms` on each
// key: its frames after the first, as its exit status.
struct TypedWrite {
    int pause_ms = 0;
    std::string bytes;
};

int frames_for_keys(const std::string& terminfo_folder, const std::vector<TypedWrite>& writes, int keys, int work_ms) {
    int master = -1;
    winsize size{.ws_row = 25, .ws_col = 80, .ws_xpixel = 0, .ws_ypixel = 0};
    const pid_t pid = ::forkpty(&master, nullptr, nullptr, &size);
    if (pid == 0) {
        ::setenv("TERM", "plume-se", 1);
        ::setenv("TERMINFO", terminfo_folder.c_str(), 1);
        ::setenv("LC_ALL", "C.UTF-8", 1);
        TextScreen screen;
        TerminfoTerminal terminal(screen);
        std::string problem;
        if (!terminal.open(problem)) {
            ::_exit(255);
        }
        terminal.present();
        const int first = terminal.frames_sent();
        for (int key = 0; key < keys; ++key) {
            const std::uint8_t code = terminal.read_code();
            write_cell(screen, 1 + key % kScreenColumns, 2 + key / kScreenColumns, Cell{code, 0x1F});
            if (work_ms > 0) {
                ::usleep(static_cast<useconds_t>(work_ms) * 1000);
            }
        }
        terminal.present();
        const int frames = terminal.frames_sent() - first;
        terminal.close();
        ::_exit(std::min(frames, 254));
    }
    // What the child sends is read all along, so that it never waits on a
    // full terminal.
    const auto drain = [master](int ms) {
        char buffer[4096];
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        for (auto now = std::chrono::steady_clock::now(); now < until; now = std::chrono::steady_clock::now()) {
            pollfd ready{.fd = master, .events = POLLIN, .revents = 0};
            const int left =
                static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(until - now).count());
            if (::poll(&ready, 1, std::max(left, 1)) > 0 && ::read(master, buffer, sizeof buffer) <= 0) {
                return;
            }
        }
    };
    drain(300);  // the first frame
    for (const TypedWrite& write : writes) {
        drain(write.pause_ms);
        const ssize_t written = ::write(master, write.bytes.data(), write.bytes.size());
        static_cast<void>(written);
    }
    // Until the child is reaped: once it has closed its side, a drain ends
    // at once, while the child may not have ended yet on a loaded machine.
    int status = 0;
    pid_t reaped = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while ((reaped = ::waitpid(pid, &status, WNOHANG)) == 0 && std::chrono::steady_clock::now() < deadline) {
        drain(100);
        ::usleep(1000);
    }
    if (reaped != pid) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, &status, 0);
    }
    ::close(master);
    return reaped == pid && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Keys typed ahead, in two writes a few milliseconds apart, are taken
// before the screen is drawn again, the second write too where it comes
// while the first is worked (3 ms a key): two frames for all twenty (the
// one before the last key is read, and the last), not one each.
TEST(TerminfoTerminal, KeysTypedAheadAreDrawnOnce) {
    const test::ScratchDir folder;
    ASSERT_TRUE(compile_entry(folder.path(), "plume-se", false));
    const int frames = frames_for_keys(folder.path(), {{0, "abcdefghij"}, {3, "klmnopqrst"}}, 20, 3);
    EXPECT_GE(frames, 1);
    EXPECT_LE(frames, 2);
}

// Keys that come faster than they are worked (one every 10 ms, 30 ms of
// work each) never leave the screen behind for long: a frame at least
// every 100 ms, not one at the end alone.
TEST(TerminfoTerminal, TheScreenKeepsUpWithKeysThatNeverStop) {
    const test::ScratchDir folder;
    ASSERT_TRUE(compile_entry(folder.path(), "plume-se", false));
    constexpr int kKeys = 30;
    std::vector<TypedWrite> writes;
    writes.reserve(kKeys);
    for (int key = 0; key < kKeys; ++key) {
        writes.push_back({10, std::string(1, static_cast<char>('a' + key % 26))});
    }
    const int frames = frames_for_keys(folder.path(), writes, kKeys, 30);
    // 900 ms of work: about nine frames; four leave room for a loaded machine.
    EXPECT_GE(frames, 4);
}

}  // namespace
}  // namespace plume
