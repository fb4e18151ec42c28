// How a cell of the PC screen model looks on a curses terminal: colour
// numbers mapped from PC order to curses order, bright text as colours 8
// to 15 where the terminal has 16 colours and as bold where it has 8,
// blink as blink, and attributes alone on a terminal without colours.
// One table, tested without a terminal.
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

struct CursesLook {
    char32_t glyph;
    short pair;  // 0 on a terminal without colours
    bool bold;
    bool reverse;
    bool blink;
};

// The curses colour of a PC text colour 0 to 15.
short curses_color(int pc_color);
// The colour pairs the looks use, numbered below `pair_limit` (COLOR_PAIRS).
std::vector<CursesPair> curses_pairs(ColorDepth depth, int pair_limit);
CursesLook curses_look(Cell cell, ColorDepth depth, int pair_limit);

}  // namespace plume
