/*
 * Checks how text lines are read and written, using files held in memory. The reading tests pass
 * raw bytes through read_lines, which opens them as a file and collects a fixed number of lines to
 * compare. The writing test goes the other way and looks at the bytes stored after the commit.
 */
#include <gtest/gtest.h>

#include "platform/memory/memory_file_system.h"
#include "platform/text_file.h"

namespace plume {
namespace {

std::vector<std::string> read_lines(const std::string& bytes, int count) {
    MemoryFileSystem files;
    files.add_file("F", bytes);
    int error = 0;
    auto file = files.open_input("F", error);
    TextLineReader reader = make_text_line_reader(*file);
    std::vector<std::string> lines;
    std::string line;
    // Reading past the end is part of the check: read_text_line must still return true there and
    // give an empty line.
    for (int i = 0; i < count; ++i) {
        EXPECT_TRUE(read_text_line(reader, line, error));
        lines.push_back(line);
    }
    return lines;
}

TEST(TextLineReader, PcLineConventions) {
    struct Case {
        const char* name;
        std::string bytes;
        std::vector<std::string> lines;
    };
    const std::string long_line(300, 'x');
    // Each case reads four lines, more than its text holds, so the expected lists are filled up
    // with empty strings.
    const Case cases[] = {
        {"CR LF", "one\r\ntwo\r\n", {"one", "two", "", ""}},
        {"lone CR", "one\rtwo", {"one", "two", "", ""}},
        {"lone LF ends a line", "one\ntwo\r\nthree", {"one", "two", "three", ""}},
        {"LF LF is an empty line", "a\n\nb\n", {"a", "", "b", ""}},
        {"LF CR is two line ends", "a\n\rb", {"a", "", "b", ""}},
        // The read buffer holds 512 bytes: the CR is its last, the LF the next one's first.
        {"CR LF split by the buffer", std::string(511, 'y') + "\r\nb", {std::string(255, 'y'), "b", "", ""}},
        {"CR CR is an empty line", "a\r\rb", {"a", "", "b", ""}},
        {"byte 26 ends the file", "a\r\nb\x1a\r\nc\r\n", {"a", "b", "", ""}},
        {"over 255 cut, rest skipped", long_line + "\r\nnext", {std::string(255, 'x'), "next", "", ""}},
        {"empty file", "", {"", "", "", ""}},
        {"blanks kept", "  a  \r\n", {"  a  ", "", "", ""}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(read_lines(c.bytes, 4), c.lines) << c.name;
    }
}

TEST(TextLineReader, LinesAcrossBufferBoundaries) {
    std::string bytes;
    std::vector<std::string> expected;
    // Lengths run 0, 7, 14 up to 245, then start again at 2, so all stay below the 255-character
    // cut. With the line ends this makes 4540 bytes, enough to cross the 512-byte buffer eight
    // times at varying places within a line.
    for (int i = 0; i < 40; ++i) {
        expected.push_back(std::string(static_cast<std::size_t>(i * 7 % 250), static_cast<char>('a' + i % 26)));
        bytes += expected.back() + "\r\n";
    }
    EXPECT_EQ(read_lines(bytes, 40), expected);
}

TEST(TextLineWriter, EndsEveryLineWithCrLf) {
    MemoryFileSystem files;
    int error = 0;
    auto file = files.create_output("OUT", error);
    ASSERT_TRUE(write_text_line(*file, "a", error));
    ASSERT_TRUE(write_text_line(*file, "", error));
    // The commit comes before the lookup, as the test checks the finished file. The empty second
    // line must still add its own CR LF.
    ASSERT_TRUE(file->commit(error));
    EXPECT_EQ(files.find("OUT")->bytes, "a\r\n\r\n");
}

}  // namespace
}  // namespace plume
