/*
 * Feeds short ANSI byte strings to the interpreter and compares the resulting 80 by 25 screen cell
 * by cell. Most cases use interpret_ansi, which starts from a fresh screen; the last one keeps a
 * TextScreen and an AnsiInterpreter alive between feed_ansi calls. Positions count from 1, and
 * read_cell takes the column first while row_text takes the row first.
 */
#include <gtest/gtest.h>

#include "platform/ansi_interpreter.h"
#include "test_support.h"

namespace plume {
namespace {

using test::row_text;

TEST(AnsiInterpreter, SgrColoursMapToPcAttributes) {
    struct Case {
        const char* sgr;
        std::uint8_t attribute;
    };
    // ANSI and PC colours swap the red and blue bits, so 31 gives 4 and 34 gives 1. Bold adds 8
    // and the background fills the high nibble: 44;1;37 is 0x10 + 8 + 7 = 0x1F. An empty parameter
    // counts as 0, a reset.
    const Case cases[] = {
        {"\x1b[0m", 0x07},       {"\x1b[31m", 0x04},   {"\x1b[34m", 0x01},        {"\x1b[33m", 0x06},
        {"\x1b[36m", 0x03},      {"\x1b[1;31m", 0x0C}, {"\x1b[1;30m", 0x08},      {"\x1b[0;30;47m", 0x70},
        {"\x1b[44;1;37m", 0x1F}, {"\x1b[41m", 0x47},   {"\x1b[1m\x1b[40m", 0x0F}, {"\x1b[m", 0x07},
        {"\x1b[45;35m", 0x55},   {"\x1b[;1m", 0x0F},
    };
    for (const Case& c : cases) {
        const TextScreen screen = interpret_ansi(std::string(c.sgr) + "X");
        EXPECT_EQ(read_cell(screen, 1, 1), (Cell{'X', c.attribute})) << c.sgr + 1;
    }
}

TEST(AnsiInterpreter, CursorControls) {
    const TextScreen screen =
        interpret_ansi("\x1b[3;5Ha\x1b[2Cb\x1b[s\x1b[10;1Hc\x1b[ud\x1b[1Ce\r\nf\x1b[H\x1b[99;79Hz");
    // The save happens at column 9, after b, so d lands there and e follows at 11.
    EXPECT_EQ(row_text(screen, 3, 5, 13), "a  bd e  ");
    EXPECT_EQ(row_text(screen, 4, 1, 1), "f");
    EXPECT_EQ(row_text(screen, 10, 1, 1), "c");
    // Row 99 is clamped to 25.
    EXPECT_EQ(read_cell(screen, 79, 25).character, 'z');
}

TEST(AnsiInterpreter, ClearScreenUsesCurrentBackground) {
    const TextScreen screen = interpret_ansi("junk\x1b[44m\x1b[2Jx");
    // Clearing also homes the cursor, or x would follow the four letters of junk.
    EXPECT_EQ(read_cell(screen, 1, 1), (Cell{'x', 0x17}));
    EXPECT_EQ(read_cell(screen, 3, 1), (Cell{' ', 0x17}));
    EXPECT_EQ(read_cell(screen, 80, 25), (Cell{' ', 0x17}));
}

TEST(AnsiInterpreter, WrapsAtColumn80AndScrollsAtTheBottom) {
    std::string text = "\x1b[?7h\x1b[1;80HAB";
    TextScreen screen = interpret_ansi(text);
    EXPECT_EQ(read_cell(screen, 80, 1).character, 'A');
    EXPECT_EQ(read_cell(screen, 1, 2).character, 'B');

    screen = interpret_ansi("\x1b[?7l\x1b[1;80HAB");
    // With wrapping off the cursor stays in column 80 and B overwrites A.
    EXPECT_EQ(read_cell(screen, 80, 1).character, 'B');
    EXPECT_EQ(read_cell(screen, 1, 2).character, ' ');

    screen = interpret_ansi("top\x1b[25;1Hlast\r\nnew");
    EXPECT_EQ(row_text(screen, 24, 1, 4), "last");
    EXPECT_EQ(row_text(screen, 25, 1, 3), "new");
    EXPECT_EQ(row_text(screen, 1, 1, 3), "   ");
}

TEST(AnsiInterpreter, OtherBytesAreGlyphsAndBrokenSequencesAreDropped) {
    const TextScreen screen = interpret_ansi("\x05\x10\xDA\x1bZq\x1b[12;!r\x1b[5Xs\x1b[?25lt\x1b[999999999Hu");
    EXPECT_EQ(read_cell(screen, 1, 1).character, 0x05);
    EXPECT_EQ(read_cell(screen, 2, 1).character, 0x10);
    EXPECT_EQ(read_cell(screen, 3, 1).character, 0xDA);
    // ESC is dropped before Z, and an illegal "!" ends its sequence but is still printed.
    EXPECT_EQ(row_text(screen, 1, 4, 8), "Zq!rs");
    EXPECT_EQ(read_cell(screen, 9, 1).character, 't');
    EXPECT_EQ(read_cell(screen, 1, 25).character, 'u');
}

TEST(AnsiInterpreter, FeedsAcrossChunkBoundaries) {
    TextScreen screen;
    AnsiInterpreter state;
    feed_ansi(screen, state, "\x1b[");
    feed_ansi(screen, state, "2;");
    feed_ansi(screen, state, "3H\x1b[1;3");
    feed_ansi(screen, state, "3mY");
    // Both sequences are split inside their parameters; losing the first 3 of 33 would lose the
    // yellow.
    EXPECT_EQ(read_cell(screen, 3, 2), (Cell{'Y', 0x0E}));
}

}  // namespace
}  // namespace plume
