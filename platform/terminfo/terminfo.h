// The terminal's own description, from its terminfo entry: the one place
// that reads it, and the one place that fills in its parameters. Every
// byte the setup program sends to its terminal is one of these strings.
//
// No other file includes <term.h>: it defines the long names of every
// capability (lines, columns, bell, ...) as macros.
#pragma once

#include <string>
#include <string_view>

namespace plume {

// Each string is empty where the terminal has no such capability.
struct Terminfo {
    std::string move_to;                // cup: row, column (0-based)
    std::string move_to_column;         // hpa: column (0-based)
    std::string move_right;             // cuf: how many columns
    std::string move_left;              // cub1: one column
    std::string row_start;              // cr: to the row's first column
    std::string move_down;              // cud1: one row down (LF is raw: the modes leave ONLCR off)
    std::string clear_all;              // clear
    std::string erase_row;              // el: to the end of the row
    std::string erase_below;            // ed: to the end of the screen
    std::string erase_cells;            // ech: how many, the cursor staying
    std::string repeat_glyph;           // rep: the character, how many times
    std::string insert_blanks;          // ich: how many blanks, the rest moving right
    std::string insert_blank;           // ich1: one blank
    std::string insert_mode_on;         // smir: glyphs push the rest right
    std::string insert_mode_off;        // rmir
    std::string attributes_off;         // sgr0
    std::string attributes_set;         // sgr: every attribute and the line-drawing set at once
    std::string colors_off;             // op
    std::string foreground;             // setaf: colour
    std::string background;             // setab: colour
    std::string bold;                   // bold
    std::string dim;                    // dim
    std::string reverse;                // rev
    std::string blink;                  // blink
    std::string line_drawing_on;        // smacs
    std::string line_drawing_off;       // rmacs
    std::string line_drawing_setup;     // enacs
    std::string line_drawing_map;       // acsc: a VT100 letter, then the terminal's byte
    std::string wrap_off;               // rmam
    std::string wrap_on;                // smam
    std::string screen_enter;           // smcup
    std::string screen_leave;           // rmcup
    std::string keypad_off;             // rmkx
    std::string cursor_hide;            // civis
    std::string cursor_show;            // cnorm
    std::string cursor_strong;          // cvvis
    std::string shape_set;              // Ss: DECSCUSR style
    std::string shape_reset;            // Se: the terminal's own shape
    std::string bell_sound;             // bel
    std::string bell_flash;             // flash
    int color_count = -1;               // colors
    int attributes_without_colors = 0;  // ncv: kNoColor* bits
    bool wraps_at_margin = false;       // am
    bool wraps_late = false;            // xenl: the wrap waits for the next glyph
    bool moves_in_attributes = false;   // msgr: the cursor may move with attributes on
    bool erases_in_color = false;       // bce: erased cells take the background colour
};

// The bits of ncv that name the attributes the painter sets with colours.
inline constexpr int kNoColorBlink = 8;
inline constexpr int kNoColorBold = 32;

// False where `name` has no terminfo entry.
bool load_terminfo(const char* name, Terminfo& terminfo);

// The string with its parameters filled in; empty when it has none to fill.
std::string with_parameters(const std::string& capability, int first, int second = 0);

// sgr's parameters that the setup program uses (standout, underline,
// invisible and protect stay off).
struct Attributes {
    bool reverse = false;
    bool blink = false;
    bool dim = false;
    bool bold = false;
    bool line_drawing = false;
};
std::string with_attributes(const std::string& sgr, const Attributes& attributes);

}  // namespace plume
