#include "platform/curses/curses_colors.h"

#include <curses.h>

#include <array>

#include "platform/cp437.h"
#include "platform/pc_colors.h"

namespace plume {
namespace {

// curses numbers its eight colours as ANSI does.
static_assert(COLOR_BLACK == 0 && COLOR_RED == 1 && COLOR_GREEN == 2 && COLOR_YELLOW == 3 && COLOR_BLUE == 4 &&
              COLOR_MAGENTA == 5 && COLOR_CYAN == 6 && COLOR_WHITE == 7);

int colors_of(ColorDepth depth) {
    return depth == ColorDepth::Sixteen ? pc::kColorCount : pc::kBackgroundCount;
}

// Pair 0 is the terminal's own; ours count from 1.
int pair_number(int fg, int bg, ColorDepth depth) {
    return 1 + bg * colors_of(depth) + fg;
}

}  // namespace

short curses_color(int pc_color) {
    return static_cast<short>(pc::ansi_color_of(pc_color) + (pc_color >= pc::kBright ? pc::kBright : 0));
}

std::vector<CursesPair> curses_pairs(ColorDepth depth, int pair_limit) {
    std::vector<CursesPair> pairs;
    if (depth == ColorDepth::Monochrome) {
        return pairs;
    }
    for (int bg = 0; bg < pc::kBackgroundCount; ++bg) {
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
    const int fg = pc::text_color_of(cell.attribute);
    const int bg = pc::background_of(cell.attribute);
    CursesLook look{cp437_glyph(cell.character), 0, false, false, pc::is_blinking(cell.attribute)};
    if (depth == ColorDepth::Monochrome) {
        look.bold = fg >= pc::kBright;
        look.reverse = bg != 0;
        return look;
    }
    int shown = fg;
    if (depth == ColorDepth::Eight) {
        look.bold = fg >= pc::kBright;
        shown = fg % pc::kBright;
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
