/*
 * Checks string, console, file-reading and command-line helpers against in-memory doubles of the
 * speaker, console, file system and output streams, so no real device or file is touched. Each
 * test builds its own objects, and the tests share no state. Most walk a table of cases, sending
 * each row through the same call and comparing the result with the row's expected values. Where a
 * double records what was done to it, the test reads that record back afterwards.
 */
#include <sysexits.h>

#include <gtest/gtest.h>

#include "platform/memory/memory_console.h"
#include "platform/memory/memory_file_system.h"
#include "platform/memory/memory_output_stream.h"
#include "platform/memory/memory_speaker.h"
#include "support/command_line.h"
#include "support/console_helpers.h"
#include "support/input_file.h"
#include "support/short_string.h"
#include "support/text_helpers.h"

namespace plume {
namespace {

TEST(ShortString, CutsOnAssignmentToItsCapacity) {
    ShortString<5> five("Spitfire");
    EXPECT_EQ(five.view(), "Spitf");
    five.append("more");
    EXPECT_EQ(five.view(), "Spitf");
    // Text holds at most 255 characters, so the 300 given are cut before the second cut, to 70,
    // takes place.
    Text full(std::string(300, 'x'));
    EXPECT_EQ(full.size(), 255u);
    ShortString<70> record(full);
    EXPECT_EQ(record.size(), 70u);
    // 70 characters leave one byte for everything else; a wider length field or alignment padding
    // would fail here.
    EXPECT_EQ(sizeof(ShortString<70>), 71u);
}

struct TextCase {
    const char* name;
    Text (*operation)(const Text&);
    std::string input;
    std::string expected;
};

TEST(TextHelpers, TrimAndUpperCase) {
    // Trimming takes blanks only: " \tA" loses its blank and stops at the tab. In the last row, `
    // and { are the ASCII neighbours of a and z, so a range check that is off by one at either end
    // shows.
    const TextCase cases[] = {
        {"leading of blanks only", trim_leading_blanks, "   ", ""},
        {"leading keeps tab", trim_leading_blanks, " \tA", "\tA"},
        {"leading of empty", trim_leading_blanks, "", ""},
        {"trailing", trim_trailing_blanks, "VL  ", "VL"},
        {"trailing keeps leading", trim_trailing_blanks, "  VL ", "  VL"},
        {"trailing keeps tab", trim_trailing_blanks, "VL\t", "VL\t"},
        {"upper", upper_case_copy, "pcb", "PCB"},
        {"upper leaves accents", upper_case_copy, "\x84z{`", "\x84Z{`"},
    };
    for (const TextCase& c : cases) {
        EXPECT_EQ(c.operation(Text(c.input)).to_string(), c.expected) << c.name;
    }
}

// The width is exact in both directions: "PCB" gains two blanks to reach 5, while "Spitfire" loses
// three characters.
TEST(TextHelpers, PadToWidth) {
    EXPECT_EQ(pad_to_width(Text("PCB"), 5, ' ').to_string(), "PCB  ");
    EXPECT_EQ(pad_to_width(Text("Spitfire"), 5, ' ').to_string(), "Spitf");
    EXPECT_EQ(pad_to_width(Text(""), 3, ' ').to_string(), "   ");
    EXPECT_EQ(pad_to_width(Text("abc"), 0, ' ').to_string(), "");
    EXPECT_EQ(pad_to_width(Text("a"), 255, '.').size(), 255u);
}

// Every byte a terminal would obey, C0 and C1 alike, is shown as \xNN.
TEST(TextHelpers, PrintableNames) {
    struct Case {
        std::string name;
        std::string shown;
    };
    // The literal after \x9B is split because a hex escape takes in every hex digit that follows,
    // so the 2 of "2J" would become part of it.
    const Case cases[] = {
        {"/home/bbs/plume.ans", "/home/bbs/plume.ans"},
        {"a\tb\x7F", "a\\x09b\\x7F"},
        {"\x1B]0;x\x07", "\\x1B]0;x\\x07"},
        {"csi\x9B"
         "2J \x80\x9F",
         "csi\\x9B2J \\x80\\x9F"},
        {"\xA0\xE9\xFF", "\xA0\xE9\xFF"},  // no control on any terminal
    };
    for (const Case& c : cases) {
        EXPECT_EQ(printable(c.name), c.shown) << c.shown;
    }
}

TEST(ConsoleHelpers, ErrorBeepIsTwoTonesOver250Ms) {
    MemorySpeaker speaker;
    error_beep(speaker);
    using K = SpeakerEvent::Kind;
    // The second tone replaces the first with no ToneOff between them. Only the delays count as
    // time: 150 + 100 = 250 ms.
    const std::vector<SpeakerEvent> expected = {
        {K::ToneOn, 800}, {K::Delay, 150}, {K::ToneOn, 600}, {K::Delay, 100}, {K::ToneOff, 0}};
    EXPECT_EQ(speaker.events(), expected);
    EXPECT_EQ(speaker.elapsed_ms(), 250);
}

TEST(ConsoleHelpers, CursorSwitchSetsScanLines) {
    TextScreen screen;
    // The console works on the screen it is given, so the cursor's scan lines are read from the
    // screen directly.
    MemoryConsole console(screen);
    set_cursor_visible(console, false);
    EXPECT_FALSE(is_cursor_visible(screen));
    EXPECT_EQ(screen.cursor_start, 32);
    EXPECT_EQ(screen.cursor_end, 0);
    set_cursor_visible(console, true);
    EXPECT_TRUE(is_cursor_visible(screen));
    EXPECT_EQ(screen.cursor_start, 6);
    EXPECT_EQ(screen.cursor_end, 7);
}

TEST(ConsoleHelpers, FileExistsCountsDirectoriesAndIgnoresCase) {
    MemoryFileSystem files;
    files.add_directory("TEXT");
    files.add_file("PLUME.CFG", "");
    // Starts at a value that is neither 0 nor EIO, so the 0 expected below must have been written
    // by a lookup.
    int error = -1;
    EXPECT_TRUE(file_exists(files, "TEXT", error));
    EXPECT_TRUE(file_exists(files, "PLUME.cfg", error));
    EXPECT_FALSE(file_exists(files, "PLUME.DAT", error));
    EXPECT_EQ(error, 0);
    EXPECT_FALSE(file_exists(files, "", error));
    // A failed lookup also answers false; only the error tells it from a missing file, which
    // leaves 0.
    files.fail_lookup("PLUME.CFG", EIO);
    EXPECT_FALSE(file_exists(files, "PLUME.CFG", error));
    EXPECT_EQ(error, EIO);
}

// A file read a block at a time whose size, taken first, is not what is
// then read: one that grew is read as far as its size said (what came
// after is the next read's), one that shrank for what is left, each
// block once, and no read waits for bytes that are gone.
TEST(InputFile, AFileThatGrowsOrShrinksWhileItIsReadInBlocks) {
    // The limit of 1,048,576 bytes lies far above every case, so none is refused as too large.
    const InputFileKind kind{.max_bytes = 1 << 20, .too_large = "too large"};
    // bytes is what the file really holds when read, and read is how much must arrive. For the
    // grown file, 200,000 less the 100,000 added later gives the 100,000 its size promised; for
    // the shrunk one, all 70,000 that are left arrive.
    const struct {
        const char* name;
        std::size_t bytes;
        std::uint64_t grown;
        std::uint64_t vanished;
        std::size_t read;
    } cases[] = {
        {"as its size says", 140'000, 0, 0, 140'000},
        {"grown past a block after its size", 200'000, 100'000, 0, 100'000},
        {"shrunk into its second block", 70'000, 0, 60'000, 70'000},
        {"shrunk to nothing", 0, 0, 5, 0},
    };
    for (const auto& c : cases) {
        MemoryFileSystem files;
        std::string content(c.bytes, '\0');
        for (std::size_t i = 0; i < content.size(); ++i) {
            // Letters repeating every 26 bytes make a block that is repeated or out of place
            // visible, which a file of one repeated character would hide.
            content[i] = static_cast<char>('a' + i % 26);
        }
        files.add_file("SOURCE.TXT", content);
        files.find("SOURCE.TXT")->grown_bytes = c.grown;
        files.find("SOURCE.TXT")->vanished_bytes = c.vanished;
        std::string read;
        std::string problem;
        // Appending copies each block, so the result does not depend on how long the view stays
        // valid.
        EXPECT_EQ(read_file_in_blocks(
                      files, "SOURCE.TXT", kind, [&](std::string_view block) { read.append(block); }, problem),
                  EX_OK)
            << c.name << ": " << problem;
        EXPECT_EQ(read, content.substr(0, c.read)) << c.name;
    }
}

// No exit code means that the program should carry on; a value means that the command line has
// been dealt with. Help and version go to out with 0, while a usage error goes to err with 64, the
// EX_USAGE of sysexits.h.
TEST(CommandLine, HelpAndVersionAloneElseOneUsageLine) {
    constexpr ProgramText kProgram{
        .name = "plume", .about = "Writes the displays. See plume(1).\n", .mode_option = "--check"};
    struct Case {
        std::vector<const char*> arguments;
        std::optional<int> exit_code;
        std::string out;
        std::string err;
    };
    const std::string usage = "usage: plume [--help | --version | --check]\n";
    // The arguments come without the program's name, so an empty list is a plain start. An empty
    // string still counts as an argument and is refused.
    const Case cases[] = {
        {{}, std::nullopt, "", ""},
        {{"--check"}, std::nullopt, "", ""},
        {{"--check", "--check"}, 64, "", usage},
        {{"--check", "now"}, 64, "", usage},
        {{"--help"}, 0, usage + "\nWrites the displays. See plume(1).\n", ""},
        {{"--version"}, 0, "plume 2.20\n", ""},
        {{"--help", "--version"}, 64, "", usage},
        {{"node1"}, 64, "", usage},
        {{"-h"}, 64, "", usage},
        {{""}, 64, "", usage},
    };
    for (const Case& c : cases) {
        MemoryOutputStream out;
        MemoryOutputStream err;
        EXPECT_EQ(answer_command_line(c.arguments, kProgram, out, err), c.exit_code) << c.arguments.size();
        EXPECT_EQ(out.bytes(), c.out);
        EXPECT_EQ(err.bytes(), c.err);
        // The size is tested first because the empty case has no first element to compare.
        EXPECT_EQ(asks_for_mode(c.arguments, kProgram),
                  c.arguments.size() == 1 && c.arguments[0] == kProgram.mode_option);
    }
    // With no mode option set, --check is an argument like any other unknown one: a usage error,
    // and no request for the mode.
    const ProgramText without_mode{.name = "plumecfg", .about = ""};
    const std::vector<const char*> check = {"--check"};
    MemoryOutputStream out;
    MemoryOutputStream err;
    EXPECT_EQ(answer_command_line(check, without_mode, out, err), 64);
    EXPECT_FALSE(asks_for_mode(check, without_mode));
}

}  // namespace
}  // namespace plume
