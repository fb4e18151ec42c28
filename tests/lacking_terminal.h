// A terminal for the painter's tests that has only what its terminfo entry
// says, and acts as such a terminal does where the entry lacks something:
// an erase without bce leaves the terminal's own colours, a cursor move
// with attributes on and no msgr drops them, a glyph in the last cell of a
// terminal that wraps at once scrolls the screen, the line-drawing set is
// what the bytes chose (G0 and G1 shifted in and out, or SGR 11), and a sequence the
// entry has no capability for is a fault. It reads the ECMA-48 forms that
// the entries tested here use.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/terminfo/terminal_painter.h"
#include "platform/terminfo/terminfo.h"

namespace plume::test {

struct EmulatedCell {
    std::string text;
    TerminalLook look;
    bool in_set = false;   // written while a line-drawing set was on
    bool redrawn = false;  // and a glyph that set draws differently
};

struct LackingTerminal {
    Terminfo terminfo;
    bool utf8 = true;
    int width = 80;
    int height = 25;
    std::vector<EmulatedCell> cells;
    int column = 1;
    int row = 1;
    bool wrap_pending = false;  // xenl: the glyph after the last column wraps
    bool wraps = false;         // am, as smam and rmam set it
    bool inserting = false;     // smir
    TerminalLook look;
    bool g0_drawing = false;
    bool g1_drawing = false;
    bool shifted_out = false;  // SO: G1 in use
    bool pc_font = false;      // SGR 11: the PC's own glyphs for bytes above 0x7F
    std::string last_glyph;    // what rep repeats
    std::string partial;       // a UTF-8 character not yet whole
    std::vector<std::string> faults;
};

// A terminal of `width` x `height` with every cell showing `fill`, so that
// a cell the painter never reaches shows.
LackingTerminal lacking_terminal(const Terminfo& terminfo, bool utf8, int width = 80, int height = 25,
                                 std::string_view fill = "#");

void feed_terminal(LackingTerminal& terminal, std::string_view bytes);

// The first cell of the top left 80x25 that does not look like the glyph
// the model has there ("column C, row R: ..."), or empty. `skip_last`
// leaves the bottom right cell out.
std::string first_difference(const LackingTerminal& terminal, std::span<const PaintedGlyph> glyphs,
                             bool skip_last = false);

}  // namespace plume::test
