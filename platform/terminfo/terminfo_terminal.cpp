#include "platform/terminfo/terminfo_terminal.h"

#include <sys/signalfd.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <utility>
#include <vector>

#include "platform/key_decoder.h"
#include "platform/posix/file_io.h"
#include "platform/posix/signal_restore.h"
#include "platform/posix/sleep.h"
#include "platform/terminfo/terminal_colors.h"
#include "platform/terminfo/terminal_glyphs.h"
#include "platform/terminfo/terminal_modes.h"
#include "platform/terminfo/terminal_size.h"

namespace plume {
namespace {

constexpr int kNeededColumns = 80;
constexpr int kNeededRows = 25;
// The cursor's shapes (DECSCUSR, through Ss): the line editor's insert mode
// a block, overwrite mode the PC's underline.
constexpr int kSteadyBlock = 2;
constexpr int kSteadyUnderline = 4;
// How far the screen may fall behind keys that are already typed.
constexpr std::chrono::milliseconds kMaxScreenLag{100};

// Straight to the terminal; a terminal that has gone is found by the
// keyboard's read, so a failed write needs no answer here.
void send(std::string_view bytes) {
    int error = 0;
    write_all(real_system_calls(), STDOUT_FILENO, bytes, error);
}

}  // namespace

bool TerminfoTerminal::open(std::string& problem) {
    if (::isatty(STDIN_FILENO) != 1 || ::isatty(STDOUT_FILENO) != 1) {
        problem = "plumecfg: needs a terminal; standard input and output are not one";
        return false;
    }
    const char* term = std::getenv("TERM");
    if (term == nullptr || *term == '\0') {
        problem = "plumecfg: needs a terminal; TERM is not set";
        return false;
    }
    if (!load_terminfo(term, terminfo_)) {
        problem = std::string("plumecfg: unknown terminal type '") + term + "'";
        return false;
    }
    // An entry with Ss and no Se: the terminal's own shape is Ss's 0.
    if (terminfo_.shape_reset.empty() && !terminfo_.shape_set.empty()) {
        terminfo_.shape_reset = with_parameters(terminfo_.shape_set, 0);
    }
    // A full screen needs a terminal that can put the cursor anywhere.
    if (terminfo_.move_to.empty()) {
        problem = std::string("plumecfg: the terminal type '") + term + "' cannot place the cursor";
        return false;
    }
    size_ = TerminalSize{.width = kNeededColumns, .height = kNeededRows};
    if (terminal_size(size_) && (size_.width < kNeededColumns || size_.height < kNeededRows)) {
        problem = "plumecfg: needs a terminal of 80x25, this one is " + std::to_string(size_.width) + "x" +
                  std::to_string(size_.height);
        return false;
    }
    utf8_ = set_locale_from_environment();
    colors_ = color_support(terminfo_);
    screen_.video_mode = colors_.depth == ColorDepth::Monochrome ? kVideoModeMonochrome : kVideoModeColor;
    ::tcgetattr(STDIN_FILENO, &saved_mode_);
    const sigset_t signals = terminal_signals();
    ::sigprocmask(SIG_BLOCK, &signals, &saved_mask_);
    input_ = TerminalInput{
        .fd = STDIN_FILENO,
        .signal_fd = FileDescriptor(real_system_calls(), ::signalfd(-1, &signals, SFD_CLOEXEC | SFD_NONBLOCK))};
    restore_ = terminfo_.line_drawing_off + terminfo_.attributes_off + terminfo_.cursor_show + terminfo_.keypad_off +
               terminfo_.screen_leave;
    arm_restore();
    open_ = true;
    enter_screen(true);
    return true;
}

void TerminfoTerminal::close() {
    if (!open_) {
        return;
    }
    // The last frame is the screen given back (the PC's blank one): not
    // painted, where its 2,000 blanks in a colour were most of the bytes
    // of leaving over a slow link, but cleared in the terminal's own
    // colours, which no borrowed entry gets wrong. A terminal with an
    // alternate screen throws even that away on rmcup; one whose entry
    // claims rmcup but that keeps no alternate screen (GNU screen with
    // altscreen off) is left blank all the same. Its cursor is the
    // terminal's again at once, so neither a shape nor a place is sent.
    bool cleared = false;
    if (!too_small_) {
        std::string out;
        reset_pen(out, terminfo_, pen_);
        out += terminfo_.colors_off;
        cleared = !terminfo_.clear_all.empty();
        if (cleared) {
            out += terminfo_.clear_all;
            pen_.column = 1;
            pen_.row = 1;
        } else if (terminfo_.screen_leave.empty()) {
            paint_changes(out, false);
        }
        send(out);
    }
    // A cleared screen gives the shell its first row, as clear(1) does.
    leave_screen(cleared ? 1 : size_.height);
    disarm_signal_restore();
    input_.signal_fd = FileDescriptor();
    ::sigprocmask(SIG_SETMASK, &saved_mask_, nullptr);
    open_ = false;
}

// What a signal that ends the program sends: the terminal's own shape
// too, once a shape has been sent.
void TerminfoTerminal::arm_restore() {
    const std::string bytes = shape_shown_ != 0 ? restore_ + terminfo_.shape_reset : restore_;
    arm_signal_restore(SignalRestore{
        .output_fd = STDOUT_FILENO,
        .bytes = bytes,
        .mode_fd = STDIN_FILENO,
        .mode = &saved_mode_,
    });
}

void TerminfoTerminal::enter_screen(bool first) {
    const termios mode = screen_mode(saved_mode_);
    ::tcsetattr(STDIN_FILENO, TCSANOW, &mode);
    std::string out = terminfo_.screen_enter + terminfo_.cursor_hide;
    if (!utf8_) {
        out += terminfo_.line_drawing_setup;
    }
    send(out);
    pen_ = TerminalPen{};
    cursor_ = CursorLook::Hidden;
    // Before the program's first frame the model is the PC's blank screen:
    // painted now where an erase paints it, which leaves the frame only its
    // changes; elsewhere (colours without bce) it would be 2,000 blanks that
    // the frame paints over, so the frame paints every cell then. Either
    // way the cursor stays hidden until the program shows one.
    handle_resize(!first || erases_to(terminfo_, cell_glyph(screen_.cells[0], colors_, utf8_, line_drawing_map())),
                  !first);
}

// The terminal as it was, the cursor on `row` (the last for a stop); the
// model and what was shown stay, for a return after a stop.
void TerminfoTerminal::leave_screen(int row) {
    std::string out;
    reset_pen(out, terminfo_, pen_);
    if (shape_shown_ != 0) {
        out += terminfo_.shape_reset;  // the terminal's own shape, once
        shape_shown_ = 0;
        arm_restore();
    }
    if (cursor_ == CursorLook::Hidden) {
        out += terminfo_.cursor_show;
    }
    move_pen(out, terminfo_, pen_, 1, row);
    out += terminfo_.keypad_off + terminfo_.screen_leave;
    send(out);
    ::tcsetattr(STDIN_FILENO, TCSANOW, &saved_mode_);
}

// Stopped from outside (SIGTSTP): the shell's terminal back, then the
// stop itself, as its default action would have done.
void TerminfoTerminal::suspend() {
    leave_screen(size_.height);
    sigset_t stop;
    sigemptyset(&stop);
    sigaddset(&stop, SIGTSTP);
    ::raise(SIGTSTP);
    ::sigprocmask(SIG_UNBLOCK, &stop, nullptr);  // the stop happens here
    ::sigprocmask(SIG_BLOCK, &stop, nullptr);
    // After a stop, SIGCONT (held) brings the screen back. Where no shell
    // can take the job back (an orphaned process group), the system drops
    // the stop: the screen comes back at once.
    sigset_t pending;
    ::sigpending(&pending);
    if (sigismember(&pending, SIGCONT) != 1) {
        enter_screen(false);
    }
}

std::string_view TerminfoTerminal::line_drawing_map() const {
    return terminfo_.line_drawing_on.empty() ? std::string_view() : std::string_view(terminfo_.line_drawing_map);
}

void TerminfoTerminal::present_cursor(std::string& out) {
    if (!is_cursor_visible(screen_)) {
        if (cursor_ != CursorLook::Hidden) {
            out += terminfo_.cursor_hide;
            cursor_ = CursorLook::Hidden;
        }
        // A terminal that cannot hide it (vt100, xterm-mono) has it parked
        // where it says least: at the end of the last row, not after
        // whatever glyph changed last.
        if (terminfo_.cursor_hide.empty()) {
            move_pen(out, terminfo_, pen_, kScreenColumns, kScreenRows);
        }
        return;
    }
    move_pen(out, terminfo_, pen_, screen_.cursor_column, screen_.cursor_row);
    // A cursor of more than two scan lines is the block of insert mode, the
    // PC's normal cursor the underline of overwrite mode: two shapes, so
    // that the modes look different whatever the terminal's own shape is.
    const bool block = screen_.cursor_end - screen_.cursor_start >= 2;
    const bool can_shape = !terminfo_.shape_set.empty() && !terminfo_.shape_reset.empty();
    const CursorLook wanted =
        block && !can_shape && !terminfo_.cursor_strong.empty() ? CursorLook::Strong : CursorLook::Normal;
    if (cursor_ != wanted) {
        out += wanted == CursorLook::Strong ? terminfo_.cursor_strong : terminfo_.cursor_show;
        cursor_ = wanted;
    }
    const int shape = block ? kSteadyBlock : kSteadyUnderline;
    if (can_shape && shape != shape_shown_) {
        out += with_parameters(terminfo_.shape_set, shape);
        shape_shown_ = shape;
        arm_restore();
    }
}

// The changed cells and the cursor. The glyphs are worked out only when a
// cell has changed, since this runs before every read of a key; a cell
// whose glyph is the one on the terminal (a double line drawn single where
// the set has only single ones) is not sent again.
void TerminfoTerminal::paint_changes(std::string& out, bool cursor) {
    if (redraw_all_ || screen_.cells != shown_) {
        std::array<PaintedGlyph, kScreenCells> glyphs{};
        std::array<bool, kScreenCells> changed{};
        const std::string_view map = line_drawing_map();
        for (std::size_t index = 0; index < kScreenCells; ++index) {
            glyphs[index] = cell_glyph(screen_.cells[index], colors_, utf8_, map);
            changed[index] = redraw_all_ || !(glyphs[index] == glyphs_shown_[index]);
        }
        redraw_all_ = false;
        paint_screen(out, terminfo_, size_, pen_, glyphs, changed);
        shown_ = screen_.cells;
        glyphs_shown_ = glyphs;
    }
    if (cursor) {
        present_cursor(out);
    }
}

void TerminfoTerminal::present() {
    if (!open_ || too_small_) {
        return;
    }
    std::string out;
    paint_changes(out);
    if (!out.empty()) {
        ++frames_sent_;
    }
    send(out);
    last_present_ = std::chrono::steady_clock::now();
}

// The whole screen drawn anew at the terminal's size, or the notice that
// it is too small.
void TerminfoTerminal::handle_resize(bool paint, bool cursor) {
    terminal_size(size_);
    too_small_ = size_.width < kNeededColumns || size_.height < kNeededRows;
    std::string out;
    reset_pen(out, terminfo_, pen_);
    out += terminfo_.clear_all;
    pen_.column = 0;
    pen_.row = 0;
    if (too_small_) {
        for (const auto& [row, line] : {std::pair{1, "plumecfg needs 80x25:"}, {2, "make the terminal larger."}}) {
            move_pen(out, terminfo_, pen_, 1, row);
            out += line;
            pen_.column = 0;  // where the text left the cursor is not tracked
        }
        if (cursor_ != CursorLook::Hidden) {
            out += terminfo_.cursor_hide;
            cursor_ = CursorLook::Hidden;
        }
    } else {
        redraw_all_ = true;
        if (paint) {
            paint_changes(out, cursor);
        }
    }
    send(out);
}

void TerminfoTerminal::take_signals() {
    signalfd_siginfo info{};
    bool redraw = false;
    while (::read(input_.signal_fd.get(), &info, sizeof info) == static_cast<ssize_t>(sizeof info)) {
        if (info.ssi_signo == SIGTSTP) {
            suspend();
        } else if (info.ssi_signo == SIGCONT) {
            enter_screen(false);  // the shell may have changed the modes meanwhile
            redraw = false;
        } else {
            redraw = true;
        }
    }
    if (redraw) {
        handle_resize();
    }
}

// One byte from the terminal within `timeout_ms` (-1: as long as it
// takes); false when none came, with `gone` set when the terminal has
// ended (end of file, EIO, a hang-up). Resizes and stops are handled on
// the way.
bool TerminfoTerminal::read_byte(int timeout_ms, std::uint8_t& byte, bool& gone) {
    for (;;) {
        const InputRead read = read_input_byte(input_, timeout_ms, byte);
        if (read == InputRead::Signals) {
            take_signals();
            continue;
        }
        gone = read == InputRead::Gone;
        return read == InputRead::Byte;
    }
}

void TerminfoTerminal::take_keys(std::vector<DecodedKey>& keys) {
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
void TerminfoTerminal::take_input(bool wait) {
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
}

// Keys already typed (a key held down, keys that came together over a slow
// link) are taken before the screen is painted: one frame for them all,
// but the screen never more than kMaxScreenLag behind the keys.
void TerminfoTerminal::present_unless_keys_wait() {
    if (pending_.empty() && open_) {
        take_input(false);
    }
    if (pending_.empty() || std::chrono::steady_clock::now() - last_present_ >= kMaxScreenLag) {
        present();
    }
}

bool TerminfoTerminal::key_pressed() {
    present_unless_keys_wait();
    return !pending_.empty();
}

std::uint8_t TerminfoTerminal::read_code() {
    present_unless_keys_wait();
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

void TerminfoTerminal::tone_on(int) {
    if (open_) {
        send(terminfo_.bell_sound.empty() ? terminfo_.bell_flash : terminfo_.bell_sound);
    }
}

void TerminfoTerminal::tone_off() {}

// A timed message: the screen stays, a resize acts at once, and keys
// typed meanwhile are kept for later, as the PC's keyboard buffer kept them.
void TerminfoTerminal::delay(int milliseconds) {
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
}

}  // namespace plume
