// The setup program's real terminal: it shows the 80x25 screen model on
// the user's terminal through its terminfo entry and reads the keyboard.
//
// The model stays the only screen state the program knows. It is drawn
// (only the cells that changed) whenever the program is about to wait:
// before a key is read or tested and before a delay. Leaving, on every way
// out (close, SIGINT, SIGQUIT, SIGTERM, SIGHUP, and crash signals), gives
// the terminal back as it was: alternate screen left, cursor visible,
// modes restored; a signal is then raised again. SIGTSTP gives it back
// too and stops; SIGCONT and SIGWINCH draw the screen anew.
#pragma once

#include <signal.h>
#include <termios.h>

#include <array>
#include <chrono>
#include <deque>
#include <string>
#include <vector>

#include "platform/key_decoder.h"
#include "platform/keyboard.h"
#include "platform/speaker.h"
#include "platform/terminfo/terminal_colors.h"
#include "platform/terminfo/terminal_input.h"
#include "platform/terminfo/terminal_painter.h"
#include "platform/terminfo/terminfo.h"
#include "platform/text_screen.h"

namespace plume {

class TerminfoTerminal final : public Keyboard, public Speaker {
public:
    explicit TerminfoTerminal(TextScreen& screen) : screen_(screen) {}
    ~TerminfoTerminal() override { close(); }
    TerminfoTerminal(const TerminfoTerminal&) = delete;
    TerminfoTerminal& operator=(const TerminfoTerminal&) = delete;

    // False with a one-line reason when there is no usable terminal of at
    // least 80 columns and 25 rows; nothing on the terminal changes then.
    bool open(std::string& problem);
    void close();

    bool key_pressed() override;
    std::uint8_t read_code() override;
    void tone_on(int frequency_hz) override;
    void tone_off() override;
    void delay(int milliseconds) override;

    // Draws the model's changed cells and the cursor.
    void present();
    // How many frames have gone to the terminal (presents that sent
    // anything), for what measures how the screen keeps up with the keys.
    int frames_sent() const { return frames_sent_; }

private:
    enum class CursorLook { Hidden, Normal, Strong };

    bool read_byte(int timeout_ms, std::uint8_t& byte, bool& gone);
    void take_keys(std::vector<DecodedKey>& keys);
    void take_input(bool wait);
    void take_signals();
    void present_unless_keys_wait();
    // `first`: before the program's first frame (see the .cpp); else after a
    // stop, with the model painted at once.
    void enter_screen(bool first);
    void leave_screen(int row);
    void suspend();
    // `paint`: the model now, else whole at the next present; `cursor`: the
    // model's cursor too.
    void handle_resize(bool paint = true, bool cursor = true);
    void paint_changes(std::string& out, bool cursor = true);
    // acsc where the terminal has a line-drawing set to switch to.
    std::string_view line_drawing_map() const;
    void present_cursor(std::string& out);
    void arm_restore();

    TextScreen& screen_;
    bool open_ = false;
    bool too_small_ = false;
    bool input_lost_ = false;
    bool redraw_all_ = true;
    Terminfo terminfo_;
    ColorSupport colors_;
    TerminalSize size_;
    TerminalPen pen_;
    bool utf8_ = true;  // the locale's encoding, as the terminal's
    CursorLook cursor_ = CursorLook::Hidden;
    int shape_shown_ = 0;  // the shape last sent (DECSCUSR); 0: the terminal's own
    std::chrono::steady_clock::time_point last_present_{};
    int frames_sent_ = 0;
    std::string restore_;                                    // what gives the terminal back on a signal
    std::array<Cell, kScreenCells> shown_{};                 // the model as last painted
    std::array<PaintedGlyph, kScreenCells> glyphs_shown_{};  // and as the terminal shows it
    TerminalInput input_;  // read, not yet decoded; SIGWINCH, SIGTSTP and SIGCONT beside
    std::deque<std::uint8_t> pending_;
    KeyDecoder decoder_;
    sigset_t saved_mask_{};
    termios saved_mode_{};
};

}  // namespace plume
