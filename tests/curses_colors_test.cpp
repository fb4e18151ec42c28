/*
 * Checks the translation of PC text attributes into curses terms at three colour depths.
 * curses_pairs lists the colour pairs to define, and curses_look gives a cell its pair number,
 * glyph and bold, blink and reverse flags. Both must be asked with the same depth and pair count,
 * because the number from one is looked up in the list from the other.
 */
#include <curses.h>

#include <gtest/gtest.h>

#include <set>

#include "platform/curses/curses_colors.h"

namespace plume {
namespace {

// PC colours carry blue in bit 0 and red in bit 2, curses the other way round, so 1 becomes 4 and
// 3 becomes 6. Bright colours keep their 8: 9 becomes 12.
TEST(CursesColors, PcOrderBecomesCursesOrder) {
    const std::pair<int, short> cases[] = {
        {0, COLOR_BLACK},     {1, COLOR_BLUE},     {2, COLOR_GREEN},       {3, COLOR_CYAN},       {4, COLOR_RED},
        {5, COLOR_MAGENTA},   {6, COLOR_YELLOW},   {7, COLOR_WHITE},       {8, COLOR_BLACK + 8},  {9, COLOR_BLUE + 8},
        {11, COLOR_CYAN + 8}, {12, COLOR_RED + 8}, {14, COLOR_YELLOW + 8}, {15, COLOR_WHITE + 8},
    };
    for (const auto& [pc, curses] : cases) {
        EXPECT_EQ(curses_color(pc), curses) << pc;
    }
}

TEST(CursesColors, SixteenColoursUseBrightColoursAndEveryPair) {
    const std::vector<CursesPair> pairs = curses_pairs(ColorDepth::Sixteen, 256);
    EXPECT_EQ(pairs.size(), 128u);
    const CursesLook panel_edge = curses_look(Cell{179, 0x3B}, ColorDepth::Sixteen, 256);  // 11 on 3
    const auto pair =
        std::find_if(pairs.begin(), pairs.end(), [&](const CursesPair& p) { return p.number == panel_edge.pair; });
    ASSERT_NE(pair, pairs.end());
    EXPECT_EQ(pair->foreground, COLOR_CYAN + 8);
    EXPECT_EQ(pair->background, COLOR_CYAN);
    EXPECT_FALSE(panel_edge.bold);
    EXPECT_EQ(panel_edge.glyph, U'│');
    std::set<short> numbers;
    for (const CursesPair& p : pairs) {
        // Pair 0 is the terminal's default in curses and cannot be freely defined, so the numbers
        // start above it.
        EXPECT_GT(p.number, 0);
        numbers.insert(p.number);
    }
    EXPECT_EQ(numbers.size(), pairs.size());
}

TEST(CursesColors, EightColoursShowBrightAsBold) {
    constexpr int kPairs = 64;  // the Linux console, screen
    const std::vector<CursesPair> pairs = curses_pairs(ColorDepth::Eight, kPairs);
    // 8 by 8 colours make 64 combinations, but with pair 0 taken only the numbers 1 to 63 are
    // left.
    EXPECT_EQ(pairs.size(), 63u);
    const CursesLook shadow = curses_look(Cell{176, 0x08}, ColorDepth::Eight, kPairs);  // dark grey on black
    EXPECT_TRUE(shadow.bold);
    EXPECT_EQ(shadow.glyph, U'░');
    const auto pair =
        std::find_if(pairs.begin(), pairs.end(), [&](const CursesPair& p) { return p.number == shadow.pair; });
    ASSERT_NE(pair, pairs.end());
    EXPECT_EQ(pair->foreground, COLOR_BLACK);
    EXPECT_EQ(pair->background, COLOR_BLACK);
    // The one combination 64 pairs cannot hold shows its background.
    const CursesLook missing = curses_look(Cell{'X', 0x7F}, ColorDepth::Eight, kPairs);
    EXPECT_EQ(missing.glyph, U' ');
    EXPECT_LT(missing.pair, kPairs);
    // With 65 pairs the number 64 exists too, so white on white gets a pair and keeps its glyph.
    EXPECT_EQ(curses_look(Cell{'X', 0x7F}, ColorDepth::Eight, 65).glyph, U'X');
}

TEST(CursesColors, BlinkAndMonochrome) {
    EXPECT_TRUE(curses_look(Cell{'A', 0x8C}, ColorDepth::Sixteen, 256).blink);
    // 0x1F is bright white on blue; without colours only bold and reverse can set it apart, on
    // pair 0.
    const CursesLook highlighted = curses_look(Cell{'E', 0x1F}, ColorDepth::Monochrome, 0);
    EXPECT_TRUE(highlighted.bold);
    EXPECT_TRUE(highlighted.reverse);
    EXPECT_EQ(highlighted.pair, 0);
    const CursesLook plain = curses_look(Cell{'E', 0x07}, ColorDepth::Monochrome, 0);
    EXPECT_FALSE(plain.bold);
    EXPECT_FALSE(plain.reverse);
    EXPECT_TRUE(curses_pairs(ColorDepth::Monochrome, 0).empty());
}

}  // namespace
}  // namespace plume
