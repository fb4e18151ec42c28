/*
 * Checks the text screen's writing, active area, clearing and direct cell access. Most tests write
 * through the cursor and then read cells back by screen position, which stays independent of the
 * active area.
 */
#include <gtest/gtest.h>

#include "platform/text_screen.h"
#include "test_support.h"

namespace plume {
namespace {

using test::row_text;

TEST(TextScreen, WritesInCurrentColoursAndBlinkFromColour16) {
    TextScreen screen;
    set_background(screen, 1);
    set_text_color(screen, 14);
    write_text(screen, "A");
    set_text_color(screen, 16 + 12);
    write_text(screen, "B");
    // The attribute is background times 16 plus text colour: 1 * 16 + 14 = 0x1E. Colour 28 is 12
    // with blink, which sets the top bit: 0x80 + 0x10 + 0x0C = 0x9C.
    EXPECT_EQ(read_cell(screen, 1, 1), (Cell{'A', 0x1E}));
    EXPECT_EQ(read_cell(screen, 2, 1), (Cell{'B', 0x9C}));
}

TEST(TextScreen, AreaPositionsWrapsAndScrolls) {
    TextScreen screen;
    write_text(screen, "outside");
    set_active_area(screen, ScreenRect{11, 5, 15, 6});
    clear_area(screen);
    // Positions count from the area's corner, so this is screen column 14, row 5. Two letters fit
    // before the edge at column 15.
    move_cursor(screen, 4, 1);
    write_text(screen, "abcd");  // wraps after column 15 into the next row
    EXPECT_EQ(row_text(screen, 5, 11, 15), "   ab");
    EXPECT_EQ(row_text(screen, 6, 11, 15), "cd   ");
    EXPECT_EQ(cursor_column_in_area(screen), 3);
    EXPECT_EQ(cursor_row_in_area(screen), 2);
    write_line_end(screen);  // bottom of the area: scrolls it up
    EXPECT_EQ(row_text(screen, 5, 11, 15), "cd   ");
    EXPECT_EQ(row_text(screen, 6, 11, 15), "     ");
    EXPECT_EQ(row_text(screen, 1, 1, 7), "outside");  // outside the area untouched
    // The area is five columns wide, so column 6 is refused and the cursor stays where the line
    // end left it.
    move_cursor(screen, 6, 1);                        // outside the area: ignored
    EXPECT_EQ(cursor_column_in_area(screen), 1);
}

TEST(TextScreen, ClearToEndOfRowKeepsCursor) {
    TextScreen screen;
    write_text(screen, "hello world");
    move_cursor(screen, 6, 1);
    clear_to_end_of_row(screen);
    // The cell under the cursor is cleared too; here it is the blank after "hello".
    EXPECT_EQ(row_text(screen, 1, 1, 11), "hello      ");
    EXPECT_EQ(cursor_column_in_area(screen), 6);
}

TEST(TextScreen, CellAccessOffScreenIsHarmless) {
    TextScreen screen;
    write_cell(screen, 81, 1, Cell{'X', 0x4F});
    write_cell(screen, 0, 26, Cell{'X', 0x4F});
    EXPECT_EQ(read_cell(screen, 81, 1), Cell{});
    // The last valid cell, to show that the limits don't cut off the corner.
    write_cell(screen, 80, 25, Cell{'Z', 0x4F});
    EXPECT_EQ(read_cell(screen, 80, 25), (Cell{'Z', 0x4F}));
}

}  // namespace
}  // namespace plume
