/*
 * Checks windows, panels and cursor shapes cell by cell on a text screen. Most drawing tests start
 * from a patterned screen and keep a copy, so they can prove both what was drawn and what was left
 * alone. open_window fills a ScreenSave, and restore_screen_area uses it to undo the window.
 * Expected characters are given as code page numbers and colours as attribute bytes.
 */
#include <gtest/gtest.h>

#include "test_support.h"
#include "ui/windows.h"

namespace plume {
namespace {

using test::row_text;

// A screen where every cell differs, so that any stray write shows.
TextScreen patterned_screen() {
    TextScreen screen;
    for (int row = 1; row <= kScreenRows; ++row) {
        for (int column = 1; column <= kScreenColumns; ++column) {
            // One step sideways or down changes both the character and the attribute, so a copy
            // that is off by one cell is noticed. Cell (1, 1) holds 'C' with 0x08. The attributes
            // stay below 128, which leaves the blink bit clear.
            write_cell(screen, column, row,
                       Cell{static_cast<std::uint8_t>('A' + (column + row) % 26),
                            static_cast<std::uint8_t>((column * 7 + row) % 128)});
        }
    }
    return screen;
}

TEST(Windows, SaveAndRestoreTheWholeScreen) {
    TextScreen screen = patterned_screen();
    const TextScreen before = screen;
    ScreenSave save;
    save_screen_area(screen, save, 1, 1, 80, 25);
    set_active_area(screen, ScreenRect{});
    // Wiping the screen makes sure that the cells compared below come from the save.
    clear_area(screen);
    restore_screen_area(screen, save);
    EXPECT_EQ(screen.cells, before.cells);
}

TEST(Windows, OpenAndCloseLeavesEveryCellAsBefore) {
    TextScreen screen = patterned_screen();
    const TextScreen before = screen;
    ScreenSave save;
    open_window(screen, save, standard_window(10, 11, 70, 18, "Edit Configuration"));
    // Without this check the test would also pass if open_window drew nothing.
    EXPECT_NE(screen.cells, before.cells);
    restore_screen_area(screen, save);
    EXPECT_EQ(screen.cells, before.cells);
    // The restore has to bring back more than cells: the cursor, the current colours and the
    // full-screen area, which open_window had narrowed to the interior.
    EXPECT_EQ(screen.cursor_column, 1);
    EXPECT_EQ(screen.cursor_row, 1);
    EXPECT_EQ(screen.attribute, 0x0E);
    EXPECT_EQ(screen.area.right, 80);
    EXPECT_EQ(screen.area.bottom, 25);
}

TEST(Windows, Style8FrameWithTitleAndShadow) {
    TextScreen screen = patterned_screen();
    const TextScreen before = screen;
    ScreenSave save;
    open_window(screen, save, standard_window(10, 11, 70, 18, "Edit Configuration"));
    const std::uint8_t frame = 0x03;
    // The top row from left to right: corner at 10, line at 11, end piece at 12, blank at 13, the
    // 18 letters of the title at 14 to 31, blank at 32, end piece at 33, line up to 69 and corner
    // at 70. The title and its two blanks have their own colours, 0x1E, while the frame is 0x03.
    EXPECT_EQ(read_cell(screen, 10, 11), (Cell{213, frame}));
    EXPECT_EQ(read_cell(screen, 11, 11), (Cell{205, frame}));
    EXPECT_EQ(read_cell(screen, 12, 11), (Cell{181, frame}));
    EXPECT_EQ(read_cell(screen, 13, 11), (Cell{' ', 0x1E}));
    EXPECT_EQ(row_text(screen, 11, 14, 31), "Edit Configuration");
    EXPECT_EQ(read_cell(screen, 14, 11).attribute, 0x1E);
    EXPECT_EQ(read_cell(screen, 32, 11), (Cell{' ', 0x1E}));
    EXPECT_EQ(read_cell(screen, 33, 11), (Cell{198, frame}));
    for (int column = 34; column <= 69; ++column) {
        EXPECT_EQ(read_cell(screen, column, 11), (Cell{205, frame})) << column;
    }
    EXPECT_EQ(read_cell(screen, 70, 11), (Cell{184, frame}));
    for (int row = 12; row <= 17; ++row) {
        EXPECT_EQ(read_cell(screen, 10, row), (Cell{179, frame}));
        EXPECT_EQ(read_cell(screen, 70, row), (Cell{179, frame}));
        EXPECT_EQ(row_text(screen, row, 11, 69), std::string(59, ' '));
        // The shadow darkens and keeps the character.
        EXPECT_EQ(read_cell(screen, 71, row), (Cell{read_cell(before, 71, row).character, 0x08}));
    }
    EXPECT_EQ(read_cell(screen, 10, 18), (Cell{212, frame}));
    EXPECT_EQ(read_cell(screen, 70, 18), (Cell{190, frame}));
    EXPECT_EQ(read_cell(screen, 71, 18).attribute, 0x08);
    // The shadow is moved one cell right and down from the window: column 71 from row 12, and row
    // 19 from column 11 to 71.
    for (int column = 11; column <= 71; ++column) {
        EXPECT_EQ(read_cell(screen, column, 19), (Cell{read_cell(before, column, 19).character, 0x08})) << column;
    }
    // Never the corners beyond the shadow.
    EXPECT_EQ(read_cell(screen, 71, 11), read_cell(before, 71, 11));
    EXPECT_EQ(read_cell(screen, 10, 19), read_cell(before, 10, 19));
    EXPECT_EQ(read_cell(screen, 72, 15), read_cell(before, 72, 15));
    // The interior is the active area.
    EXPECT_EQ(screen.area.left, 11);
    EXPECT_EQ(screen.area.top, 12);
    EXPECT_EQ(screen.area.right, 69);
    EXPECT_EQ(screen.area.bottom, 17);
    // These two fields count from the corner of the screen, not of the area, so (11, 12) is the
    // first cell of the interior.
    EXPECT_EQ(screen.cursor_column, 11);
    EXPECT_EQ(screen.cursor_row, 12);
}

TEST(Windows, FrameStylesAndAreas) {
    struct Case {
        int style;
        std::string top;  // row 1, columns 1 to 8 of a (1,1)-(8,4) window without title
        std::uint8_t vertical;
        int area_left;
    };
    // Styles 0 and 9 both look blank but differ in the area: style 0 has no border and gives
    // column 1 to the text, while style 9 keeps a border of blanks, so the text starts at column
    // 2.
    const Case cases[] = {
        {1, "\xDA\xC4\xC4\xC4\xC4\xC4\xC4\xBF", 179, 2},
        {8, "\xD5\xCD\xCD\xCD\xCD\xCD\xCD\xB8", 179, 2},
        {0, "        ", ' ', 1},
        {9, "        ", ' ', 2},
    };
    for (const Case& c : cases) {
        TextScreen screen = patterned_screen();
        ScreenSave save;
        open_window(screen, save,
                    WindowFrame{
                        .x1 = 1,
                        .y1 = 1,
                        .x2 = 8,
                        .y2 = 4,
                        .frame_color = pc::kWhite,
                        .background = pc::kBlue,
                        .frame_style = c.style,
                        .title = "",
                        .shadow = false,
                    });
        EXPECT_EQ(row_text(screen, 1, 1, 8), c.top) << c.style;
        // White on blue is 1 * 16 + 15 = 0x1F. Style 0 must show it as well, so the window is
        // filled even where no border is drawn.
        EXPECT_EQ(read_cell(screen, 1, 2), (Cell{c.vertical, 0x1F})) << c.style;
        EXPECT_EQ(screen.area.left, c.area_left) << c.style;
        // The pattern depends on the position alone, so a newly made screen can serve as the copy
        // from before.
        EXPECT_EQ(read_cell(screen, 9, 2), read_cell(patterned_screen(), 9, 2)) << "no shadow asked";
    }
}

TEST(Windows, DimmedThenNormalRepaintKeepsTheInterior) {
    TextScreen screen;
    ScreenSave save;
    const WindowFrame frame = standard_window(29, 10, 51, 15, "Plumewhistler");
    open_window(screen, save, frame);
    // The interior starts at (30, 11), so position (2, 2) in the area is screen cell (31, 12),
    // where the text is looked up below.
    move_cursor(screen, 2, 2);
    write_text(screen, "interior");
    const TextScreen with_text = screen;
    // The dimmed frame is a changed copy, because the normal repaint further down needs the
    // original colour.
    WindowFrame dimmed = frame;
    dimmed.frame_color = 8;
    repaint_frame_dimmed(screen, dimmed);
    EXPECT_EQ(read_cell(screen, 29, 10), (Cell{213, 0x08}));
    // The title starts four columns right of the frame's left edge, 29 + 4 = 33. When dimmed it
    // turns 0x07, a different grey from the 0x08 of the border.
    EXPECT_EQ(read_cell(screen, 33, 10), (Cell{'P', 0x07}));
    EXPECT_EQ(row_text(screen, 12, 31, 38), "interior");
    repaint_frame_normal(screen, frame);
    // Comparing all cells shows that the normal repaint undoes the dimming completely and leaves
    // the text inside as it was.
    EXPECT_EQ(screen.cells, with_text.cells);
    EXPECT_EQ(screen.area.left, 30);
    EXPECT_EQ(screen.area.top, 11);
}

TEST(Windows, PanelStaysWithinItsCells) {
    TextScreen screen = patterned_screen();
    const TextScreen before = screen;
    draw_panel(screen, PanelFrame{
                           .x1 = 1,
                           .y1 = 1,
                           .x2 = 78,
                           .y2 = 4,
                           .style = 1,
                           .background = pc::kCyan,
                           .upper_left_color = pc::kBlack,
                           .lower_right_color = pc::kLightCyan,
                           .caption = "",
                       });
    // The two edge colours meet at the corners: the top right one already has the lower right
    // colour, 0x3B, while the bottom left one keeps the upper left colour, 0x30. On cyan, 3 * 16
    // gives the 0x30 part of both.
    EXPECT_EQ(read_cell(screen, 1, 1), (Cell{218, 0x30}));
    EXPECT_EQ(read_cell(screen, 2, 1), (Cell{196, 0x30}));
    EXPECT_EQ(read_cell(screen, 78, 1), (Cell{191, 0x3B}));
    EXPECT_EQ(read_cell(screen, 1, 2), (Cell{179, 0x30}));
    EXPECT_EQ(read_cell(screen, 2, 2), (Cell{' ', 0x30}));
    EXPECT_EQ(read_cell(screen, 78, 3), (Cell{179, 0x3B}));
    EXPECT_EQ(read_cell(screen, 1, 4), (Cell{192, 0x30}));
    EXPECT_EQ(read_cell(screen, 2, 4), (Cell{196, 0x3B}));
    EXPECT_EQ(read_cell(screen, 78, 4), (Cell{217, 0x3B}));
    // The right part of the shadow starts one row below the panel's top, and the lower part one
    // column in from its left edge. Both keep the character and change just the attribute.
    for (int row = 2; row <= 4; ++row) {
        EXPECT_EQ(read_cell(screen, 79, row), (Cell{read_cell(before, 79, row).character, 0x08}));
    }
    for (int column = 2; column <= 79; ++column) {
        EXPECT_EQ(read_cell(screen, column, 5), (Cell{read_cell(before, column, 5).character, 0x08}));
    }
    for (int row = 1; row <= 25; ++row) {
        for (int column = 1; column <= 80; ++column) {
            // The cells that may change are the panel itself, the shadow in column 79 and the
            // shadow in row 5; the last two share the corner (79, 5). Everything else must equal
            // the copy.
            const bool inside = (column <= 78 && row <= 4) || (column == 79 && row >= 2 && row <= 5) ||
                                (row == 5 && column >= 2 && column <= 79);
            if (!inside) {
                EXPECT_EQ(read_cell(screen, column, row), read_cell(before, column, row)) << column << "," << row;
            }
        }
    }
}

// A panel of style 2 with the caption "abcd", from column 1 to `right`.
PanelFrame caption_panel(int right) {
    // The caption takes the last row, 5, so the bottom edge of the frame is drawn in row 4.
    return PanelFrame{
        .x1 = 1,
        .y1 = 1,
        .x2 = right,
        .y2 = 5,
        .style = 2,
        .background = pc::kBlue,
        .upper_left_color = pc::kWhite,
        .lower_right_color = pc::kLightBlue,
        .caption = "abcd",
    };
}

TEST(Windows, PanelCaptionRow) {
    TextScreen screen;
    // W is the panel's width less the four letters of the caption: 10 - 4 = 6 here and 9 - 4 = 5
    // below. An odd W is not split as evenly as it could be: one blank goes left and four go
    // right.
    draw_panel(screen, caption_panel(10));  // W = 6: three blanks each side
    EXPECT_EQ(row_text(screen, 5, 1, 10), "   abcd   ");
    EXPECT_EQ(read_cell(screen, 4, 5).attribute, 0x18);
    EXPECT_EQ(read_cell(screen, 1, 4), (Cell{192, 0x1F}));
    // Drawn over the wider panel, whose column 10 is still on the screen; the check therefore
    // stops at column 9.
    draw_panel(screen, caption_panel(9));  // W = 5: one blank on the left
    EXPECT_EQ(row_text(screen, 5, 1, 9), " abcd    ");
}

TEST(Windows, CursorShapesFollowTheDisplay) {
    TextScreen screen;
    show_insert_cursor(screen, DisplayInfo{true});
    EXPECT_EQ(screen.cursor_start, 4);
    EXPECT_EQ(screen.cursor_end, 7);
    show_overwrite_cursor(screen, DisplayInfo{true});
    EXPECT_EQ(screen.cursor_start, 6);
    show_insert_cursor(screen, DisplayInfo{false});
    EXPECT_EQ(screen.cursor_start, 8);
    EXPECT_EQ(screen.cursor_end, 13);
    show_overwrite_cursor(screen, DisplayInfo{false});
    EXPECT_EQ(screen.cursor_start, 12);
    // detect_display takes its answer from the screen's video mode, so setting the field is enough
    // to switch the display.
    screen.video_mode = kVideoModeMonochrome;
    EXPECT_FALSE(detect_display(screen).is_color);
    screen.video_mode = 2;
    EXPECT_TRUE(detect_display(screen).is_color);
}

}  // namespace
}  // namespace plume
