/*
 * Runs the whole setup program on scripted keys and compares the screens it shows with expected
 * ones. Keys are queued first, then run() plays them through to the exit. At each wait for a key
 * the machine keeps a copy of the screen under the number of keys read so far, so seen.at(0) is
 * the screen before the first key and seen.at(2) the one after two. What the program leaves behind
 * at the end is read from the live screen instead.
 */
#include <gtest/gtest.h>

#include "setup/setup_run.h"
#include "setup_machine.h"
#include "test_support.h"

namespace plume {
namespace {

using test::ExpectedScreen;
using test::row_text;

// The same byte as the '\xB0' in the row comparisons below.
constexpr std::uint8_t kShade = 176;

// Started over a screen of text with the cursor at column 40 of row 12.
struct StartedSetup : test::SetupMachine {
    // Copied at the end of the constructor, so it holds the screen as the program finds it, for
    // comparison after the exit.
    TextScreen before;
    StartedSetup() {
        for (int row = 1; row <= 25; ++row) {
            for (int column = 1; column <= 80; ++column) {
                // Characters run from '0' to 'W' and attributes from 1 to 7; cell (1,1) gets '4'
                // with attribute 3. Neighbouring cells differ, so a screen restored one row or
                // column off would not compare equal.
                write_cell(screen, column, row,
                           Cell{static_cast<std::uint8_t>('0' + (row * 3 + column) % 40),
                                static_cast<std::uint8_t>((row + column) % 7 + 1)});
            }
        }
        screen.cursor_column = 40;
        screen.cursor_row = 12;
        before = screen;
    }
    int run() {
        const int exit_code = run_setup(ui, files);
        // Fails if the program asked for more keys than the test queued, that is, if it did not
        // exit where the script ends.
        EXPECT_FALSE(keyboard.ran_dry());
        return exit_code;
    }
};

// The start-up screen, from its description: backdrop, title panel, main
// menu with item 1 selected, status line.
ExpectedScreen startup_screen() {
    // Built from back to front: the backdrop first, then each panel over it, with shade() applied
    // to cells that lie beside and below a panel.
    ExpectedScreen e;
    for (int r = 1; r <= 25; ++r) {
        for (int c = 1; c <= 80; ++c) {
            // The backdrop leaves column 80 and row 25 blank.
            e.at(c, r) = Cell{(r <= 24 && c <= 79) ? kShade : std::uint8_t(' '), 0x07};
        }
    }
    // Title panel (1,1)-(78,4) on cyan, black upper-left, light cyan lower-right edges.
    e.put(1, 1, "\xDA" + std::string(76, '\xC4'), 0x30);
    e.put(78, 1, "\xBF", 0x3B);
    for (int r = 2; r <= 3; ++r) {
        e.put(1, r, "\xB3" + std::string(76, ' '), 0x30);
        e.put(78, r, "\xB3", 0x3B);
    }
    e.put(1, 4, "\xC0", 0x30);
    e.put(2, 4, std::string(76, '\xC4') + "\xD9", 0x3B);
    // The shadow lies one column right of the panel and one row below it: column 79 from row 2,
    // and row 5 from column 2.
    for (int r = 2; r <= 4; ++r) {
        e.shade(79, r);
    }
    for (int c = 2; c <= 79; ++c) {
        e.shade(c, 5);
    }
    e.put(3, 2, "Plumewhistler Setup v2.20", 0x3F);
    e.put(3, 3, "Copyright (c) 2026 the Plumewhistler Team. Thoughts for your BBS. ", 0x3F);
    // Main menu (29,10)-(51,15), style 8, title "Plumewhistler", shadow.
    e.put(29, 10, "\xD5\xCD\xB5", 0x03);
    // The title with its two spaces is 15 characters wide and fills columns 32 to 46, so the
    // border goes on at 47 and ends at 51.
    e.put(32, 10, " Plumewhistler ", 0x1E);
    e.put(47, 10, "\xC6\xCD\xCD\xCD\xB8", 0x03);
    for (int r = 11; r <= 14; ++r) {
        e.put(29, r, "\xB3" + std::string(21, ' ') + "\xB3", 0x03);
        e.shade(52, r);
    }
    e.put(29, 15, "\xD4" + std::string(21, '\xCD') + "\xBE", 0x03);
    e.shade(52, 15);
    for (int c = 30; c <= 52; ++c) {
        e.shade(c, 16);
    }
    // The trailing space brings the text to 19 characters, the length of the second item, so that
    // the highlight has the same width on both.
    e.put(31, 12, "Edit Configuration ", 0x1F);
    e.put(31, 13, "About Plumewhistler", 0x07);
    e.put(1, 25, "Esc", 0x0E);
    e.put(4, 25, "=Exit ", 0x07);
    e.put(10, 25, "Edit the configuration for Plumewhistler", 0x0E);
    // The help text ends at column 49; the rest of the row is blank but carries the help text's
    // attribute.
    for (int c = 50; c <= 80; ++c) {
        e.at(c, 25) = Cell{' ', 0x0E};
    }
    return e;
}

TEST(SetupRun, StartUpScreenCellForCell) {
    StartedSetup s;
    s.keyboard.press(kKeyEscape);
    EXPECT_EQ(s.run(), 0);
    ExpectedScreen e = startup_screen();
    test::expect_screen(s.seen.at(0), e, "start-up");
    EXPECT_FALSE(is_cursor_visible(s.seen.at(0)));
}

TEST(SetupRun, EscGivesTheScreenBack) {
    StartedSetup s;
    s.keyboard.press(kKeyEscape);
    EXPECT_EQ(s.run(), 0);
    EXPECT_EQ(s.screen.cells, s.before.cells);
    // The cursor keeps its row but goes to column 1, although the program was started with it at
    // column 40.
    EXPECT_EQ(s.screen.cursor_column, 1);
    EXPECT_EQ(s.screen.cursor_row, 12);
    EXPECT_EQ(s.screen.attribute, 0x07);
    EXPECT_TRUE(is_cursor_visible(s.screen));
    EXPECT_TRUE(s.files.entries().empty());  // PLUME.CFG neither read nor written
}

TEST(SetupRun, StartedOnRow25) {
    StartedSetup s;
    s.screen.cursor_row = 25;
    s.keyboard.press(kKeyEscape);
    s.run();
    // Equal cells also show that leaving with the cursor on the last row does not scroll the
    // screen.
    EXPECT_EQ(s.screen.cells, s.before.cells);
    EXPECT_EQ(s.screen.cursor_row, 25);
}

TEST(MainMenu, UpAndDownWrapAndOtherKeysChangeNothing) {
    StartedSetup s;
    s.keyboard.press_extended(scan::kUp);    // item 1 -> item 2
    s.keyboard.press_extended(scan::kDown);  // item 2 -> item 1
    s.keyboard.press_extended(scan::kDown);  // -> item 2
    s.keyboard.press_extended(scan::kDown);  // -> item 1
    s.keyboard.type("a5\t ");
    for (std::uint8_t key : {scan::kHome, scan::kEnd, scan::kF1, scan::kLeft, scan::kPageDown}) {
        s.keyboard.press_extended(key);
    }
    s.keyboard.press(kKeyEscape);
    s.run();
    // After one Up the highlight has wrapped from the first item to the second, and the help line
    // has to follow it.
    EXPECT_EQ(read_cell(s.seen.at(1), 31, 13).attribute, 0x1F);
    EXPECT_EQ(read_cell(s.seen.at(1), 31, 12).attribute, 0x07);
    EXPECT_EQ(row_text(s.seen.at(1), 25, 10, 57), "Show the version and the makers of Plumewhistler");
    EXPECT_EQ(read_cell(s.seen.at(2), 31, 12).attribute, 0x1F);
    EXPECT_EQ(read_cell(s.seen.at(3), 31, 13).attribute, 0x1F);
    EXPECT_EQ(s.seen.at(4).cells, s.seen.at(0).cells);
    // Waits 5 to 13 follow the four typed characters and the five extended keys, one screen for
    // each; Esc is the key read after wait 13.
    for (int key = 5; key <= 13; ++key) {
        EXPECT_EQ(s.seen.at(key).cells, s.seen.at(0).cells) << key;
    }
}

TEST(MainMenu, AboutBoxAndItsKeyFlush) {
    StartedSetup s;
    s.keyboard.press_extended(scan::kDown);
    s.keyboard.press(kKeyEnter);
    s.keyboard.press_extended(scan::kDown);  // closes the box; its scan code must not move the menu
    s.keyboard.pause();
    s.keyboard.press(kKeyEscape);
    s.run();
    // Down and Enter have been read by now, so the box is waiting for its key.
    const TextScreen& box = s.seen.at(2);
    EXPECT_EQ(row_text(box, 25), "Press any key to continue..." + std::string(52, ' '));
    EXPECT_EQ(read_cell(box, 1, 25).attribute, 0x0E);
    EXPECT_EQ(row_text(box, 8, 5, 31), "\xD5\xCD\xB5 About Plumewhistler \xC6\xCD\xCD");
    EXPECT_EQ(row_text(box, 10, 7, 49), "                        Plumewhistler v2.20");
    // The 24 leading spaces start at column 7, so column 31 holds the first letter of the name.
    EXPECT_EQ(read_cell(box, 31, 10).attribute, 0x0E);
    EXPECT_EQ(row_text(box, 12, 7, 73), " Copyright (c) 2026 the Plumewhistler Team. Thoughts for your BBS. ");
    EXPECT_EQ(read_cell(box, 8, 12).attribute, 0x0B);
    EXPECT_EQ(row_text(box, 17, 7, 60), "             Made with g++, CMake, ncurses, GoogleTest");
    EXPECT_EQ(read_cell(box, 20, 17).attribute, 0x03);
    // The rows inside the frame that hold no text must be blank over their full width, with no
    // backdrop or menu showing through.
    for (int row : {9, 11, 13, 14, 15, 16, 18, 19}) {
        EXPECT_EQ(row_text(box, row, 6, 75), std::string(70, ' ')) << row;
    }
    // Column 77 is just right of the frame, where the shadow falls.
    EXPECT_EQ(read_cell(box, 77, 15).attribute, 0x08);
    // After the box: the menu as it was, item 2 highlighted, its help shown.
    const TextScreen& after = s.seen.at(3);
    EXPECT_EQ(read_cell(after, 31, 13).attribute, 0x1F);
    EXPECT_EQ(read_cell(after, 31, 12).attribute, 0x07);
    EXPECT_EQ(row_text(after, 25, 1, 57), "Esc=Exit Show the version and the makers of Plumewhistler");
    EXPECT_EQ(read_cell(after, 29, 10), (Cell{213, 0x03}));
    EXPECT_EQ(read_cell(after, 33, 10), (Cell{'P', 0x1E}));
    // Row 8 held the top edge of the box; it must be plain backdrop again up to column 79.
    EXPECT_EQ(row_text(after, 8, 1, 79), std::string(79, '\xB0'));
    // Nothing is left in the queue, so the Esc after the pause was read by the menu and ended the
    // program.
    EXPECT_EQ(s.keyboard.waiting(), 0u);
}

}  // namespace
}  // namespace plume
