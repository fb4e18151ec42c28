#include "platform/curses/curses_terminal.h"

#include <fcntl.h>
#include <langinfo.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <curses.h>
#include <term.h>
#include <cerrno>
#include <chrono>
#include <climits>
#include <clocale>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <vector>

#include "platform/curses/curses_colors.h"
#include "platform/curses/curses_glyphs.h"
#include "platform/key_decoder.h"
#include "platform/posix/signal_restore.h"
#include "platform/posix/sleep.h"

namespace plume {
namespace {

constexpr int kNeededColumns = 80;
constexpr int kNeededRows = 25;

// tigetstr's answer for a name that is no string capability.
bool is_string_capability(const char* value) {
    return value != nullptr && reinterpret_cast<std::intptr_t>(value) != -1;
}

void append_capability(std::string& bytes, const char* name) {
    const char* value = tigetstr(const_cast<char*>(name));
    if (is_string_capability(value)) {
        bytes += value;
    }
}

// What gives the terminal back: attributes, cursor, keypad and screen.
std::string restore_sequence() {
    std::string bytes;
    for (const char* name : {"sgr0", "cnorm", "rmkx", "rmcup"}) {
        append_capability(bytes, name);
    }
    return bytes;
}

// Straight to the terminal, behind everything curses has sent so far
// (doupdate() writes its output out before it returns): a sequence that
// curses does not send itself goes out in order with the screen, not in a
// stdio buffer that is flushed at exit.
void write_now(const char* sequence) {
    std::fflush(stdout);
    std::string_view rest(sequence);
    while (!rest.empty()) {
        const ssize_t n = ::write(STDOUT_FILENO, rest.data(), rest.size());
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return;
        }
        rest.remove_prefix(static_cast<std::size_t>(n));
    }
}

// The terminal has gone (hung up, or its input ended), as poll tells
// without reading.
bool terminal_hung_up() {
    pollfd input{.fd = STDIN_FILENO, .events = POLLIN, .revents = 0};
    return ::poll(&input, 1, 0) == 1 && (input.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0;
}

bool terminal_size(int& width, int& height) {
    winsize size{};
    if (::ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) != 0 || size.ws_col == 0) {
        return false;
    }
    width = size.ws_col;
    height = size.ws_row;
    return true;
}

// The user's locale, whose encoding the terminal speaks; true for UTF-8.
bool use_users_locale() {
    std::setlocale(LC_ALL, "");
    return std::string_view(nl_langinfo(CODESET)) == "UTF-8";
}

// A character the locale writes as one byte that no terminal obeys.
bool encodable_in_locale(char32_t character) {
    constexpr unsigned char kFirstC1 = 0x80;
    constexpr unsigned char kLastC1 = 0x9F;
    char bytes[MB_LEN_MAX] = {};
    std::mbstate_t state{};
    const std::size_t length = std::wcrtomb(bytes, static_cast<wchar_t>(character), &state);
    const auto first = static_cast<unsigned char>(bytes[0]);
    return length == 1 && first >= 0x20 && first != 0x7F && (first < kFirstC1 || first > kLastC1);
}

}  // namespace

bool CursesTerminal::open(std::string& problem) {
    if (::isatty(STDIN_FILENO) != 1 || ::isatty(STDOUT_FILENO) != 1) {
        problem = "plumecfg: needs a terminal; standard input and output are not one";
        return false;
    }
    const char* term = std::getenv("TERM");
    if (term == nullptr || *term == '\0') {
        problem = "plumecfg: needs a terminal; TERM is not set";
        return false;
    }
    int status = 0;
    if (setupterm(term, STDOUT_FILENO, &status) != OK) {
        problem = std::string("plumecfg: unknown terminal type '") + term + "'";
        return false;
    }
    // A full screen needs a terminal that can put the cursor anywhere.
    const bool addressable = is_string_capability(tigetstr(const_cast<char*>("cup")));
    const std::string restore = restore_sequence();
    del_curterm(cur_term);
    if (!addressable) {
        problem = std::string("plumecfg: the terminal type '") + term + "' cannot place the cursor";
        return false;
    }
    int width = 0;
    int height = 0;
    if (terminal_size(width, height) && (width < kNeededColumns || height < kNeededRows)) {
        problem =
            "plumecfg: needs a terminal of 80x25, this one is " + std::to_string(width) + "x" + std::to_string(height);
        return false;
    }
    utf8_ = use_users_locale();
    ::tcgetattr(STDIN_FILENO, &saved_mode_);
    restore_ = restore;
    // Armed before curses starts, so that curses keeps its own handlers off
    // these signals (it installs them only where the default stands).
    arm_signal_restore(SignalRestore{
        .output_fd = STDOUT_FILENO,
        .bytes = restore,
        .mode_fd = STDIN_FILENO,
        .mode = &saved_mode_,
    });
    SCREEN* screen = newterm(term, stdout, stdin);
    if (screen == nullptr) {
        disarm_signal_restore();
        problem = std::string("plumecfg: cannot start the terminal '") + term + "'";
        return false;
    }
    curses_screen_ = screen;
    set_term(screen);
    raw();
    noecho();
    nonl();
    // Keys are decoded from the bytes (key_decoder), so that Alt with a key,
    // keypad keys and sequences split over a slow link never read as Esc.
    keypad(stdscr, FALSE);
    intrflush(stdscr, FALSE);
    curs_set(0);
    colors_ = ColorSupport{.can_dim = is_string_capability(tigetstr(const_cast<char*>("dim")))};
    if (has_colors()) {
        start_color();
        // Pair 0 as the terminal's own colours: no cell uses it, and the
        // reset that ends every update then need not set them again.
        use_default_colors();
        colors_.depth = COLORS >= 16 && COLOR_PAIRS > 128 ? ColorDepth::Sixteen : ColorDepth::Eight;
        colors_.pair_limit = COLOR_PAIRS;
        for (const CursesPair& pair : curses_pairs(colors_)) {
            init_pair(pair.number, pair.foreground, pair.background);
        }
    }
    screen_.video_mode = colors_.depth == ColorDepth::Monochrome ? kVideoModeMonochrome : kVideoModeColor;
    open_ = true;
    redraw_all_ = true;
    return true;
}

void CursesTerminal::close() {
    if (!open_) {
        return;
    }
    present();
    const char* reset_shape = tigetstr(const_cast<char*>("Se"));
    if (block_shape_shown_ && is_string_capability(reset_shape)) {
        write_now(reset_shape);  // the terminal's own shape, once
    }
    curs_set(1);
    endwin();
    delscreen(static_cast<SCREEN*>(curses_screen_));
    curses_screen_ = nullptr;
    ::tcsetattr(STDIN_FILENO, TCSANOW, &saved_mode_);
    disarm_signal_restore();
    open_ = false;
}

void CursesTerminal::draw_cell(int column, int row, Cell cell) const {
    const CursesLook look = curses_look(cell, colors_);
    const attr_t attributes = (look.bold ? A_BOLD : A_NORMAL) | (look.dim ? A_DIM : A_NORMAL) |
                              (look.reverse ? A_REVERSE : A_NORMAL) | (look.blink ? A_BLINK : A_NORMAL);
    char32_t glyph = look.glyph;
    if (!utf8_) {
        const NarrowGlyph narrow = narrow_glyph(cell.character, encodable_in_locale);
        if (narrow.line_drawing) {
            mvaddch(row - 1, column - 1,
                    NCURSES_ACS(static_cast<int>(narrow.code)) | attributes | COLOR_PAIR(look.pair));
            return;
        }
        glyph = narrow.code;
    }
    const wchar_t text[2] = {static_cast<wchar_t>(glyph), 0};
    cchar_t cc{};
    setcchar(&cc, text, attributes, look.pair, nullptr);
    mvadd_wch(row - 1, column - 1, &cc);
}

void CursesTerminal::present_cursor() {
    if (!is_cursor_visible(screen_)) {
        curs_set(0);
        return;
    }
    move(screen_.cursor_row - 1, screen_.cursor_column - 1);
    // A cursor of more than two scan lines is the block of insert mode;
    // the underline of the PC's normal cursor is the terminal's own shape,
    // which is left as the user set it.
    const bool block = screen_.cursor_end - screen_.cursor_start >= 2;
    const char* set_shape = tigetstr(const_cast<char*>("Ss"));
    const char* reset_shape = tigetstr(const_cast<char*>("Se"));
    const bool can_shape = is_string_capability(set_shape) && is_string_capability(reset_shape);
    curs_set(block && !can_shape ? 2 : 1);
    if (!can_shape || block == block_shape_shown_) {
        return;
    }
    block_shape_shown_ = block;
    wnoutrefresh(stdscr);
    doupdate();
    constexpr int kSteadyBlock = 2;  // DECSCUSR
    write_now(block ? tiparm(set_shape, kSteadyBlock) : reset_shape);
    // A signal from now on gives the terminal its own shape back too.
    arm_signal_restore(SignalRestore{
        .output_fd = STDOUT_FILENO,
        .bytes = block ? restore_ + reset_shape : restore_,
        .mode_fd = STDIN_FILENO,
        .mode = &saved_mode_,
    });
}

void CursesTerminal::present() {
    if (!open_ || too_small_) {
        return;
    }
    for (int row = 1; row <= kScreenRows; ++row) {
        for (int column = 1; column <= kScreenColumns; ++column) {
            const std::size_t index = static_cast<std::size_t>((row - 1) * kScreenColumns + column - 1);
            const Cell cell = screen_.cells[index];
            if (redraw_all_ || !(cell == shown_[index])) {
                draw_cell(column, row, cell);
                shown_[index] = cell;
            }
        }
    }
    redraw_all_ = false;
    present_cursor();
    wnoutrefresh(stdscr);
    doupdate();
}

void CursesTerminal::handle_resize() {
    too_small_ = LINES < kNeededRows || COLS < kNeededColumns;
    erase();
    if (too_small_) {
        curs_set(0);
        mvaddstr(0, 0, "plumecfg needs 80x25:");
        mvaddstr(1, 0, "make the terminal larger.");
        refresh();
        return;
    }
    clearok(curscr, TRUE);
    redraw_all_ = true;
    present();
}

// One byte from the terminal within `timeout_ms` (-1: as long as it
// takes); false when none came, with `gone` set when the terminal has
// ended (end of file, EIO, a hang-up). A resize is handled on the way.
bool CursesTerminal::read_byte(int timeout_ms, std::uint8_t& byte, bool& gone) {
    gone = false;
    for (;;) {
        wtimeout(stdscr, timeout_ms);
        errno = 0;
        const int input = wgetch(stdscr);
        if (input == KEY_RESIZE) {
            handle_resize();
            continue;
        }
        if (input == ERR) {
            // curses answers ERR for a timeout, an interrupted read and the
            // end of the terminal alike: an interrupted read is tried again,
            // and a timed read is the end only where poll sees the hang-up.
            if (errno == EINTR) {
                continue;
            }
            gone = timeout_ms < 0 || terminal_hung_up();
            return false;
        }
        if (input < 0 || input > 0xFF) {
            continue;  // no other code comes with keypad off
        }
        byte = static_cast<std::uint8_t>(input);
        return true;
    }
}

void CursesTerminal::take_keys(std::vector<DecodedKey>& keys) {
    for (const DecodedKey& key : keys) {
        if (!too_small_) {
            if (key.extended) {
                pending_.push_back(0);
            }
            pending_.push_back(key.code);
        }
    }
    keys.clear();
}

// Waits for the first byte when `wait` says so, and for each further byte
// of an escape sequence at most kSequenceGapMs; then takes what else is
// waiting without blocking.
void CursesTerminal::take_input(bool wait) {
    std::vector<DecodedKey> keys;
    for (;;) {
        const bool in_sequence = is_in_sequence(decoder_) || decoder_.in_character;
        std::uint8_t byte = 0;
        bool gone = false;
        if (read_byte(in_sequence ? kSequenceGapMs : wait ? -1 : 0, byte, gone)) {
            feed_byte(decoder_, byte, keys);
        } else if (gone) {
            input_lost_ = true;
            break;
        } else if (in_sequence) {
            feed_silence(decoder_, keys);
        } else {
            break;
        }
        take_keys(keys);
        if (!pending_.empty()) {
            wait = false;  // take what else is waiting, without blocking
        }
    }
    wtimeout(stdscr, -1);
}

bool CursesTerminal::key_pressed() {
    present();
    if (pending_.empty() && open_) {
        take_input(false);
    }
    return !pending_.empty();
}

std::uint8_t CursesTerminal::read_code() {
    present();
    while (pending_.empty() && open_ && !input_lost_) {
        take_input(true);
    }
    if (pending_.empty()) {
        return kKeyEscape;  // no terminal to read from: every screen closes
    }
    const std::uint8_t code = pending_.front();
    pending_.pop_front();
    return code;
}

void CursesTerminal::tone_on(int) {
    if (open_) {
        beep();
    }
}

void CursesTerminal::tone_off() {}

// A timed message: the screen stays, a resize acts at once, and keys
// typed meanwhile are kept for later, as the PC's keyboard buffer kept them.
void CursesTerminal::delay(int milliseconds) {
    present();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    std::vector<DecodedKey> keys;
    while (open_ && !input_lost_) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            break;
        }
        std::uint8_t byte = 0;
        bool gone = false;
        if (read_byte(static_cast<int>(left.count()), byte, gone)) {
            feed_byte(decoder_, byte, keys);
            take_keys(keys);
        }
        input_lost_ = input_lost_ || gone;  // nobody is left to read the message
    }
    if (!open_) {
        sleep_milliseconds(milliseconds);
    }
    wtimeout(stdscr, -1);
}

}  // namespace plume
