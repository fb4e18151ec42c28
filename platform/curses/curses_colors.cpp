#include "platform/curses/curses_colors.h"

#include <curses.h>

#include <array>

#include "platform/cp437.h"

namespace plume {
namespace {

// PC colour numbers in curses order: PC counts blue as 1 and red as 4,
// cyan as 3 and brown as 6.
constexpr std::array<short, 8> kPcToCursesColor = {COLOR_BLACK, COLOR_BLUE,    COLOR_GREEN,  COLOR_CYAN,
                                                   COLOR_RED,   COLOR_MAGENTA, COLOR_YELLOW, COLOR_WHITE};

int colors_of(ColorDepth depth) {
    return depth == ColorDepth::Sixteen ? 16 : 8;
}

// Pair 0 is the terminal's own; ours count from 1.
int pair_number(int fg, int bg, ColorDepth depth) {
    return 1 + bg * colors_of(depth) + fg;
}

}  // namespace

short curses_color(int pc_color) {
    return static_cast<short>(kPcToCursesColor[static_cast<std::size_t>(pc_color & 7)] + (pc_color >= 8 ? 8 : 0));
}

std::vector<CursesPair> curses_pairs(ColorDepth depth, int pair_limit) {
    std::vector<CursesPair> pairs;
    if (depth == ColorDepth::Monochrome) {
        return pairs;
    }
    for (int bg = 0; bg < 8; ++bg) {
        for (int fg = 0; fg < colors_of(depth); ++fg) {
            const int number = pair_number(fg, bg, depth);
            if (number < pair_limit) {
                pairs.push_back({static_cast<short>(number), curses_color(fg), curses_color(bg)});
            }
        }
    }
    return pairs;
}

CursesLook curses_look(Cell cell, ColorDepth depth, int pair_limit) {
    const int fg = cell.attribute & 0x0F;
    const int bg = (cell.attribute >> 4) & 0x07;
    CursesLook look{cp437_glyph(cell.character), 0, false, false, (cell.attribute & 0x80) != 0};
    if (depth == ColorDepth::Monochrome) {
        look.bold = fg >= 8;
        look.reverse = bg != 0;
        return look;
    }
    int shown = fg;
    if (depth == ColorDepth::Eight) {
        look.bold = fg >= 8;
        shown = fg & 7;
    }
    int number = pair_number(shown, bg, depth);
    if (number >= pair_limit) {
        // A terminal of 64 pairs lacks the last one (white on light grey):
        // the cell shows its background.
        look.glyph = U' ';
        number = pair_number(0, bg, depth);
    }
    look.pair = static_cast<short>(number);
    return look;
}

}  // namespace plume
