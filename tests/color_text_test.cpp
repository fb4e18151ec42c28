/*
 * Checks the measuring, fitting, decoding and writing of text with colour codes, and the
 * conversion between numbers and text. A code is three digits between percent signs: two for the
 * foreground, one for the background.
 */
#include <gtest/gtest.h>

#include "test_support.h"
#include "ui/color_text.h"

namespace plume {
namespace {

TEST(ColorText, VisibleLength) {
    // Only a complete code has no width. In "%%140%" the first percent sign is plain text and the
    // rest a code, which leaves 1; an unclosed or non-digit form counts in full.
    const std::pair<const char*, std::size_t> cases[] = {
        {"", 0}, {"%140%", 0}, {"%%140%", 1}, {"%14%", 4}, {"50%", 3}, {"AB%140", 6}, {"%1a0%", 5}, {"A%140%B%151%", 2},
    };
    for (const auto& [text, length] : cases) {
        EXPECT_EQ(visible_length(text), length) << text;
    }
}

TEST(ColorText, FitVisibleWidth) {
    struct Case {
        const char* text;
        std::size_t width;
        const char* result;
    };
    // The width counts visible characters only. A code at the end stays when the text before it
    // just fits, but goes when the cut falls before it.
    const Case cases[] = {
        {"ABC", 5, "ABC  "},
        {"%140%ABC", 5, "%140%ABC  "},
        {"ABCDEFG", 5, "ABCDE"},
        {"AB%140%CDEFG", 4, "AB%140%CD"},
        {"A%140%BC", 2, "A%140%B"},
        {"ABCDE%140%", 4, "ABCD"},
        {"", 3, "   "},
        {"AB%140%", 2, "AB%140%"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(fit_visible_width(Text(c.text), c.width).to_string(), c.result) << c.text << " " << c.width;
    }
}

TEST(ColorText, CodeAttributes) {
    struct Case {
        const char* code;
        std::uint8_t attribute;
    };
    // A foreground above 15 sets the top bit: 28 is 16 + 12, so with background 4 it gives 0x80 +
    // 0x40 + 0x0C = 0xCC. Out of range, foreground 99 falls back to 7 and backgrounds 8 and 9 to
    // 0.
    for (const Case& c : {Case{"%140%", 0x0E}, Case{"%151%", 0x1F}, Case{"%284%", 0xCC}, Case{"%990%", 0x07},
                          Case{"%079%", 0x07}, Case{"%078%", 0x07}, Case{"%077%", 0x77}, Case{"%310%", 0x8F}}) {
        const auto code = color_code_at(c.code, 0);
        if (!code) {
            ADD_FAILURE() << c.code << ": no colour code read";
            continue;
        }
        EXPECT_EQ(color_code_attribute(*code), c.attribute) << c.code;
    }
}

TEST(ColorText, WriteColorCoded) {
    TextScreen screen;
    set_text_color(screen, 2);
    write_color_coded(screen, "A%%140%B100%");
    EXPECT_EQ(read_cell(screen, 1, 1), (Cell{'A', 0x02}));
    EXPECT_EQ(read_cell(screen, 2, 1), (Cell{'%', 0x02}));
    EXPECT_EQ(read_cell(screen, 3, 1), (Cell{'B', 0x0E}));
    EXPECT_EQ(test::row_text(screen, 1, 4, 7), "100%");
    EXPECT_EQ(read_cell(screen, 7, 1).attribute, 0x0E);
    EXPECT_EQ(screen.cursor_column, 8);

    TextScreen alone;
    // A code alone moves no cursor but leaves its attribute on the screen for later writes.
    write_color_coded(alone, "%151%");
    EXPECT_EQ(alone.cursor_column, 1);
    EXPECT_EQ(alone.attribute, 0x1F);
    write_color_coded(alone, "%310%X");
    EXPECT_EQ(read_cell(alone, 1, 1), (Cell{'X', 0x8F}));
}

TEST(ColorText, TextToIntAndBack) {
    // A leading $ means hexadecimal, so "$1F" is 16 + 15 = 31. Reading stops at the first
    // character that does not fit, and no digits give 0.
    const std::pair<const char*, std::int32_t> cases[] = {
        {"12", 12},  {"12abc", 12}, {" 7 ", 7}, {"-3", -3}, {"abc", 0}, {"", 0},    {"3x5", 3},
        {"$1F", 31}, {"+5", 5},     {"-", 0},   {"$", 0},   {"07", 7},  {"$1g", 1},
    };
    for (const auto& [text, number] : cases) {
        EXPECT_EQ(text_to_int(text), number) << text;
    }
    EXPECT_EQ(int_to_text(-42).to_string(), "-42");
    EXPECT_EQ(int_to_text(0).to_string(), "0");
    EXPECT_EQ(int_to_text(123456).to_string(), "123456");
}

}  // namespace
}  // namespace plume
