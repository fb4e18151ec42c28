/*
 * Builds the expected ASCII display from literal bytes and compares it with the generator's output
 * for each listed BBS type. The expected text is a shared body, made of the box, a heading and the
 * thought, between a start and an end that depend on the type. Sizes and columns are also checked
 * on their own, so a slip made in both texts can still show.
 */
#include <gtest/gtest.h>

#include "generator/ascii_display.h"

namespace plume {
namespace {

std::string ascii_display(BbsType type, std::string_view thought) {
    return ascii_display_bytes(type, ThoughtRecord(thought), "2.20");
}

// Each of the four lines is 69 characters before its CR LF. The top edge needs its trailing space
// for that: 4 + 63 + 1 + 1.
std::string box_lines() {
    const std::string dash(63, '\xC4');
    return "   \xDA" + dash + "\xBF \r\n" +
           "   \xB3  Plumewhistler v2.20                      Copyright (c) 2026  \xB3\xDB\r\n" + "   \xC0" + dash +
           "\xD9\xDB\r\n" + "    " + std::string(65, '\xDF') + "\r\n";
}

std::string body(std::string_view thought) {
    return " \r\n \r\n" + box_lines() + " \r\n    Just a thought for you... \r\n \r\n    " + std::string(thought) +
           "\r\n \r\n \r\n \r\n \r\n";
}

TEST(AsciiDisplay, ByteForBytePerPackage) {
    struct Case {
        BbsType type;
        std::string start, end;
    };
    const Case cases[] = {
        {BbsType::None, "", ""},
        {BbsType::PCBoard, "@CLS@\r\n", "@PAUSE@\r\n"},
        {BbsType::Spitfire, "\x05\x0c\x02\x03\r\n", "\x10\r\n"},
        {BbsType::Renegade, "%CL\r\n", "%PA\r\n"},
        {BbsType::Velta, "|CLS|\r\n", "|PAUSE|\r\n"},
        {BbsType::Wildcat, "", "@PAUSE@\r\n"},
        {BbsType::Telegard, "", "@9\r\n"},
        {BbsType::RaBbs, "", "\x01\r\n"},
    };
    // An empty start or end adds no line at all, not even a bare CR LF.
    for (const Case& c : cases) {
        EXPECT_EQ(ascii_display(c.type, "A thought."), c.start + body("A thought.") + c.end)
            << static_cast<int>(c.type);
    }
}

TEST(AsciiDisplay, ThoughtLengthsAndBytes) {
    const std::string seventy(70, 'w');
    EXPECT_EQ(ascii_display(BbsType::None, seventy), body(seventy));
    // The 346 bytes are everything but the thought, so a 70-character thought is neither wrapped
    // nor cut.
    EXPECT_EQ(ascii_display(BbsType::None, seventy).size(), 346u + 70u);
    EXPECT_EQ(ascii_display(BbsType::None, ""), body(""));
    EXPECT_EQ(ascii_display(BbsType::None, "").size(), 346u);
    // High bytes and an escape sequence pass through unchanged.
    const std::string high = "\x84\xE1\xFE\x1b[2J";
    EXPECT_EQ(ascii_display(BbsType::None, high), body(high));
}

TEST(AsciiDisplay, BoxLinesAre69Characters) {
    const std::string bytes = ascii_display(BbsType::None, "x");
    std::size_t start = 0;
    int line_number = 0;
    while (start < bytes.size()) {
        const std::size_t end = bytes.find("\r\n", start);
        ++line_number;
        if (line_number >= 3 && line_number <= 6) {
            EXPECT_EQ(end - start, 69u) << line_number;
        }
        start = end + 2;
    }
    EXPECT_EQ(line_number, 14);
    // The title sits in columns 7 to 25 and the notice in 48 to 65.
    const std::size_t title = bytes.find("Plumewhistler v2.20");
    // Stepping over the CR LF gives the line's first byte, and adding 1 below turns offsets into
    // columns.
    const std::size_t line_start = bytes.rfind("\r\n", title) + 2;
    EXPECT_EQ(title - line_start + 1, 7u);
    EXPECT_EQ(bytes.find("Copyright") - line_start + 1, 48u);
}

}  // namespace
}  // namespace plume
