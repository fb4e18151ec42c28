/*
 * Plays generated ANSI display files through the ANSI interpreter and compares the screen with
 * pictures listed here. pictures() describes the four colour schemes, expected_screen turns one of
 * them into cells, and ansi_display makes the bytes under test. Other tests look at the bytes
 * themselves: line ends and lengths, the lines that a BBS type adds, and thoughts with unusual
 * bytes.
 */
#include <gtest/gtest.h>

#include <array>

#include "generator/ansi_display.h"
#include "generator/bbs_codes.h"
#include "platform/ansi_interpreter.h"
#include "platform/memory/memory_console.h"
#include "platform/pc_colors.h"
#include "test_support.h"

namespace plume {
namespace {

using test::row_text;

// The pictures as they must appear, element by element.
struct Element {
    // Both rows are included and the text is repeated on each of them: a side of a box is one
    // character over rows 3 to 12, a horizontal edge has the same first and last row.
    int first_row;
    int last_row;
    int column;
    std::string text;
    const char* color;  // SGR: "30" to "37", "1;30" to "1;37"
};

// pictures() fills this by position, so the order of the members is the order of the values there.
// A member added in the middle shifts the meaning of the values after it.
struct Picture {
    const char* code;
    int top, bottom, left, right;  // the panel
    int background;                // PC colour of the panel
    int closing_row;               // where the line " " after the picture lands
    std::vector<Element> elements;
    // Title row: "Plumewhistler v", version, blank, notice field.
    int title_row, title_column;
    const char* title_color;
    const char* version_color;
    // The notice is filled with blanks to this width, and the blanks are checked in its colour
    // too. Its 27 characters fit scheme 1 exactly and get six blanks in scheme 2, where the width
    // is 33.
    int notice_width;
    std::string notice;
    const char* notice_color;
    // Colour of the notice's second character alone, or nullptr where the notice has a single
    // colour. In scheme 1 it makes the "c" of "(c)" red on a blue notice.
    const char* second_notice_color;
    int caption_row;
    const char* caption_color;
    int thought_row;
    const char* thought_color;
};

std::string dashes(int n) {
    return std::string(static_cast<std::size_t>(n), '\xC4');
}

constexpr char kTopLeft = '\xDA', kTopRight = '\xBF', kBottomLeft = '\xC0', kBottomRight = '\xD9', kVertical = '\xB3';

// A last of 0 adds nothing. That serves edges whose far corner has another colour and is an
// element of its own, such as the top of scheme 2: 75 characters from column 3 end in column 77,
// and the corner follows in 78.
std::string with(char first, const std::string& middle, char last = 0) {
    std::string s(1, first);
    s += middle;
    if (last != 0) {
        s.push_back(last);
    }
    return s;
}

const std::string kV(1, kVertical);

// The columns can be checked against each other: in scheme 1 the outer frame starts in column 3
// and is 1 + 72 + 1 characters wide, so its right side belongs in column 76. In scheme 3 the top
// edge covers columns 3 to 65 and goes on at 76, so the ten columns between are expected blank on
// the panel's background.
std::vector<Picture> pictures() {
    return {
        {"1",
         2,
         13,
         2,
         77,
         7,
         14,
         {
             {2, 2, 3, with(kTopLeft, dashes(72), kTopRight), "1;37"},
             {3, 12, 3, kV, "1;37"},
             {3, 12, 76, kV, "1;30"},
             {13, 13, 3, with(kBottomLeft, dashes(72), kBottomRight), "1;37"},
             {3, 3, 15, with(kTopLeft, dashes(48), kTopRight), "1;37"},
             {4, 5, 15, kV, "1;37"},
             {4, 5, 64, kV, "30"},
             {6, 6, 15, with(kBottomLeft, dashes(48), kBottomRight), "30"},
         },
         4,
         17,
         "34",
         "1;34",
         27,
         "(c) 2026 Plumewhistler Team",
         "34",
         "31",
         8,
         "31",
         10,
         "34"},
        {"2",
         3,
         15,
         2,
         79,
         1,
         16,
         {
             {3, 3, 3, with(kTopLeft, dashes(74)), "30"},
             {3, 3, 78, std::string(1, kTopRight), "1;34"},
             {4, 14, 3, kV, "30"},
             {4, 14, 78, kV, "1;34"},
             {15, 15, 3, std::string(1, kBottomLeft), "30"},
             {15, 15, 4, dashes(74) + kBottomRight, "1;34"},
             {4, 4, 12, with(kTopLeft, dashes(55)), "1;34"},
             {4, 4, 68, std::string(1, kTopRight), "30"},
             {5, 6, 12, kV, "1;34"},
             {5, 6, 68, kV, "30"},
             {7, 7, 12, std::string(1, kBottomLeft), "1;34"},
             {7, 7, 13, dashes(55) + kBottomRight, "30"},
         },
         5,
         15,
         "1;36",
         "1;36",
         33,
         "(c) 2026 Plumewhistler Team",
         "1;36",
         nullptr,
         9,
         "37",
         11,
         "1;37"},
        {"3",
         3,
         14,
         2,
         79,
         4,
         15,
         {
             {3, 3, 3, with(kTopLeft, dashes(62)), "30"},
             {3, 3, 76, dashes(2), "30"},
             {3, 3, 78, std::string(1, kTopRight), "1;31"},
             {4, 13, 3, kV, "30"},
             {4, 13, 78, kV, "1;31"},
             {14, 14, 3, std::string(1, kBottomLeft), "30"},
             {14, 14, 4, dashes(74) + kBottomRight, "1;31"},
             {5, 5, 10, with(kTopLeft, dashes(60), kTopRight), "30"},
             {6, 7, 10, kV, "30"},
             {6, 7, 71, kV, "1;37"},
             {8, 8, 10, with(kBottomLeft, dashes(60), kBottomRight), "1;37"},
         },
         6,
         13,
         "1;37",
         "1;37",
         38,
         "(c) 2026 Plumewhistler Team",
         "1;37",
         nullptr,
         10,
         "1;33",
         12,
         "1;37"},
        {"4",
         3,
         14,
         2,
         79,
         5,
         15,
         {
             {3, 3, 3, with(kTopLeft, dashes(74), kTopRight), "1;30"},
             {4, 13, 3, kV, "1;30"},
             {4, 13, 78, kV, "30"},
             {14, 14, 3, with(kBottomLeft, dashes(74), kBottomRight), "30"},
             {5, 5, 11, with(kTopLeft, dashes(58)), "30"},
             {5, 5, 70, std::string(1, kTopRight), "37"},
             {6, 7, 11, kV, "30"},
             {6, 7, 70, kV, "37"},
             {8, 8, 11, with(kBottomLeft, dashes(58), kBottomRight), "37"},
         },
         6,
         13,
         "1;37",
         "1;37",
         37,
         "(c) 2026 Plumewhistler Team",
         "1;37",
         "1;31",
         10,
         "1;35",
         12,
         "1;37"},
    };
}

// SGR and the PC number red and blue the other way round, so the table swaps their bits. "34" is
// index 4 and gives PC colour 1; "1;31" is index 1, gives 4, and bright adds 8 to make 12.
int pc_color(const char* sgr) {
    static constexpr std::array<int, 8> kMap = {0, 4, 2, 6, 1, 5, 3, 7};
    const std::string s(sgr);
    // Searching backwards from position 0 can match at the start only, which makes this a test for
    // a prefix.
    const bool bright = s.rfind("1;", 0) == 0;
    return kMap[static_cast<std::size_t>(std::stoi(s.substr(bright ? 2 : 0)) - 30)] + (bright ? 8 : 0);
}

// The cells of a text in a colour named as the pictures name it, on the
// picture's background.
void put(test::ExpectedScreen& e, int row, int column, std::string_view text, const char* color, int background) {
    // The order changes here: the pictures name the row first, ExpectedScreen takes the column
    // first.
    e.put(column, row, text, pc::attribute_of(pc_color(color), background));
}

// Builds the screen in layers, each over the one before: the blank panel, the frame elements, then
// the texts. Cells outside the panel stay as ExpectedScreen starts them.
test::ExpectedScreen expected_screen(const Picture& p, std::string_view thought) {
    test::ExpectedScreen e;
    for (int row = p.top; row <= p.bottom; ++row) {
        for (int column = p.left; column <= p.right; ++column) {
            // The background goes in the high four bits over foreground 7: for scheme 3, 4 * 16 +
            // 7 = 71.
            e.at(column, row) = Cell{' ', static_cast<std::uint8_t>(p.background * 16 + 7)};
        }
    }
    for (const Element& el : p.elements) {
        for (int row = el.first_row; row <= el.last_row; ++row) {
            put(e, row, el.column, el.text, el.color, p.background);
        }
    }
    put(e, p.title_row, p.title_column, "Plumewhistler v", p.title_color, p.background);
    // The version that ansi_display passes in, not kProductVersion, so a new product version does
    // not disturb these pictures. The 15 is the length of "Plumewhistler v".
    put(e, p.title_row, p.title_column + 15, "2.20", p.version_color, p.background);
    std::string notice = p.notice;
    notice.resize(static_cast<std::size_t>(p.notice_width), ' ');
    // 15 characters of title, 4 of version and one blank come before the notice: in scheme 1 it
    // starts in column 17 + 20 = 37.
    const int notice_column = p.title_column + 20;
    put(e, p.title_row, notice_column, notice, p.notice_color, p.background);
    if (p.second_notice_color != nullptr) {
        // Put after the whole notice, because it replaces one of its cells.
        put(e, p.title_row, notice_column + 1, notice.substr(1, 1), p.second_notice_color, p.background);
    }
    put(e, p.caption_row, 6, "Just a little thought for you...", p.caption_color, p.background);
    // The field is 69 columns wide: of a thought of 70 characters the last is lost, and a shorter
    // one is filled with blanks.
    std::string field(thought.substr(0, 69));
    field.resize(69, ' ');
    put(e, p.thought_row, 6, field, p.thought_color, p.background);
    return e;
}

// Goes the whole way from codes to bytes: colour code to scheme, scheme to layout, then the bytes
// for the BBS type. The layout is optional, and a code that names no scheme gives bytes without a
// picture. The default "PCB" ends in the "@PAUSE@" line that the picture test looks for.
std::string ansi_display(const std::string& color_code, std::string_view thought, const std::string& bbs = "PCB") {
    RandomGenerator random;
    const std::optional<ColorLayout> layout = resolve_color_scheme(color_scheme_from_code(Text(color_code)), random);
    return ansi_display_bytes(bbs_type_from_code(Text(bbs)), layout, ThoughtRecord(thought), "2.20");
}

TEST(AnsiDisplay, EveryPictureCellForCell) {
    // The first 70 characters all differ, so a thought shifted by a column shows up. 70 is one
    // more than the field holds, which tests the cut; the empty thought tests the filling.
    const std::string long_thought = "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ!?()[]<>Z";
    ASSERT_EQ(long_thought.size(), 71u);
    for (const Picture& p : pictures()) {
        for (const std::string& thought : {long_thought.substr(0, 70), std::string()}) {
            const TextScreen screen = interpret_ansi(ansi_display(p.code, thought));
            const test::ExpectedScreen e = expected_screen(p, thought);
            const std::string what = std::string("scheme ") + p.code + (thought.empty() ? " empty" : " long");
            test::expect_screen(screen, e, what, test::CellMatch::Visible, p.closing_row - 1);
            // From here down only characters are compared, not colours. The line of one blank
            // leaves its row empty and the pause line comes next; the rows below must be blank, so
            // nothing of the picture may spill there.
            EXPECT_EQ(row_text(screen, p.closing_row), std::string(80, ' ')) << what;
            EXPECT_EQ(row_text(screen, p.closing_row + 1, 1, 8), "@PAUSE@ ") << what;
            for (int row = p.closing_row + 2; row <= kScreenRows; ++row) {
                EXPECT_EQ(row_text(screen, row), std::string(80, ' ')) << what << " row " << row;
            }
        }
    }
}

TEST(AnsiDisplay, TitleBoxSecondRowIsBlank) {
    struct Case {
        const char* code;
        int row, left, width;
    };
    // The row is the one below the title, and the columns lie between the sides of the title box:
    // in scheme 1 these stand in 15 and 64, so 16 to 63 makes 48.
    for (const Case& c : {Case{"1", 5, 16, 48}, Case{"2", 6, 13, 55}, Case{"3", 7, 11, 60}, Case{"4", 7, 12, 58}}) {
        const TextScreen screen = interpret_ansi(ansi_display(c.code, "x"));
        EXPECT_EQ(row_text(screen, c.row, c.left, c.left + c.width - 1),
                  std::string(static_cast<std::size_t>(c.width), ' '))
            << c.code;
    }
}

// Returns the lines without their CR LF; empty input gives none. ASSERT_NE needs a function that
// returns void, so a missing line end is reported by EXPECT_NE and the break then ends the loop,
// leaving the unfinished line out.
std::vector<std::string> split_lines(const std::string& bytes) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < bytes.size()) {
        const std::size_t end = bytes.find("\r\n", start);
        EXPECT_NE(end, std::string::npos) << "every line ends with CR LF";
        if (end == std::string::npos) {
            break;
        }
        lines.push_back(bytes.substr(start, end - start));
        start = end + 2;
    }
    return lines;
}

TEST(AnsiDisplay, FileLinesFollowTheCuttingRules) {
    const std::string thought(70, 'T');
    for (const char* code : {"1", "2", "3", "4"}) {
        const std::vector<std::string> lines = split_lines(ansi_display(code, thought, "SF"));
        // An ASSERT, since the code below counts back from the end: five lines are the blank and
        // control lines on either side and at least one line of picture.
        ASSERT_GE(lines.size(), 5u);
        EXPECT_EQ(lines[0], " ");
        EXPECT_EQ(lines[1], "\x05\x0c\x02\x03");
        // The picture's first line turns line wrap on, sets a black background and then clears the
        // screen, so the clearing is done on black.
        EXPECT_EQ(lines[2].rfind("\x1b[?7h\x1b[40m\x1b[2J", 0), 0u) << code;
        EXPECT_EQ(lines[lines.size() - 2], " ");
        EXPECT_EQ(lines.back(), "\x10");
        const std::string& last_template = lines[lines.size() - 3];
        // The last line of the picture resets the attributes, so that its colours do not run on
        // into what follows.
        EXPECT_EQ(last_template.substr(last_template.size() - 4), "\x1b[0m") << code;
        if (std::string(code) == "3") {
            EXPECT_EQ(last_template, "\x1b[u\x1b[0m");
        }
        TextScreen screen;
        AnsiInterpreter state;
        int thought_lines = 0;
        // Skips the two lines before the picture and the two after it. Writing i + 2 < size()
        // avoids a subtraction from an unsigned size.
        for (std::size_t i = 2; i + 2 < lines.size(); ++i) {
            const std::string& line = lines[i];
            // Looks for 69 of the 70 letters, since the thought is cut to its field.
            const bool carries_thought = line.find(std::string(69, 'T')) != std::string::npos;
            thought_lines += carries_thought ? 1 : 0;
            EXPECT_LE(line.size(), carries_thought ? 137u : 94u) << code << " line " << i;
            if (i > 2) {
                // CR LF has moved the cursor, so each later line has to place it anew, by
                // restoring a saved position or with an H sequence.
                EXPECT_TRUE(line.rfind("\x1b[u", 0) == 0 ||
                            (line.rfind("\x1b[", 0) == 0 && line.find('H') != std::string::npos))
                    << code << " line " << i;
            }
            feed_ansi(screen, state, line);
            // Tested between the line and its CR LF, because a terminal may fill a new row with
            // the background that is current at the line break.
            EXPECT_EQ(state.background, 0) << "CR LF on a coloured background, scheme " << code << " line " << i;
            feed_ansi(screen, state, "\r\n");
        }
        EXPECT_EQ(thought_lines, 1) << code;
    }
}

// A code has to match a scheme exactly: "04" and "4." do not pass for 4. What is left is the blank
// line and the lines of the BBS type, two for RG, one for WC and none for NONE.
TEST(AnsiDisplay, NoPictureForOtherColourCodes) {
    for (const char* code : {"", "04", "4.", "9", "0"}) {
        EXPECT_EQ(ansi_display(code, "thought", "RG"), " \r\n%CL\r\n%PA\r\n") << code;
    }
    EXPECT_EQ(ansi_display("9", "thought", "WC"), " \r\n@PAUSE@\r\n");
    EXPECT_EQ(ansi_display("9", "thought", "NONE"), " \r\n");
}

TEST(AnsiDisplay, ThoughtBytesAreWrittenUnchanged) {
    const std::string thought = "caf\x82 \xDB\x1b";
    const std::string bytes = ansi_display("2", thought);
    std::string field = thought;
    field.resize(69, ' ');
    // The search includes the sequences that follow the field, so it also proves the filling: 7
    // bytes of thought, the ESC among them, and 62 blanks.
    EXPECT_NE(bytes.find(field + "\x1b[40m\x1b[s"), std::string::npos);
}

TEST(AnsiDisplay, ShowsThePackageLineOnTheConsole) {
    TextScreen screen;
    MemoryConsole console(screen);
    show_bbs_status_line(console, BbsType::RaBbs);
    // Columns 5 to 38 are 34 cells: 27 up to the exclamation mark and 7 blanks that belong to the
    // line.
    EXPECT_EQ(row_text(screen, 7, 5, 38), " Adding R. A. BBS Features!       ");
    // The mask keeps the foreground half of the attribute; 15 is bright white.
    EXPECT_EQ(read_cell(screen, 5, 7).attribute & 0x0F, 15);
    // The code is given in lower case here and still selects a BBS type, whose closing line is the
    // single byte 1.
    const std::string bytes = ansi_display("1", "x", "ra");
    EXPECT_EQ(bytes.substr(bytes.size() - 3), "\x01\r\n");
}

}  // namespace
}  // namespace plume
