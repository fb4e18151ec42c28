/*
 * Runs the setup program's dialogs on a simulated machine and checks the answer, the drawing and
 * what is left behind. Keys are queued first, then the dialog is called, then the screen is
 * compared with a copy taken before. What the dialog drew is gone by then, so it is read from the
 * picture kept at the first key, or for the timed message from one taken during the delay.
 */
#include <gtest/gtest.h>

#include "setup_machine.h"
#include "test_support.h"
#include "ui/dialogs.h"

namespace plume {
namespace {

using test::row_text;

// Over a screen of letters, so that what a dialog leaves behind shows.
struct Dialog : test::SetupMachine {
    Dialog() {
        for (int row = 1; row <= 25; ++row) {
            for (int column = 1; column <= 80; ++column) {
                // Each row gets its own letter, from b in row 1 to z in row 25, so a box restored
                // one row off is noticed.
                write_cell(screen, column, row, Cell{static_cast<std::uint8_t>('a' + row % 26), 0x07});
            }
        }
    }
    // The screen when the first key was read.
    const TextScreen& shown() const { return seen.at(0); }
};

TEST(AskYesNo, AnswersAndGeometry) {
    struct Case {
        std::string keys;
        bool yes;
    };
    // Enter counts as yes and Esc as no; other keys are passed over until one answers. The last
    // case starts with the two-byte keys for up and down, and its length of 5 is spelled out
    // because the text begins with a zero byte.
    const Case cases[] = {{"y", true},
                          {"Y", true},
                          {"\r", true},
                          {"n", false},
                          {"\x1b", false},
                          {"xq1\t\x08?y", true},
                          {std::string("\0H\0Pn", 5), false}};
    for (const Case& c : cases) {
        Dialog d;
        const TextScreen before = d.screen;
        d.keyboard.type(c.keys);
        EXPECT_EQ(ask_yes_no(d.ui, "Save Changes? "), c.yes) << c.keys;
        EXPECT_FALSE(d.keyboard.ran_dry()) << c.keys;
        EXPECT_EQ(d.screen.cells, before.cells) << c.keys;
        EXPECT_EQ(d.screen.attribute, 0x0E);
    }
    Dialog d;
    d.keyboard.type("y");
    ask_yes_no(d.ui, "Save Changes? ");
    // The 17 characters of question and Yes sit in a box 22 wide; an empty question leaves a box 8
    // wide, also centred on the 80 columns.
    EXPECT_EQ(read_cell(d.shown(), 30, 12).character, 213);  // (30,12)-(51,14)
    EXPECT_EQ(read_cell(d.shown(), 51, 14).character, 190);
    EXPECT_EQ(read_cell(d.shown(), 52, 13).attribute, 0x08);
    EXPECT_EQ(row_text(d.shown(), 13, 32, 48), "Save Changes? Yes");
    EXPECT_EQ(read_cell(d.shown(), 32, 13).attribute, 0x0C);
    EXPECT_EQ(read_cell(d.shown(), 46, 13).attribute, 0x0B);
}

TEST(AskYesNo, EmptyQuestionBox) {
    Dialog d;
    d.keyboard.type("n");
    ask_yes_no(d.ui, "");
    EXPECT_EQ(read_cell(d.shown(), 37, 12).character, 213);
    EXPECT_EQ(read_cell(d.shown(), 44, 14).character, 190);
    EXPECT_EQ(row_text(d.shown(), 13, 39, 41), "Yes");
}

TEST(ShowTimedMessage, WaitsAndLeavesTheScreenAsBefore) {
    Dialog d;
    const TextScreen before = d.screen;
    TextScreen during;
    int waited = 0;
    // The delay hook stands in for the clock: it adds up the waits and copies the screen while the
    // message is up.
    d.speaker.on_delay([&](int ms) {
        waited += ms;
        during = d.screen;
    });
    d.keyboard.type("k");
    show_timed_message(d.ui, "Unable to read PLUME.CFG - recreating.", 3000);
    EXPECT_EQ(waited, 3000);
    EXPECT_EQ(d.keyboard.waiting(), 1u);  // keys are not read
    EXPECT_EQ(d.screen.cells, before.cells);
    EXPECT_EQ(read_cell(during, 18, 12).character, 213);  // (18,12)-(62,14)
    EXPECT_EQ(read_cell(during, 62, 14).character, 190);
    EXPECT_EQ(row_text(during, 13, 20, 57), "Unable to read PLUME.CFG - recreating.");

    show_timed_message(d.ui, "zero", 0);
    EXPECT_EQ(d.screen.cells, before.cells);
}

TEST(AskColorSequence, AnswersAndOptionsRestored) {
    struct Case {
        std::string keys;
        std::string result;
    };
    // The field starts as 070 and typing overwrites, so 1 gives 170. Two Delete keys remove the 0
    // and the 7, and Esc gives an empty text.
    const Case cases[] = {
        {"\r", "070"}, {"1\r", "170"}, {"123\r", "123"}, {"12\x1b", ""}, {std::string("\0S\0S\r", 5), "0"},
        {"-\r", "-70"}};
    for (const Case& c : cases) {
        Dialog d;
        // Insert mode is on and esc_clears is off here, although the dialog overwrites and gives
        // an empty text on Esc, so an option it did not put back would show.
        d.ui.editor.visible_width = 35;
        d.ui.editor.insert_mode = true;
        d.ui.editor.esc_clears = false;
        d.ui.editor.active_fg = 4;
        set_active_area(d.screen, ScreenRect{11, 12, 69, 17});
        move_cursor(d.screen, 24, 2);
        const TextScreen before = d.screen;
        d.keyboard.type(c.keys);
        EXPECT_EQ(ask_color_sequence(d.ui).to_string(), c.result) << c.keys;
        EXPECT_EQ(d.ui.editor.visible_width, 35);
        EXPECT_TRUE(d.ui.editor.insert_mode);
        EXPECT_FALSE(d.ui.editor.esc_clears);
        EXPECT_FALSE(d.ui.editor.numeric_only);
        EXPECT_EQ(d.ui.editor.active_fg, 4);
        EXPECT_EQ(d.screen.cells, before.cells);
        EXPECT_EQ(d.screen.area.left, 11);
        EXPECT_EQ(cursor_column_in_area(d.screen), 24);
        EXPECT_EQ(cursor_row_in_area(d.screen), 2);
    }
}

}  // namespace
}  // namespace plume
