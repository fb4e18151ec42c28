/*
 * Draws a byte stream on a text screen through a three-phase state machine. Text bytes become
 * glyphs or line controls, ESC followed by [ opens a control sequence, and its parameters collect
 * until a final byte selects a handler from a table. Handlers change the screen's cursor, cells or
 * attribute, and keep colours, wrap mode and the saved cursor in the interpreter state. That state
 * outlives a call, so a sequence cut between two calls continues in the next one.
 */
#include "platform/ansi_interpreter.h"

#include <algorithm>
#include <array>

#include "platform/pc_colors.h"

namespace plume {
namespace {

constexpr char kEscape = 0x1B;
// Far beyond any screen position, yet small enough that neither the next digit nor a cursor
// movement overflows an int.
constexpr int kParameterLimit = 9999;

// Zero counts as omitted, so ESC[0A moves up one row just as ESC[A does.
int parameter_or(const AnsiInterpreter& s, int index, int fallback) {
    if (index >= s.parameter_count || s.parameters[index] == 0) {
        return fallback;
    }
    return s.parameters[index];
}

// Bold and bright are separate sources of the same intensity: either one lifts the foreground into
// the bright half, and both together add it only once.
void update_attribute(TextScreen& screen, const AnsiInterpreter& s) {
    screen.attribute = pc::attribute_of(s.foreground + (s.bold || s.bright ? pc::kBright : 0), s.background, s.blink);
}

void clamp_cursor(TextScreen& screen) {
    screen.cursor_column = std::clamp(screen.cursor_column, 1, kScreenColumns);
    screen.cursor_row = std::clamp(screen.cursor_row, 1, kScreenRows);
}

void cursor_position(TextScreen& screen, AnsiInterpreter& s) {
    screen.cursor_row = parameter_or(s, 0, 1);
    screen.cursor_column = parameter_or(s, 1, 1);
    clamp_cursor(screen);
}

void cursor_up(TextScreen& screen, AnsiInterpreter& s) {
    screen.cursor_row -= parameter_or(s, 0, 1);
    clamp_cursor(screen);
}

void cursor_down(TextScreen& screen, AnsiInterpreter& s) {
    screen.cursor_row += parameter_or(s, 0, 1);
    clamp_cursor(screen);
}

void cursor_forward(TextScreen& screen, AnsiInterpreter& s) {
    screen.cursor_column += parameter_or(s, 0, 1);
    clamp_cursor(screen);
}

void cursor_back(TextScreen& screen, AnsiInterpreter& s) {
    screen.cursor_column -= parameter_or(s, 0, 1);
    clamp_cursor(screen);
}

// Only parameter 2 clears; a missing parameter reads as 0 and leaves the screen alone.
void erase_display(TextScreen& screen, AnsiInterpreter& s) {
    if (parameter_or(s, 0, 0) == 2) {
        clear_area(screen);
    }
}

void erase_line(TextScreen& screen, AnsiInterpreter& s) {
    if (parameter_or(s, 0, 0) == 0) {
        clear_to_end_of_row(screen);
    }
}

// There is one slot, overwritten by each save. It starts at (1, 1), so a restore without a save
// goes to the top left corner.
void save_cursor(TextScreen& screen, AnsiInterpreter& s) {
    s.saved_column = screen.cursor_column;
    s.saved_row = screen.cursor_row;
}

void restore_cursor(TextScreen& screen, AnsiInterpreter& s) {
    screen.cursor_column = s.saved_column;
    screen.cursor_row = s.saved_row;
}

void apply_sgr_parameter(AnsiInterpreter& s, int p) {
    if (p == 0) {
        s.foreground = 7;
        s.background = 0;
        s.bold = false;
        s.bright = false;
        s.blink = false;
    } else if (p == 1) {
        s.bold = true;
    } else if (p == 5) {
        s.blink = true;
    } else if (p >= 30 && p <= 37) {
        s.foreground = pc::pc_color_of_ansi(p - 30);
        // Ends the effect of an earlier 90 to 97 but leaves bold alone: 1 then 31 gives light red,
        // while 91 then 31 gives plain red.
        s.bright = false;
    } else if (p >= 90 && p <= 97) {
        s.foreground = pc::pc_color_of_ansi(p - 90);  // the bright colours of terminals
        s.bright = true;
    } else if (p >= 40 && p <= 47) {
        s.background = pc::pc_color_of_ansi(p - 40);
    }
}

void select_graphic_rendition(TextScreen& screen, AnsiInterpreter& s) {
    // ESC[m has no parameters and means a reset; the loop below then has nothing to do.
    if (s.parameter_count == 0) {
        apply_sgr_parameter(s, 0);
    }
    for (int i = 0; i < s.parameter_count; ++i) {
        apply_sgr_parameter(s, s.parameters[i]);
    }
    // Computed once, after the whole list, because parameters build on each other; glyphs take
    // their colours from this attribute.
    update_attribute(screen, s);
}

void set_mode(TextScreen&, AnsiInterpreter& s) {
    // Only the private form counts: ESC[?7h turns wrapping on, ESC[7h does nothing.
    if (s.private_marker && parameter_or(s, 0, 0) == 7) {
        s.line_wrap = true;
    }
}

void reset_mode(TextScreen&, AnsiInterpreter& s) {
    if (s.private_marker && parameter_or(s, 0, 0) == 7) {
        s.line_wrap = false;
    }
}

struct ControlEntry {
    char final_byte;
    bool private_allowed;
    void (*apply)(TextScreen&, AnsiInterpreter&);
};

// The control sequences this interpreter acts on, by final byte.
constexpr std::array<ControlEntry, 13> kControls = {{
    {'H', false, cursor_position},
    {'f', false, cursor_position},
    {'A', false, cursor_up},
    {'B', false, cursor_down},
    {'C', false, cursor_forward},
    {'D', false, cursor_back},
    {'J', false, erase_display},
    {'K', false, erase_line},
    {'s', false, save_cursor},
    {'u', false, restore_cursor},
    {'m', false, select_graphic_rendition},
    {'h', true, set_mode},
    {'l', true, reset_mode},
}};

// A final byte without an entry falls out of the loop, and one marked with ? is dropped unless its
// entry allows that: ESC[?2J does not clear the screen.
void dispatch_control(TextScreen& screen, AnsiInterpreter& s, char final_byte) {
    for (const ControlEntry& entry : kControls) {
        if (entry.final_byte == final_byte) {
            if (s.private_marker && !entry.private_allowed) {
                return;
            }
            entry.apply(screen, s);
            return;
        }
    }
}

void next_row(TextScreen& screen) {
    if (screen.cursor_row < kScreenRows) {
        ++screen.cursor_row;
    } else {
        // A line feed moves down without changing the column, so the column is put back after the
        // scroll, matching the branch above.
        const int column = screen.cursor_column;
        screen.cursor_column = 1;
        write_line_end(screen);  // scrolls the whole screen up
        screen.cursor_column = column;
    }
}

// Wrapping happens as soon as column 80 is written, not at the next glyph, so a glyph in the last
// cell of row 25 scrolls at once. With wrapping off the cursor stays in column 80 and later glyphs
// overwrite that cell.
void put_glyph(TextScreen& screen, const AnsiInterpreter& s, char ch) {
    write_cell(screen, screen.cursor_column, screen.cursor_row, Cell{static_cast<std::uint8_t>(ch), screen.attribute});
    if (screen.cursor_column < kScreenColumns) {
        ++screen.cursor_column;
    } else if (s.line_wrap) {
        screen.cursor_column = 1;
        next_row(screen);
    }
}

// Clears what the previous sequence left; parameters that are opened but get no digits rely on
// these zeros.
void begin_parameters(AnsiInterpreter& s) {
    s.phase = AnsiInterpreter::Phase::Parameters;
    s.private_marker = false;
    s.parameter_count = 0;
    s.parameter_started = false;
    std::fill(std::begin(s.parameters), std::end(s.parameters), 0);
}

void feed_text_byte(TextScreen& screen, AnsiInterpreter& s, char ch) {
    if (ch == kEscape) {
        s.phase = AnsiInterpreter::Phase::Escape;
    } else if (ch == '\r') {
        screen.cursor_column = 1;
    } else if (ch == '\n') {
        next_row(screen);
    } else {
        put_glyph(screen, s, ch);
    }
}

// Returns false when the byte broke the sequence and must be read as text.
bool feed_parameter_byte(TextScreen& screen, AnsiInterpreter& s, char ch) {
    if (ch >= '0' && ch <= '9') {
        if (s.parameter_count == 0) {
            s.parameter_count = 1;
        }
        int& value = s.parameters[s.parameter_count - 1];
        // The cut is made at each digit: after 9999, another 9 gives 99999, which goes back to
        // 9999.
        value = std::min(value * 10 + (ch - '0'), kParameterLimit);
        s.parameter_started = true;
        return true;
    }
    if (ch == ';') {
        // A leading semicolon stands for an empty first parameter: ESC[;5H holds 0 and 5, which is
        // row 1, column 5.
        if (s.parameter_count == 0) {
            s.parameter_count = 1;
        }
        // Holding the count at the limit keeps the index used for digits inside the array.
        if (s.parameter_count < AnsiInterpreter::kMaxParameters) {
            ++s.parameter_count;
        }
        return true;
    }
    // The marker is accepted only directly after the bracket; later on, ? breaks the sequence.
    if (ch == '?' && !s.parameter_started && s.parameter_count == 0) {
        s.private_marker = true;
        return true;
    }
    // The phase returns to text before the byte is judged, because a rejected byte goes to
    // feed_text_byte, and an ESC there must be able to start a new sequence.
    s.phase = AnsiInterpreter::Phase::Text;
    if (ch >= 0x40 && ch <= 0x7E) {
        dispatch_control(screen, s, ch);
        return true;
    }
    return false;
}

}  // namespace

void feed_ansi(TextScreen& screen, AnsiInterpreter& s, std::string_view bytes) {
    // Scrolling and clearing act on the active area, so a smaller one left by earlier drawing
    // would confine them.
    screen.area = ScreenRect{};
    for (char ch : bytes) {
        switch (s.phase) {
            case AnsiInterpreter::Phase::Text:
                feed_text_byte(screen, s, ch);
                break;
            case AnsiInterpreter::Phase::Escape:
                if (ch == '[') {
                    begin_parameters(s);
                } else {
                    // Set before the byte is fed, not after: in ESC ESC [ the second ESC sets the
                    // phase to Escape again, and that must last.
                    s.phase = AnsiInterpreter::Phase::Text;
                    feed_text_byte(screen, s, ch);
                }
                break;
            case AnsiInterpreter::Phase::Parameters:
                if (!feed_parameter_byte(screen, s, ch)) {
                    feed_text_byte(screen, s, ch);
                }
                break;
        }
    }
}

// Starts from fresh state each time, so nothing carries over between calls; a sequence still open
// at the end of the bytes draws nothing.
TextScreen interpret_ansi(std::string_view bytes) {
    TextScreen screen;
    AnsiInterpreter state;
    feed_ansi(screen, state, bytes);
    return screen;
}

}  // namespace plume
