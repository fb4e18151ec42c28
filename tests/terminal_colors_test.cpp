#include <curses.h>

#include <gtest/gtest.h>

#include <algorithm>

#include "platform/cp437.h"
#include "platform/pc_colors.h"
#include "platform/terminfo/terminal_colors.h"
#include "platform/terminfo/terminal_glyphs.h"

namespace plume {
namespace {

constexpr ColorSupport kSixteen{.depth = ColorDepth::Sixteen, .can_dim = true};
constexpr ColorSupport kEight{.depth = ColorDepth::Eight, .can_dim = true};  // xterm, screen, linux
constexpr ColorSupport kEightNoBold{.depth = ColorDepth::Eight, .can_dim = false, .can_bold = false};
constexpr ColorSupport kMonoDim{.depth = ColorDepth::Monochrome, .can_dim = true};     // xterm-mono
constexpr ColorSupport kMonoPlain{.depth = ColorDepth::Monochrome, .can_dim = false};  // vt100

// A terminal that is not UTF-8: box drawing and shades through its
// line-drawing set, checked against the glyphs themselves, and every other
// glyph as itself or a stand-in.
TEST(TerminalGlyphs, LineDrawingForEveryBoxGlyphAndStandInsForTheRest) {
    // The line-drawing letter of each glyph's shape, written from the glyphs.
    const std::pair<char32_t, char> shapes[] = {
        {U'─', 'q'}, {U'═', 'q'}, {U'│', 'x'}, {U'║', 'x'}, {U'┌', 'l'}, {U'╔', 'l'}, {U'╒', 'l'}, {U'┐', 'k'},
        {U'╗', 'k'}, {U'└', 'm'}, {U'╚', 'm'}, {U'┘', 'j'}, {U'╝', 'j'}, {U'╛', 'j'}, {U'├', 't'}, {U'╞', 't'},
        {U'┤', 'u'}, {U'╡', 'u'}, {U'┬', 'w'}, {U'╤', 'w'}, {U'┴', 'v'}, {U'╧', 'v'}, {U'┼', 'n'}, {U'╬', 'n'},
        {U'░', 'a'}, {U'▒', 'a'}, {U'▓', 'a'}, {U'█', '0'}, {U'▀', '0'}, {U'▄', '0'},
    };
    for (const auto& [glyph, letter] : shapes) {
        std::uint8_t byte = 0;
        ASSERT_TRUE(cp437_from_unicode(glyph, byte));
        EXPECT_EQ(line_drawing_letter(byte), letter) << static_cast<int>(byte);
    }
    for (int byte = 0xB0; byte <= 0xDF; ++byte) {
        EXPECT_NE(std::string_view("qxlkmjtuwvna0").find(line_drawing_letter(static_cast<std::uint8_t>(byte))),
                  std::string_view::npos)
            << byte;
    }
    EXPECT_EQ(line_drawing_letter('q'), 0);
    EXPECT_EQ(line_drawing_letter(0xE0), 0);  // α is a letter, not a line
    const auto latin1 = [](char32_t c) { return c == U'é'; };
    const auto ascii = [](char32_t) { return false; };
    EXPECT_EQ(narrow_glyph(0xC4, ascii), (NarrowGlyph{.line_drawing = true, .code = U'q'}));
    EXPECT_EQ(narrow_glyph('A', ascii), (NarrowGlyph{.line_drawing = false, .code = U'A'}));
    EXPECT_EQ(narrow_glyph(0x82, latin1), (NarrowGlyph{.line_drawing = false, .code = U'é'}));
    EXPECT_EQ(narrow_glyph(0x82, ascii), (NarrowGlyph{.line_drawing = false, .code = U'?'}));
    EXPECT_EQ(narrow_glyph(0x01, latin1), (NarrowGlyph{.line_drawing = false, .code = U'?'}));  // ☺
    // The terminal's byte where its acsc names the letter, else plain ASCII.
    EXPECT_EQ(line_drawing_byte("``aaqqxx", 'q'), (LineDrawingByte{.in_set = true, .byte = 'q'}));
    EXPECT_EQ(line_drawing_byte("a\xB1q\xC4", 'q'), (LineDrawingByte{.in_set = true, .byte = '\xC4'}));
    const std::pair<char, char> stand_ins[] = {{'q', '-'}, {'x', '|'}, {'a', ':'}, {'0', '#'}, {'l', '+'}, {'j', '+'}};
    for (const auto& [letter, stand_in] : stand_ins) {
        EXPECT_EQ(line_drawing_byte("", letter), (LineDrawingByte{.in_set = false, .byte = stand_in})) << letter;
        EXPECT_EQ(line_drawing_byte("``", letter), (LineDrawingByte{.in_set = false, .byte = stand_in})) << letter;
    }
}

TEST(TerminalColors, PcOrderBecomesAnsiOrder) {
    const std::pair<int, short> cases[] = {
        {0, COLOR_BLACK},     {1, COLOR_BLUE},     {2, COLOR_GREEN},       {3, COLOR_CYAN},       {4, COLOR_RED},
        {5, COLOR_MAGENTA},   {6, COLOR_YELLOW},   {7, COLOR_WHITE},       {8, COLOR_BLACK + 8},  {9, COLOR_BLUE + 8},
        {11, COLOR_CYAN + 8}, {12, COLOR_RED + 8}, {14, COLOR_YELLOW + 8}, {15, COLOR_WHITE + 8},
    };
    for (const auto& [pc, ansi] : cases) {
        EXPECT_EQ(terminal_color(pc), ansi) << pc;
    }
}

// The colour the eye sees for the text and for the background of a look.
struct Seen {
    int text;
    int background;
};

Seen seen_colors(const TerminalLook& look, const ColorSupport& support) {
    const bool brightened = support.depth == ColorDepth::Eight && look.bold && look.foreground < 8;
    return Seen{look.foreground + (brightened ? 8 : 0), look.background};
}

// On every class of terminal, every combination whose text and background
// differ keeps its glyph and shows it apart from its background.
TEST(TerminalColors, NoGlyphVanishesOnAnyTerminal) {
    for (const ColorSupport& support : {kSixteen, kEight, kEightNoBold, kMonoDim, kMonoPlain}) {
        for (int bg = 0; bg < pc::kBackgroundCount; ++bg) {
            for (int fg = 0; fg < pc::kColorCount; ++fg) {
                if (fg == bg) {
                    continue;
                }
                const TerminalLook look = terminal_look(Cell{'X', pc::attribute_of(fg, bg)}, support);
                const std::string what = std::to_string(fg) + " on " + std::to_string(bg) + ", depth " +
                                         std::to_string(static_cast<int>(support.depth)) +
                                         (support.can_bold ? "" : ", no bold");
                if (look.foreground == kOwnColor) {
                    // The terminal's own colours, in reverse on a background.
                    EXPECT_EQ(look.reverse, bg != pc::kBlack) << what;
                    continue;
                }
                const Seen seen = seen_colors(look, support);
                EXPECT_NE(seen.text, seen.background) << what;
            }
        }
    }
    // Bright white on light grey is what it is on 8 colours, whatever the
    // entry's count of pairs (64 for xterm, screen and linux): bold light
    // grey on light grey; without bold, black on light grey.
    const TerminalLook white_on_grey = terminal_look(Cell{'X', 0x7F}, kEight);
    EXPECT_EQ(white_on_grey.foreground, COLOR_WHITE);
    EXPECT_TRUE(white_on_grey.bold);
    EXPECT_EQ(white_on_grey.background, COLOR_WHITE);
    EXPECT_EQ(terminal_look(Cell{'X', 0x7F}, kEightNoBold).foreground, COLOR_BLACK);
}

TEST(TerminalColors, SixteenColoursUseBrightColours) {
    const TerminalLook panel_edge = terminal_look(Cell{179, 0x3B}, kSixteen);  // 11 on 3
    EXPECT_EQ(seen_colors(panel_edge, kSixteen).text, COLOR_CYAN + 8);
    EXPECT_EQ(seen_colors(panel_edge, kSixteen).background, COLOR_CYAN);
    EXPECT_FALSE(panel_edge.bold);
    EXPECT_TRUE(terminal_look(Cell{'A', 0x8C}, kSixteen).blink);
}

TEST(TerminalColors, EightColoursShowBrightAsBold) {
    const TerminalLook shadow = terminal_look(Cell{176, 0x08}, kEight);  // dark grey on black
    EXPECT_TRUE(shadow.bold);
    EXPECT_EQ(seen_colors(shadow, kEight).text, COLOR_BLACK + 8);
}

// Dark grey (dimmed frames, shadows) must not look brighter than light
// grey: dim where the terminal can, else plain; 9 to 15 bold.
TEST(TerminalColors, MonochromeKeepsTheOrderOfBrightness) {
    for (const ColorSupport& support : {kMonoDim, kMonoPlain}) {
        const TerminalLook dark = terminal_look(Cell{'E', 0x08}, support);
        EXPECT_FALSE(dark.bold);
        EXPECT_EQ(dark.dim, support.can_dim);
        const TerminalLook light = terminal_look(Cell{'E', 0x07}, support);
        EXPECT_FALSE(light.bold);
        EXPECT_FALSE(light.dim);
        EXPECT_FALSE(light.reverse);
        for (int fg = 9; fg <= 15; ++fg) {
            EXPECT_TRUE(terminal_look(Cell{'E', pc::attribute_of(fg, 0)}, support).bold) << fg;
        }
        const TerminalLook highlighted = terminal_look(Cell{'E', 0x1F}, support);
        EXPECT_TRUE(highlighted.reverse);
        EXPECT_EQ(highlighted.foreground, kOwnColor);
        EXPECT_EQ(highlighted.background, kOwnColor);
    }
}

}  // namespace
}  // namespace plume
