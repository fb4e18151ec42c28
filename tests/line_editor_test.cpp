#include <gtest/gtest.h>

#include <functional>
#include <map>

#include "platform/pc_colors.h"
#include "setup_machine.h"
#include "test_support.h"
#include "ui/line_editor.h"
#include "ui/windows.h"

namespace plume {
namespace {

using test::row_text;

constexpr char kFill = '\xB0';

// A field at screen column 11 of row 5 (the whole screen active).
struct Editing : test::SetupMachine {
    Editing() {
        ui.editor.active_fg = pc::kWhite;
        ui.editor.active_bg = pc::kBlue;
        ui.editor.idle_fg = pc::kCyan;
        ui.editor.idle_bg = pc::kBlack;
    }
    Text edit(std::string_view start, int max_length) {
        Text text(start);
        move_cursor(screen, 11, 5);
        edit_line(ui, text, max_length);
        EXPECT_FALSE(keyboard.ran_dry());
        return text;
    }
    // The field's columns and the cursor's column within it (1-based), as
    // shown when the key with this number was about to be read.
    std::string field_at(int read, int width) const { return row_text(seen.at(read), 5, 11, 10 + width); }
    int cursor_at(int read) const { return seen.at(read).cursor_column - 10; }
};

TEST(LineEditor, ScrollsWithinTheVisibleWidth) {
    Editing e;
    e.ui.editor.visible_width = 35;
    const std::string typed = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";  // 36 characters
    e.keyboard.type(typed.substr(0, 35));
    e.keyboard.press_extended(scan::kHome);
    e.keyboard.press(kKeyEnter);
    e.edit("", 78);
    EXPECT_EQ(e.field_at(0, 35), std::string(35, kFill));
    EXPECT_EQ(e.cursor_at(0), 1);
    EXPECT_EQ(e.field_at(34, 35), typed.substr(0, 34) + kFill);  // nothing scrolled yet
    EXPECT_EQ(e.cursor_at(34), 35);
    EXPECT_EQ(e.field_at(35, 35), typed.substr(1, 34) + kFill);  // one column on
    EXPECT_EQ(e.cursor_at(35), 35);
    EXPECT_EQ(e.field_at(36, 35), typed.substr(0, 35));  // Home
    EXPECT_EQ(e.cursor_at(36), 1);
    const Cell active = read_cell(e.seen.at(36), 11, 5);
    EXPECT_EQ(active.attribute, 0x1F);
}

TEST(LineEditor, EndOnALongTextAndBackspaceScrollBack) {
    std::string text;
    for (int i = 0; i < 50; ++i) {
        text.push_back(static_cast<char>('a' + i % 26));
    }
    Editing e;
    e.ui.editor.visible_width = 35;
    e.keyboard.press_extended(scan::kEnd);
    for (int i = 0; i < 41; ++i) {
        e.keyboard.press_extended(scan::kLeft);  // to position 10: left becomes 10
    }
    e.keyboard.press_extended(scan::kRight);
    e.keyboard.press_extended(scan::kRight);  // position 12
    e.keyboard.press(kKeyBackspace);          // position 11 = left + 1
    e.keyboard.press(kKeyEnter);
    const Text result = e.edit(text, 78);
    EXPECT_EQ(e.field_at(1, 35), text.substr(16, 34) + kFill);  // End: characters 17 to 50
    EXPECT_EQ(e.cursor_at(1), 35);
    const int after_backspace = 1 + 41 + 2 + 1;
    std::string edited = text;
    edited.erase(10, 1);                                               // the character at position 11
    EXPECT_EQ(e.field_at(after_backspace, 35), edited.substr(7, 35));  // left 8
    EXPECT_EQ(e.cursor_at(after_backspace), 4);
    EXPECT_EQ(result.to_string(), edited);
}

TEST(LineEditor, BackspaceScrollBackStopsAtTheStart) {
    Editing e;
    e.ui.editor.visible_width = 5;
    e.keyboard.press_extended(scan::kEnd);  // pos 8, left 4
    for (int i = 0; i < 6; ++i) {
        e.keyboard.press_extended(scan::kLeft);  // pos 2, left 2
    }
    e.keyboard.press_extended(scan::kRight);
    e.keyboard.press_extended(scan::kRight);  // pos 4
    e.keyboard.press(kKeyBackspace);          // pos 3 = left + 1: left 1
    e.keyboard.press(kKeyEnter);
    e.edit("ABCDEFG", 20);
    EXPECT_EQ(e.field_at(10, 5), "ABDEF");
    EXPECT_EQ(e.cursor_at(10), 3);
}

// Positions the keys reach, read from the cursor of an unscrolled field.
std::vector<int> positions(std::string_view text, const std::vector<std::uint8_t>& scan_codes) {
    Editing e;
    for (std::uint8_t code : scan_codes) {
        e.keyboard.press_extended(code);
    }
    e.keyboard.press(kKeyEnter);
    e.edit(text, 20);
    std::vector<int> seen;
    for (std::size_t i = 1; i <= scan_codes.size(); ++i) {
        seen.push_back(e.cursor_at(static_cast<int>(i)));
    }
    return seen;
}

TEST(LineEditor, CursorAndWordMoves) {
    using namespace scan;
    EXPECT_EQ(positions("AB CD", {kCtrlRight, kCtrlRight, kCtrlRight, kCtrlLeft, kCtrlLeft, kCtrlLeft}),
              (std::vector<int>{4, 6, 6, 4, 1, 1}));
    EXPECT_EQ(positions("C:\\X.ANS", {kCtrlRight, kCtrlRight, kCtrlRight}), (std::vector<int>{4, 6, 9}));
    EXPECT_EQ(positions("ABC", {kRight, kRight, kRight, kRight, kLeft, kHome, kLeft, kEnd}),
              (std::vector<int>{2, 3, 4, 4, 3, 1, 1, 4}));
    EXPECT_EQ(positions("ABC", {kUp, kDown, kPageUp, 59}), (std::vector<int>{1, 1, 1, 1}));
}

struct TypingCase {
    const char* name;
    std::string start;
    int max_length;
    bool insert;
    bool numeric;
    std::vector<std::uint8_t> keys;  // plain codes; 0 x is extended x
    std::string result;
};

Text run_keys(const TypingCase& c, Editing& e) {
    e.ui.editor.insert_mode = c.insert;
    e.ui.editor.numeric_only = c.numeric;
    for (std::size_t i = 0; i < c.keys.size(); ++i) {
        if (c.keys[i] == 0) {
            e.keyboard.press_extended(c.keys[++i]);
        } else {
            e.keyboard.press(c.keys[i]);
        }
    }
    e.keyboard.press(kKeyEnter);
    return e.edit(c.start, c.max_length);
}

TEST(LineEditor, TypingDeletingAndModes) {
    const TypingCase cases[] = {
        {"insert at max_length loses the last", "070", 3, true, false, {'5'}, "507"},
        {"insert one below max_length loses the last too", "07", 3, true, false, {'5'}, "50"},
        {"insert two below max_length grows", "7", 3, true, false, {'5'}, "57"},
        {"overwrite", "070", 3, false, false, {'5'}, "570"},
        {"insert grows", "ac", 10, true, false, {0, scan::kRight, 'b'}, "abc"},
        {"typing at max_length replaces", "abc", 3, true, false, {0, scan::kEnd, 0, scan::kLeft, 'Z', 'Y'}, "abZ"},
        {"nothing beyond max_length", "abc", 3, true, false, {0, scan::kEnd, 'x'}, "abc"},
        {"numeric refuses letters and plus", "12", 5, true, true, {'a', '+', 'Q', 0, scan::kEnd, '3'}, "123"},
        {"minus only first", "", 5, true, true, {'-', '4', '-'}, "-4"},
        {"minus not later", "5", 5, true, true, {0, scan::kEnd, '-'}, "5"},
        {"Ins switches to overwrite", "abc", 10, true, false, {0, scan::kInsert, 'X'}, "Xbc"},
        {"Del", "abc", 10, true, false, {0, scan::kDelete, 0, scan::kEnd, 0, scan::kDelete}, "bc"},
        {"Backspace", "abc", 10, true, false, {8, 0, scan::kEnd, 8}, "ab"},
        {"Ctrl-End blanks to the end",
         "ABCDEF",
         10,
         true,
         false,
         {0, scan::kRight, 0, scan::kRight, 0, scan::kCtrlEnd},
         "AB    "},
        {"high characters taken", "", 10, true, false, {0x82, 0xDB, 0xFF}, "\x82\xDB\xFF"},
        {"tab and controls ignored", "a", 10, true, false, {9, 1, 26, 0, 72, 0, 80}, "a"},
    };
    for (const TypingCase& c : cases) {
        Editing e;
        EXPECT_EQ(run_keys(c, e).to_string(), c.result) << c.name;
    }
}

// Each edit starts in the mode its caller asks for, whatever Ins did in
// the edit before and however that edit ended: typing, and the cursor's
// shape when the first key is read.
TEST(LineEditor, EachEditStartsInTheModeAskedFor) {
    struct Case {
        bool asked_insert;
        std::uint8_t first_edit_end;  // Enter or Esc, after Ins
        const char* typed;            // X typed at the start of "ab"
    };
    const Case cases[] = {
        {true, kKeyEnter, "Xab"},
        {true, kKeyEscape, "Xab"},
        {false, kKeyEnter, "Xb"},
        {false, kKeyEscape, "Xb"},
    };
    for (const Case& c : cases) {
        const std::string name = std::string(c.asked_insert ? "insert" : "overwrite") +
                                 " asked, the edit before ended by " +
                                 (c.first_edit_end == kKeyEnter ? "Enter" : "Esc");
        Editing e;
        e.ui.editor.insert_mode = c.asked_insert;
        e.keyboard.press_extended(scan::kInsert);
        e.keyboard.press(c.first_edit_end);
        e.edit("old", 10);
        e.keyboard.press('X');  // key 2
        e.keyboard.press(kKeyEnter);
        EXPECT_EQ(e.edit("ab", 10).to_string(), c.typed) << name;
        EXPECT_EQ(e.seen.at(2).cursor_end - e.seen.at(2).cursor_start >= 2, c.asked_insert) << name;
    }
}

TEST(LineEditor, UpperCaseAppliesToTypedLettersOnly) {
    Editing e;
    e.ui.editor.upper_case = true;
    e.keyboard.press_extended(scan::kEnd);
    e.keyboard.type("de\x84");
    e.keyboard.press(kKeyEnter);
    EXPECT_EQ(e.edit("c:\\abc", 78).to_string(), "c:\\abcDE\x84");
}

TEST(LineEditor, EscRestoresOrClears) {
    Editing keep;
    keep.keyboard.type("xyz");
    keep.keyboard.press(kKeyEscape);
    EXPECT_EQ(keep.edit("old", 10).to_string(), "old");

    Editing clear;
    clear.ui.editor.esc_clears = true;
    clear.keyboard.press(kKeyEscape);
    EXPECT_EQ(clear.edit("old", 10).to_string(), "");
}

TEST(LineEditor, CtrlPInsertsAColourCodeThroughTheDialog) {
    Editing e;
    e.ui.editor.visible_width = 35;
    e.ui.editor.upper_case = true;
    const LineEditorOptions before = e.ui.editor;
    e.keyboard.press_extended(scan::kRight);  // position 2
    e.keyboard.press(kKeyCtrlP);
    e.keyboard.type("14");  // overwrite mode in the dialog: 070 becomes 140
    e.keyboard.press(kKeyEnter);
    e.keyboard.press(kKeyEnter);
    const Text result = e.edit("AB", 78);
    EXPECT_EQ(result.to_string(), "A%140%B");
    // The dialog, as it was on screen while its number was edited.
    const TextScreen& dialog = e.seen.at(2);
    EXPECT_EQ(row_text(dialog, 11, 28, 43), "\xD5\xCD\xB5 Color \xC6\xCD\xCD\xCD\xCD\xCD");
    EXPECT_EQ(row_text(dialog, 13, 30, 44), "Enter Sequence:");
    EXPECT_EQ(read_cell(dialog, 30, 14), (Cell{'>', 0x09}));
    EXPECT_EQ(row_text(dialog, 14, 31, 33), "070");
    EXPECT_EQ(read_cell(dialog, 31, 14).attribute, 0x1F);
    EXPECT_EQ(dialog.cursor_column, 31);
    EXPECT_EQ(dialog.cursor_start, 6);  // overwrite cursor
    // Back in the field: the code's raw characters, the cursor after it.
    EXPECT_EQ(e.field_at(5, 7), "A%140%B");
    EXPECT_EQ(e.cursor_at(5), 7);
    EXPECT_EQ(e.seen.at(5).cursor_start, 4);  // insert cursor again
    const LineEditorOptions& after = e.ui.editor;
    EXPECT_EQ(after.visible_width, before.visible_width);
    EXPECT_EQ(after.insert_mode, before.insert_mode);
    EXPECT_EQ(after.esc_clears, before.esc_clears);
    EXPECT_EQ(after.numeric_only, before.numeric_only);
    EXPECT_EQ(after.active_fg, before.active_fg);
    EXPECT_EQ(after.idle_fg, before.idle_fg);
}

TEST(LineEditor, CtrlPAtMaxLengthOrEscInsertsNothing) {
    Editing at_max;
    at_max.keyboard.press_extended(scan::kEnd);
    at_max.keyboard.press_extended(scan::kLeft);  // position 3 = max_length
    at_max.keyboard.press(kKeyCtrlP);
    at_max.keyboard.press(kKeyEnter);
    at_max.keyboard.press(kKeyEnter);
    EXPECT_EQ(at_max.edit("abc", 3).to_string(), "abc");
    EXPECT_EQ(at_max.cursor_at(4), 3);

    Editing escaped;
    escaped.keyboard.press(kKeyCtrlP);
    escaped.keyboard.type("9");
    escaped.keyboard.press(kKeyEscape);
    escaped.keyboard.press(kKeyEnter);
    EXPECT_EQ(escaped.edit("abc", 10).to_string(), "abc");
}

TEST(LineEditor, CtrlPInTheColourBoxOpensNoSecondBox) {
    // Found by fuzzing: each Ctrl-P in the box's own field opened one more
    // box inside it, until the stack ran out.
    Editing e;
    e.keyboard.press(kKeyCtrlP);
    for (int i = 0; i < 5000; ++i) {
        e.keyboard.press(kKeyCtrlP);
    }
    e.keyboard.type("1");
    e.keyboard.press(kKeyEnter);  // the box
    e.keyboard.press(kKeyEnter);  // the field
    EXPECT_EQ(e.edit("AB", 78).to_string(), "%170%AB");
    EXPECT_FALSE(e.ui.color_box_open);
}

TEST(LineEditor, EndOfEditShowsTheFinishedText) {
    Editing e;
    e.ui.editor.visible_width = 10;
    e.ui.editor.show_color_codes = true;
    set_colors(e.screen, 2, 0);
    e.keyboard.press(kKeyEnter);
    e.edit("A%140%BCDEFGHIJKL", 78);
    EXPECT_EQ(row_text(e.screen, 5, 11, 21), "ABCDEFGHIJ ");
    EXPECT_EQ(read_cell(e.screen, 11, 5).attribute, 0x03);
    EXPECT_EQ(read_cell(e.screen, 12, 5).attribute, 0x0E);
    EXPECT_EQ(e.screen.cursor_column, 11);
    EXPECT_EQ(e.screen.attribute, 0x02);  // the colours at the call
    EXPECT_FALSE(is_cursor_visible(e.screen));

    Editing plain;  // no width: fitted to max_length, codes as characters
    plain.keyboard.press(kKeyEnter);
    plain.edit("a%140%", 8);
    EXPECT_EQ(row_text(plain.screen, 5, 11, 19), "a%140%   ");
    EXPECT_EQ(read_cell(plain.screen, 11, 5).attribute, 0x03);
}

// Colour codes may take the text past its maximum, up to 255 characters;
// however many are inserted, the cursor stays within the text (53 of them
// once ended the program).
TEST(LineEditor, ColourCodesUpTo255CharactersAndTheCursorInTheText) {
    Editing e;
    e.ui.editor.visible_width = 35;
    for (int i = 0; i < 53; ++i) {
        e.keyboard.press(kKeyCtrlP);
        e.keyboard.press(kKeyEnter);  // the box offers 070
    }
    e.keyboard.type("X");
    e.keyboard.press(kKeyEnter);
    const Text text = e.edit("", 78);
    std::string codes;
    for (int i = 0; i < 51; ++i) {
        codes += "%070%";
    }
    EXPECT_EQ(text.to_string(), codes);  // 255 characters; the typed X is past the maximum
    EXPECT_EQ(e.cursor_at(106), 35);     // the cursor in the field's last column
}

}  // namespace
}  // namespace plume
