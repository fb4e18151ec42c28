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

std::vector<CursesPair> curses_pairs(const ColorSupport& support) {
    std::vector<CursesPair> pairs;
    if (support.depth == ColorDepth::Monochrome) {
        return pairs;
    }
    for (int bg = 0; bg < pc::kBackgroundCount; ++bg) {
        for (int fg = 0; fg < colors_of(support.depth); ++fg) {
            const int number = pair_number(fg, bg, support.depth);
            if (number < support.pair_limit) {
                pairs.push_back({static_cast<short>(number), curses_color(fg), curses_color(bg)});
            }
        }
    }
    return pairs;
}

namespace {

// Attributes alone: the terminal's own colours, the background as reverse.
CursesLook monochrome_look(Cell cell, const ColorSupport& support) {
    const int fg = pc::text_color_of(cell.attribute);
    const int bg = pc::background_of(cell.attribute);
    return CursesLook{
        .glyph = cp437_glyph(cell.character),
        .pair = 0,
        .bold = fg > pc::kDarkGrey,
        .dim = fg == pc::kDarkGrey && support.can_dim,
        .reverse = bg != pc::kBlack,
        .blink = pc::is_blinking(cell.attribute),
    };
}

}  // namespace

CursesLook curses_look(Cell cell, const ColorSupport& support) {
    if (support.depth == ColorDepth::Monochrome) {
        return monochrome_look(cell, support);
    }
    const int fg = pc::text_color_of(cell.attribute);
    const int bg = pc::background_of(cell.attribute);
    CursesLook look{.glyph = cp437_glyph(cell.character), .blink = pc::is_blinking(cell.attribute)};
    int shown = fg;
    if (support.depth == ColorDepth::Eight) {
        look.bold = fg >= pc::kBright;
        shown = fg % pc::kBright;
    }
    int number = pair_number(shown, bg, support.depth);
    if (number >= support.pair_limit) {
        // A terminal of 64 pairs lacks the last one (light grey on light
        // grey, which bright white on light grey needs): black on the same
        // background shows the glyph instead; with fewer pairs still, the
        // attributes alone.
        look.bold = false;
        number = pair_number(bg == pc::kBlack ? pc::kLightGrey : pc::kBlack, bg, support.depth);
        if (number >= support.pair_limit) {
            return monochrome_look(cell, support);
        }
    }
    look.pair = static_cast<short>(number);
    return look;
}

}  // namespace plume
