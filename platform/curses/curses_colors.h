// How a cell of the PC screen model looks on a curses terminal: colour
// numbers mapped from PC order to curses order, bright text as colours 8
// to 15 where the terminal has 16 colours and as bold where it has 8,
// blink as blink, and attributes alone on a terminal without colours
// (dark grey dim where the terminal can dim, bright colours bold, a
// background in reverse). Where the terminal lacks the pair a cell needs,
// the cell is drawn in one it has, so that no glyph ever vanishes into its
// background. One table, tested without a terminal.
#pragma once

#include <vector>

#include "platform/text_screen.h"

namespace plume {

enum class ColorDepth { Monochrome, Eight, Sixteen };

struct CursesPair {
    short number;
    short foreground;
    short background;
};

// What the terminal can show.
struct ColorSupport {
    ColorDepth depth = ColorDepth::Monochrome;
    int pair_limit = 0;    // COLOR_PAIRS: pairs are numbered below it
    bool can_dim = false;  // terminfo has dim
};

struct CursesLook {
    char32_t glyph = U' ';
    short pair = 0;  // 0: the terminal's own colours
    bool bold = false;
    bool dim = false;
    bool reverse = false;
    bool blink = false;
};

// The curses colour of a PC text colour 0 to 15.
short curses_color(int pc_color);
// The colour pairs the looks use, numbered below the limit.
std::vector<CursesPair> curses_pairs(const ColorSupport& support);
CursesLook curses_look(Cell cell, const ColorSupport& support);

}  // namespace plume
