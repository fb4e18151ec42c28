#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "generator/thought_database.h"
#include "platform/memory/memory_file_system.h"
#include "test_support.h"
#include "tools/plumedat/database_image.h"
#include "tools/plumedat/thought_source.h"

namespace plume {
namespace {

using test::make_record;
using test::read_file_bytes;
using test::ScratchDir;
using test::write_file_bytes;

TEST(ThoughtSource, Utf8LinesBecomeCodePage437) {
    const ParsedSource parsed = parse_thought_source(
        "Caf\xC3\xA9 \xE2\x94\x8C\xE2\x94\x80\xE2\x94\x90 na\xC3\xAFve\r\n\r\n   \n\xC3\x84rger\n", SourceFormat::Utf8);
    // The empty line and the line of three spaces are neither thoughts nor problems; they just
    // vanish. The two UTF-8 bytes C3 A9 become the single byte 82, and each three-byte box
    // character becomes one byte too.
    EXPECT_TRUE(parsed.problems.empty());
    EXPECT_EQ(parsed.thoughts, (std::vector<std::string>{"Caf\x82 \xDA\xC4\xBF na\x8Bve", "\x8Erger"}));
}

TEST(ThoughtSource, EveryProblemIsReportedWithLineAndColumn) {
    const std::string long_line(71, 'a');
    const std::string source = "fine\n" + std::string(70, 'z') + "\n" + long_line + "\nprice 5\xE2\x82\xAC\n" +
                               std::string(90, 'b') + "\nbad \xFF byte\ntab\there\n";
    const ParsedSource parsed = parse_thought_source(source, SourceFormat::Utf8);
    // 70 characters are a thought (line 2); 71 are not (line 3).
    ASSERT_EQ(parsed.problems.size(), 5u);
    EXPECT_EQ(parsed.problems[0].line, 3);
    EXPECT_EQ(parsed.problems[0].message, "71 characters, at most 70");
    EXPECT_EQ(parsed.problems[1].line, 4);
    // Columns count from 1: "price 5" fills columns 1 to 7, so the euro sign stands at 8.
    EXPECT_EQ(parsed.problems[1].column, 8);
    EXPECT_EQ(parsed.problems[1].message, "U+20AC '\xE2\x82\xAC' is not in code page 437");
    EXPECT_EQ(parsed.problems[2].line, 5);
    EXPECT_EQ(parsed.problems[2].message, "90 characters, at most 70");
    EXPECT_EQ(parsed.problems[3].line, 6);
    EXPECT_EQ(parsed.problems[3].column, 5);
    EXPECT_EQ(parsed.problems[4].line, 7);
    // What a terminal would obey, or what turns or breaks a line, is named
    // by its number alone: the report never carries it raw.
    const struct {
        const char* utf8;
        const char* message;
    } acting[] = {
        {"\xC2\x9B", "U+009B is not in code page 437"},     {"\xE2\x80\xAE", "U+202E is not in code page 437"},
        {"\xE2\x80\xA8", "U+2028 is not in code page 437"}, {"\xE2\x81\xA6", "U+2066 is not in code page 437"},
        {"\xE2\x80\x8B", "U+200B is not in code page 437"},
    };
    for (const auto& c : acting) {
        const ParsedSource quoted = parse_thought_source(std::string("a") + c.utf8 + "b\n", SourceFormat::Utf8);
        // Exactly one problem, so the plain letters on both sides pass. The message must match
        // whole, which rules out the quoted character that the euro sign's message has.
        ASSERT_EQ(quoted.problems.size(), 1u) << c.message;
        EXPECT_EQ(quoted.problems[0].message, c.message);
    }
    // The tab follows three letters. It is refused here, while the fortune format accepts tabs as
    // spacing.
    EXPECT_EQ(parsed.problems[4].column, 4);
}

TEST(ThoughtSource, Cp437BytesAreTakenAsTheyAre) {
    // FF is an error in UTF-8 but a character here. Only the line ends are taken off.
    const ParsedSource parsed = parse_thought_source("\x82\xDA\xFF\r\nx\r\n", SourceFormat::Cp437);
    EXPECT_TRUE(parsed.problems.empty());
    EXPECT_EQ(parsed.thoughts, (std::vector<std::string>{"\x82\xDA\xFF", "x"}));
}

TEST(ThoughtSource, FortuneEntriesJoinedAndTooLongOnesSkipped) {
    const std::string source = "A short one.\n%\nTwo lines\n   joined  \n%\n" + std::string(40, 'x') + "\n" +
                               std::string(40, 'y') + "\n%\n\tQuoted,\n\t\t-- Somebody\n%\nEuro \xE2\x82\xAC sign\n";
    const ParsedSource parsed = parse_thought_source(source, SourceFormat::Fortune);
    EXPECT_TRUE(parsed.problems.empty());
    EXPECT_EQ(parsed.thoughts, (std::vector<std::string>{"A short one.", "Two lines joined", "Quoted, -- Somebody"}));
    EXPECT_EQ(parsed.skipped, 2);
    EXPECT_EQ(skip_reasons_text(parsed.skipped_for), "1 too long, 1 not in code page 437");
}

// Each reason an entry is skipped is counted apart, in UTF-8 and in code
// page 437: a DOS board's fortune file keeps its bytes over 127 (0x82, é
// there), and only its own faults skip an entry.
TEST(ThoughtSource, EveryReasonToSkipAnEntryIsCountedApart) {
    struct Case {
        SourceFormat format;
        std::vector<std::string> thoughts;
        const char* reasons;
    };
    const std::string source =
        "Caf\x82 au lait\n%\nA \x1b[2J clear\n%\n" + std::string(71, 'x') + "\n%\nEuro \xE2\x82\xAC\n%\nplain\n";
    const Case cases[] = {
        {SourceFormat::Fortune,
         {"plain"},
         "1 too long, 1 with a control byte, 1 not valid UTF-8, 1 not in code page 437"},
        {SourceFormat::FortuneCp437,
         {"Caf\x82 au lait", "Euro \xE2\x82\xAC", "plain"},
         "1 too long, 1 with a control byte"},
    };
    for (const Case& c : cases) {
        const ParsedSource parsed = parse_thought_source(source, c.format);
        EXPECT_EQ(parsed.thoughts, c.thoughts) << c.reasons;
        EXPECT_EQ(skip_reasons_text(parsed.skipped_for), c.reasons);
        EXPECT_EQ(parsed.skipped, c.format == SourceFormat::Fortune ? 4 : 2);
    }
}

// The edges of a source, each the smallest that shows it: what is kept,
// what is skipped and the problems told.
TEST(ThoughtSource, TheEdgesOfASource) {
    const std::string box70 = [] {
        std::string text;
        for (int i = 0; i < 70; ++i) {
            text += "\xE2\x95\x90";  // U+2550, three bytes, one character: 0xCD
        }
        return text;
    }();
    struct Case {
        const char* name;
        std::string source;
        SourceFormat format;
        int skipped;
        std::vector<std::string> thoughts;
        std::vector<std::string> problems;  // their messages, in order
    };
    const Case cases[] = {
        {"the last line without a line end", "one\ntwo", SourceFormat::Utf8, 0, {"one", "two"}, {}},
        {"a fortune entry after an over-long one",
         std::string(300, 'x') + "\n%\nshort\n",
         SourceFormat::Fortune,
         1,
         {"short"},
         {}},
        {"code page 437 that starts with the bytes of a UTF-8 mark",
         "\xEF\xBB\xBFx\n",
         SourceFormat::Cp437,
         0,
         {"\xEF\xBB\xBFx"},
         {}},
        {"a fortune entry of 70 three-byte characters",
         box70 + "\n",
         SourceFormat::Fortune,
         0,
         {std::string(70, '\xCD')},
         {}},
        {"a fortune entry of 71", box70 + "\xE2\x95\x90\n%\nok\n", SourceFormat::Fortune, 1, {"ok"}, {}},
        {"a line of 1 MiB without a line end",
         std::string(1 << 20, 'a'),
         SourceFormat::Utf8,
         0,
         {std::string(284, 'a')},
         {"a line of 1048576 bytes, over 70 characters (only its first 284 bytes were read)"}},
        {"a fortune line of 1 MiB, then an entry",
         std::string(1 << 20, 'a') + "\n%\nok\n",
         SourceFormat::Fortune,
         1,
         {"ok"},
         {}},
    };
    for (const Case& c : cases) {
        const ParsedSource parsed = parse_thought_source(c.source, c.format);
        EXPECT_EQ(parsed.thoughts, c.thoughts) << c.name;
        EXPECT_EQ(parsed.skipped, c.skipped) << c.name;
        std::vector<std::string> messages;
        messages.reserve(parsed.problems.size());
        for (const SourceProblem& problem : parsed.problems) {
            messages.push_back(problem.message);
        }
        EXPECT_EQ(messages, c.problems) << c.name;
    }
}

// A line of bad bytes without an end is read only as far as a thought can
// reach: its problems there are told, one line says it is too long, and
// nothing more is built, whatever its length.
TEST(ThoughtSource, ALongLineOfBadBytesBuildsNothingMore) {
    const ParsedSource parsed = parse_thought_source(std::string(16 << 20, '\xFF'), SourceFormat::Utf8);
    ASSERT_EQ(parsed.problems.size(), 285u);
    EXPECT_EQ(parsed.more_problems, 0);
    EXPECT_EQ(parsed.problems.front().message, "not valid UTF-8 (use --cp437 for code page 437 text)");
    EXPECT_EQ(parsed.problems.back().message,
              "a line of 16777216 bytes, over 70 characters (only its first 284 bytes were read)");
    // Many such lines: the first 1,000 problems told, the rest counted.
    const ParsedSource many = parse_thought_source(std::string(300, '\x01') + "\n" + std::string(300, '\x01') + "\n" +
                                                       std::string(300, '\x01') + "\n" + std::string(300, '\x01'),
                                                   SourceFormat::Cp437);
    EXPECT_EQ(many.problems.size(), kMaxProblemsTold);
    EXPECT_EQ(many.more_problems, 4 * 285 - 1000);
}

// A line too long for a thought is told with its own length, however the
// blocks it came in cut it: up to what a thought can reach (284 bytes) by
// its characters, past that by its bytes, each line once, on its own line
// number.
TEST(ThoughtSource, ALongLineIsToldWithItsLength) {
    const struct {
        std::size_t length;
        std::size_t cut;  // the first block's end, within the line
        const char* told;
    } cases[] = {
        {71, 70, "71 characters, at most 70"},
        {284, 200, "284 characters, at most 70"},
        {285, 284, "a line of 285 bytes, over 70 characters (only its first 284 bytes were read)"},
        {1000, 500, "a line of 1000 bytes, over 70 characters (only its first 284 bytes were read)"},
        {1000, 999, "a line of 1000 bytes, over 70 characters (only its first 284 bytes were read)"},
    };
    for (const auto& c : cases) {
        const std::string source = "A thought.\n" + std::string(c.length, 'x') + "\nAnother.\n";
        const std::size_t split = std::string("A thought.\n").size() + c.cut;
        ThoughtSourceParser parser(SourceFormat::Utf8, std::nullopt);
        parser.feed(std::string_view(source).substr(0, split));
        parser.feed(std::string_view(source).substr(split));
        const ParsedSource parsed = parser.finish();
        ASSERT_EQ(parsed.problems.size(), 1u) << c.length;
        EXPECT_EQ(parsed.problems[0].line, 2) << c.length;
        EXPECT_EQ(parsed.problems[0].message, c.told) << c.length;
    }
}

TEST(ThoughtSource, TooManyOrNoThoughtsAreRefused) {
    std::string many;
    // One thought more than a database may hold.
    for (int i = 0; i < 32769; ++i) {
        many += "t\n";
    }
    const ParsedSource refused = parse_thought_source(many, SourceFormat::Utf8);
    ASSERT_EQ(refused.problems.size(), 1u);
    // The message has to name the option that gets the user past the refusal.
    EXPECT_NE(refused.problems[0].message.find("--limit 32768"), std::string::npos) << refused.problems[0].message;
    // A source with only blank lines is a problem as well, not an empty database.
    EXPECT_EQ(parse_thought_source("\n\n", SourceFormat::Utf8).problems.size(), 1u);
}

TEST(ThoughtSource, LimitKeepsTheFirstThoughtsAndCountsTheRest) {
    std::string fortunes;
    // The entries are numbered 0 to 32769, so the last one kept is 32767 and two are left out.
    for (int i = 0; i < 32770; ++i) {
        fortunes += "Fortune " + std::to_string(i) + "\n%\n";
    }
    const ParsedSource parsed = parse_thought_source(fortunes, SourceFormat::Fortune, 32768);
    EXPECT_TRUE(parsed.problems.empty());
    ASSERT_EQ(parsed.thoughts.size(), 32768u);
    EXPECT_EQ(parsed.thoughts.back(), "Fortune 32767");
    EXPECT_EQ(parsed.left_out, 2);
    // A limit above the number of thoughts leaves nothing out.
    EXPECT_EQ(parse_thought_source("a\nb\nc\n", SourceFormat::Utf8, 5).left_out, 0);
}

// What Windows Notepad and DOS editors leave in a file.
TEST(ThoughtSource, ByteOrderMarkAndEndOfFileByte) {
    struct Case {
        const char* name;
        std::string bytes;
        SourceFormat format;
        std::vector<std::string> thoughts;
    };
    // The first literal is split after the mark because a hex escape takes every hex digit that
    // follows: the F of First would become part of \xBF. The O of One is no hex digit, so the
    // second case needs no split.
    const Case cases[] = {
        {"UTF-8 mark skipped",
         "\xEF\xBB\xBF"
         "First\nSecond\n",
         SourceFormat::Utf8,
         {"First", "Second"}},
        {"fortune mark skipped", "\xEF\xBB\xBFOne\n%\nTwo\n", SourceFormat::Fortune, {"One", "Two"}},
        {"byte 26 ends code page 437 text", "one\r\ntwo\r\n\x1a\x1a junk\r\n", SourceFormat::Cp437, {"one", "two"}},
        {"byte 26 ends a fortune file", "one\n%\ntwo\n\x1a", SourceFormat::Fortune, {"one", "two"}},
    };
    for (const Case& c : cases) {
        const ParsedSource parsed = parse_thought_source(c.bytes, c.format);
        EXPECT_TRUE(parsed.problems.empty()) << c.name;
        // Text after byte 26 is dropped without a problem, even when a full line such as " junk"
        // follows it.
        EXPECT_EQ(parsed.thoughts, c.thoughts) << c.name;
    }
    // A mark that is not at the start is a character like any other.
    EXPECT_FALSE(parse_thought_source("a\n\xEF\xBB\xBF b\n", SourceFormat::Utf8).problems.empty());
}

// plumedat build reads its source a block at a time: split anywhere, a
// source gives what it gives whole, line ends, marks and fortune entries
// across the split included.
TEST(ThoughtSource, SplitAnywhereItReadsAsWhole) {
    struct Case {
        std::string bytes;
        SourceFormat format;
        std::optional<std::size_t> limit;
    };
    // The cases are chosen for state that must survive a split: half a mark, half a character, CR
    // apart from LF, a line or entry already too long, a byte 26 in the middle of a line, and a
    // limit reached with two thoughts still to count.
    const Case cases[] = {
        {"\xEF\xBB\xBFOne\r\nCaf\xC3\xA9 na\xC3\xAFve\n\n" + std::string(75, 'x') + "\nbad \xFF\n",
         SourceFormat::Utf8,
         {}},
        {"one\r\ntwo\r\n\x1a\x1a junk\r\nmore\n", SourceFormat::Cp437, {}},
        {"\xEF\xBB\xBF first\n  entry\n%\n" + std::string(400, 'l') + "\n%\n\tlast\x1a\n%\nnot read\n",
         SourceFormat::Fortune,
         {}},
        {"a\nb\nc\nd\n", SourceFormat::Utf8, 2},
    };
    for (const Case& c : cases) {
        const ParsedSource whole = parse_thought_source(c.bytes, c.format, c.limit);
        // Both ends are included, so an empty first piece and an empty second piece are tried as
        // well.
        for (std::size_t split = 0; split <= c.bytes.size(); ++split) {
            // A parser carries its state from feed to feed, so each split needs a new one.
            ThoughtSourceParser parser(c.format, c.limit);
            parser.feed(std::string_view(c.bytes).substr(0, split));
            parser.feed(std::string_view(c.bytes).substr(split));
            const ParsedSource pieces = parser.finish();
            ASSERT_EQ(pieces.thoughts, whole.thoughts) << split;
            // Asserted, not just expected: the loop below indexes both lists by the same number.
            ASSERT_EQ(pieces.problems.size(), whole.problems.size()) << split;
            for (std::size_t i = 0; i < whole.problems.size(); ++i) {
                EXPECT_EQ(pieces.problems[i].message, whole.problems[i].message) << split;
                EXPECT_EQ(pieces.problems[i].line, whole.problems[i].line) << split;
            }
            EXPECT_EQ(pieces.skipped, whole.skipped) << split;
            EXPECT_EQ(pieces.left_out, whole.left_out) << split;
        }
    }
    // What it keeps is bounded, whatever it reads: the thoughts a database
    // holds, the first problems told and the rest counted.
    ThoughtSourceParser many(SourceFormat::Utf8, std::nullopt);
    // Each line comes as its own piece; the even ones are good and the odd ones are a single bad
    // byte.
    for (int i = 0; i < 40000; ++i) {
        many.feed(i % 2 == 0 ? "x\n" : "\xFF\n");
    }
    const ParsedSource bounded = many.finish();
    EXPECT_EQ(bounded.thoughts.size(), kMaxThoughts);
    EXPECT_EQ(bounded.problems.size(), kMaxProblemsTold);
    // The 20000 bad bytes and the one complaint about too many thoughts make 20001 problems. Those
    // past the first kMaxProblemsTold appear only in this count.
    EXPECT_EQ(bounded.more_problems, 20000 + 1 - static_cast<int>(kMaxProblemsTold));  // and "40000 thoughts"
}

// A PLUME.DAT of these bytes, opened (the input keeps its own copy).
std::unique_ptr<InputFile> database_file(const std::string& bytes) {
    MemoryFileSystem files;
    files.add_file("PLUME.DAT", bytes);
    int error = 0;
    return files.open_input("PLUME.DAT", error);
}

std::vector<std::string> thoughts_in(const std::string& bytes) {
    const auto file = database_file(bytes);
    int error = 0;
    std::vector<std::string> thoughts;
    std::uint64_t beyond = 0;
    const auto keep = [&thoughts](std::string_view t) { thoughts.emplace_back(t); };
    EXPECT_TRUE(read_thoughts(*file, keep, beyond, error));
    EXPECT_EQ(beyond, 0u);
    return thoughts;
}

std::vector<std::string> defects_in(const std::string& bytes, DatabaseReport& report) {
    const auto file = database_file(bytes);
    int error = 0;
    std::vector<std::string> defects;
    const auto keep = [&defects](const std::string& d) { defects.push_back(d); };
    EXPECT_TRUE(check_database(*file, report, keep, error));
    EXPECT_EQ(report.defects, defects.size());
    return defects;
}

// What a database's writer hands its file: the bytes, and the largest
// write, which bounds the memory a build takes beyond its thoughts.
struct RecordedOutput final : OutputFile {
    std::string bytes;
    std::size_t largest_write = 0;
    int fail_at_write = 0;  // 1-based; 0: none fails
    int writes = 0;
    bool write(std::string_view more, int& error) override {
        if (++writes == fail_at_write) {
            error = EIO;
            return false;
        }
        bytes.append(more);
        largest_write = std::max(largest_write, more.size());
        return true;
    }
    bool commit(int&) override { return true; }
};

TEST(DatabaseImage, MadeWithZeroFillerAndReadBack) {
    RecordedOutput two;
    int error = 0;
    ASSERT_TRUE(write_database(two, {"ab", ""}, error));
    EXPECT_EQ(two.bytes, make_record("ab") + make_record(""));
    EXPECT_EQ(thoughts_in(two.bytes + "partial"), (std::vector<std::string>{"ab", ""}));
    // Over two blocks, of writing and of reading.
    std::vector<std::string> thoughts;
    thoughts.reserve(2500);
    std::string many;
    for (int i = 0; i < 2500; ++i) {
        thoughts.push_back(std::to_string(i));
        many += make_record(thoughts.back());
    }
    RecordedOutput written;
    ASSERT_TRUE(write_database(written, thoughts, error));
    EXPECT_EQ(written.bytes, many);
    EXPECT_EQ(written.largest_write, 1024 * kThoughtRecordSize);
    const std::vector<std::string> read = thoughts_in(many);
    ASSERT_EQ(read.size(), 2500u);
    EXPECT_EQ(read[1023], "1023");
    EXPECT_EQ(read[2499], "2499");
    RecordedOutput failing;
    failing.fail_at_write = 2;
    EXPECT_FALSE(write_database(failing, thoughts, error));
    EXPECT_EQ(error, EIO);
    EXPECT_EQ(failing.writes, 2);
}

TEST(DatabaseImage, CheckFindsEveryDefect) {
    std::string bad = make_record("x");
    // Overwrites the length byte with one more than the 70 characters a record has room for.
    bad[0] = 71;
    DatabaseReport report;
    // The file is 3 * 71 + 4 = 217 bytes. The defect of the file as a whole comes first, then the
    // records in order, counted from 1, and a bad record does not stop the check.
    EXPECT_EQ(defects_in(make_record("fine") + bad + make_record("") + "tail", report),
              (std::vector<std::string>{"4 trailing bytes after the last complete record",
                                        "record 2: length byte 71 is over 70", "record 3: empty thought"}));
    EXPECT_EQ(report.records, 3u);
    EXPECT_EQ(report.trailing_bytes, 4u);
    // A control byte would reach both display files; filler never does.
    EXPECT_EQ(defects_in(make_record("tab\there") + make_record("esc\x1b[2J") + make_record("ok", '\x1b'), report),
              (std::vector<std::string>{"record 1: control byte 0x09 at column 4",
                                        "record 2: control byte 0x1B at column 4"}));
    EXPECT_TRUE(defects_in(make_record("fine"), report).empty());
    // A file without a single record counts as a defect too.
    EXPECT_EQ(defects_in("", report).size(), 1u);
}

// Gives the command's exit code, or -1 when the shell did not exit normally, which no test
// expects. For a pipeline it is the code of the last command, not of plumedat.
int shell(const std::string& command) {
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(PlumedatProgram, RefusesABadSourceAndLeavesTheOldDatabase) {
    ScratchDir dir;
    write_file_bytes(dir.file("thoughts.txt"),
                     std::string(80, 'a') + "\nok\n" + std::string(75, 'b') + "\n\xE2\x82\xAC\n");
    write_file_bytes(dir.file("PLUME.DAT"), "old");
    const std::string plumedat = PLUMEDAT_BINARY;
    EXPECT_EQ(
        shell(plumedat + " build " + dir.file("thoughts.txt") + " " + dir.file("PLUME.DAT") + " 2>" + dir.file("err")),
        65);
    const std::string err = read_file_bytes(dir.file("err"));
    EXPECT_NE(err.find("thoughts.txt:1: 80 characters"), std::string::npos) << err;
    EXPECT_NE(err.find("thoughts.txt:3: 75 characters"), std::string::npos) << err;
    EXPECT_NE(err.find("thoughts.txt:4:1: U+20AC"), std::string::npos) << err;
    EXPECT_EQ(read_file_bytes(dir.file("PLUME.DAT")), "old");
    // Besides the inputs only the shell's own err is there, so the refused build left no temporary
    // file behind.
    EXPECT_EQ(test::list_dir(dir.path()), (std::vector<std::string>{"PLUME.DAT", "err", "thoughts.txt"}));
}

TEST(PlumedatProgram, BuiltDatabaseDrivesPlume) {
    ScratchDir dir;
    // Follows two accented letters all the way: UTF-8 in the source, code page 437 in the
    // database, and the same single bytes in the file plume writes.
    write_file_bytes(dir.file("thoughts.txt"), "D\xC3\xA9j\xC3\xA0 vu on node 2.\n");
    write_file_bytes(dir.file("PLUME.CFG"), test::make_config({"p.ans", "p.asc", "", "1"}));
    ASSERT_EQ(shell(std::string(PLUMEDAT_BINARY) + " build " + dir.file("thoughts.txt") + " " + dir.file("plume.dat") +
                    " >/dev/null"),
              0);
    ASSERT_EQ(shell(std::string(PLUMEDAT_BINARY) + " check " + dir.file("plume.dat") + " >/dev/null"), 0);
    // setsid takes away the controlling terminal, so plume runs without a console even when the
    // tests are started from one.
    ASSERT_EQ(shell("cd " + dir.path() + " && setsid " + PLUME_BINARY + " </dev/null >/dev/null 2>&1"), 0);
    EXPECT_NE(read_file_bytes(dir.file("p.asc")).find("    D\x82j\x85 vu on node 2.\r\n"), std::string::npos);
}

// plumedat writes only the file it was given: no name resolved without
// regard to case, never its own source.
TEST(PlumedatProgram, WritesOnlyTheNamedOutputAndNeverItsSource) {
    ScratchDir dir;
    write_file_bytes(dir.file("notes.txt"), "my notes\n");
    write_file_bytes(dir.file("src.txt"), "one thought\n");
    // A second name for the source, so comparing the two paths as text would not be enough to
    // recognise it.
    ASSERT_EQ(::symlink("src.txt", dir.file("link.txt").c_str()), 0);
    const std::string plumedat = PLUMEDAT_BINARY;
    // Run from inside the folder so that the messages hold the short names and can be compared
    // whole.
    const std::string in_dir = "cd " + dir.path() + " && " + plumedat;
    EXPECT_EQ(shell(in_dir + " build src.txt NOTES.TXT >out 2>err"), 0);
    EXPECT_EQ(read_file_bytes(dir.file("out")), "plumedat: wrote 1 thought to NOTES.TXT\n");
    // The file whose name differs only in case keeps its content; the thought went to a new file
    // beside it. This needs a file system that tells case apart.
    EXPECT_EQ(read_file_bytes(dir.file("notes.txt")), "my notes\n");
    EXPECT_EQ(read_file_bytes(dir.file("NOTES.TXT")), make_record("one thought"));
    for (const std::string target : {"src.txt", "link.txt"}) {
        std::string command = in_dir;
        command.append(" build src.txt ").append(target).append(" >out 2>err");
        EXPECT_EQ(shell(command), 73) << target;
        EXPECT_EQ(read_file_bytes(dir.file("err")),
                  "plumedat: " + target + " is the source src.txt: nothing written\n");
        // Refusing must come before the output is opened for writing, which could already have
        // emptied the source.
        EXPECT_EQ(read_file_bytes(dir.file("src.txt")), "one thought\n");
    }
    EXPECT_EQ(shell(in_dir + " check NOTES.TXT >out"), 0);
    EXPECT_EQ(read_file_bytes(dir.file("out")), "NOTES.TXT: 1 record, 0 trailing bytes\n");
}

// A database under another letter case than the one plume would read
// first is written all the same, and plumedat says which one plume reads.
TEST(PlumedatProgram, SaysWhenPlumeWouldReadAnotherDatabase) {
    // The existing files are made before the build, and note is all that standard error may hold,
    // so an empty one means that nothing is said.
    struct Case {
        const char* name;
        std::vector<std::string> existing;
        std::string target;
        std::string note;
    };
    // In byte order capitals come before small letters, so PLUME.DAT and Plume.Dat both precede
    // plume.dat. Writing PLUME.DAT beside plume.dat therefore needs no note, nor does a name that
    // is not plume's database in any case.
    const Case cases[] = {
        {"beside PLUME.DAT", {"PLUME.DAT"}, "plume.dat", "plumedat: note: plume reads PLUME.DAT, not plume.dat\n"},
        {"in a folder",
         {"sub/PLUME.DAT"},
         "sub/plume.dat",
         "plumedat: note: plume reads sub/PLUME.DAT, not sub/plume.dat\n"},
        {"another case first in byte order",
         {"Plume.Dat"},
         "plume.dat",
         "plumedat: note: plume reads Plume.Dat, not plume.dat\n"},
        {"alone in its folder", {}, "plume.dat", ""},
        {"the exact name", {"plume.dat"}, "PLUME.DAT", ""},
        {"another name", {"PLUME.DAT"}, "other.dat", ""},
    };
    for (const Case& c : cases) {
        ScratchDir dir;
        std::filesystem::create_directory(dir.file("sub"));
        write_file_bytes(dir.file("src.txt"), "one thought\n");
        for (const std::string& name : c.existing) {
            write_file_bytes(dir.file(name), make_record("old"));
        }
        // The note is advice: the build still ends with 0 and writes the file it was told to.
        EXPECT_EQ(shell("cd " + dir.path() + " && " + PLUMEDAT_BINARY + " build src.txt " + c.target + " >out 2>err"),
                  0)
            << c.name;
        EXPECT_EQ(read_file_bytes(dir.file("err")), c.note) << c.name;
        EXPECT_EQ(read_file_bytes(dir.file(c.target)), make_record("one thought")) << c.name;
    }
}

// A huge sparse file is read a block at a time: check ends with its
// verdict, and a source that size is refused without being read.
TEST(PlumedatProgram, HugeFilesInFlatMemory) {
    ScratchDir dir;
    const std::string huge = dir.file("huge.dat");
    write_file_bytes(huge, make_record("first"));
    // That is 7100003 bytes: 100000 records and 3 bytes over. A zero length byte makes an empty
    // thought, so each record after the first is a defect.
    ASSERT_EQ(::truncate(huge.c_str(), 71LL * 100000 + 3), 0);  // sparse: the rest reads as zero bytes
    const std::string plumedat = PLUMEDAT_BINARY;
    EXPECT_EQ(shell(plumedat + " check " + huge + " >" + dir.file("out")), 65);
    const std::string out = read_file_bytes(dir.file("out"));
    EXPECT_EQ(out.substr(0, out.find('\n')), huge + ": 100000 records, 3 trailing bytes");
    // Only the records plume can pick from are read; one line tells the rest.
    EXPECT_NE(out.find(huge + ": 100000 records, more than 32768; the 67232 after those are not checked\n"),
              std::string::npos);
    EXPECT_NE(out.find(huge + ": record 32768: empty thought\n"), std::string::npos);
    // Record 32768 is the last one checked, and 100000 - 32768 = 67232 are only counted.
    EXPECT_EQ(out.find(huge + ": record 32769:"), std::string::npos);
    // The exit code here is tail's; what plumedat did shows in its output and its message.
    EXPECT_EQ(shell(plumedat + " list " + huge + " 2>" + dir.file("err") + " | tail -n 1 >" + dir.file("out")), 0);
    // The line is the record's number, two spaces and an empty text.
    EXPECT_EQ(read_file_bytes(dir.file("out")), "32768  \n");
    EXPECT_EQ(read_file_bytes(dir.file("err")),
              "plumedat: " + huge + ": 67232 more records not listed, beyond the 32768 that plume reads\n");
    if (::truncate(huge.c_str(), 1LL << 40) != 0) {  // 1 TiB
        return;                                      // a file system that cannot hold it sparse
    }
    // Refused by its size, so the test does not have to wait for a terabyte to be read.
    EXPECT_EQ(shell(plumedat + " build " + huge + " " + dir.file("new.dat") + " 2>" + dir.file("err")), 65);
    EXPECT_NE(read_file_bytes(dir.file("err")).find("too large for a source of thoughts"), std::string::npos);
    EXPECT_EQ(shell(plumedat + " check " + huge + " >" + dir.file("out")), 65);
    const std::string checked = read_file_bytes(dir.file("out"));
    // The size, the count, and one defect a record read.
    EXPECT_EQ(std::count(checked.begin(), checked.end(), '\n'), 32770);
    EXPECT_EQ(shell(plumedat + " list " + huge + " 2>/dev/null | wc -l >" + dir.file("out")), 0);
    EXPECT_EQ(read_file_bytes(dir.file("out")), "32768\n");
}

// plumedat build of a source that is one line of bad bytes, or a database
// given as the source: its peak memory is that of a small build, whatever
// the line's length (16 MiB of byte 0xFF took 2.3 GiB).
TEST(PlumedatProgram, ABuildOfOneEndlessLineStaysSmall) {
    ScratchDir dir;
    write_file_bytes(dir.file("bad.txt"), std::string(16 << 20, '\xFF'));
    const std::string plumedat = PLUMEDAT_BINARY;
    const pid_t pid = ::fork();
    if (pid == 0) {
        if (const int null = ::open("/dev/null", O_WRONLY); null >= 0) {
            ::dup2(null, 2);
        }
        ::execl(plumedat.c_str(), "plumedat", "build", dir.file("bad.txt").c_str(), dir.file("PLUME.DAT").c_str(),
                static_cast<char*>(nullptr));
        ::_exit(127);
    }
    int status = 0;
    rusage usage{};
    ASSERT_EQ(::wait4(pid, &status, 0, &usage), pid);
    EXPECT_EQ(WEXITSTATUS(status), 65);
    // A small build runs in a few MiB, under the sanitizers in some tens.
    constexpr long kMostKib = 160L * 1024;
    EXPECT_LT(usage.ru_maxrss, kMostKib);
    EXPECT_FALSE(std::filesystem::exists(dir.file("PLUME.DAT")));
}

// In a UTF-8 locale every byte of code page 437 is its glyph, Ç too.
TEST(PlumedatProgram, ListShowsTheGlyphsOfCodePage437) {
    ScratchDir dir;
    // Three glyphs that differ in kind: an accented capital, a Greek letter, and a control code
    // that the code page draws as a face.
    write_file_bytes(dir.file("PLUME.DAT"), make_record("\x80\xE9 \x01"));
    EXPECT_EQ(shell("LC_ALL=C.UTF-8 " + std::string(PLUMEDAT_BINARY) + " list " + dir.file("PLUME.DAT") + " >" +
                    dir.file("out")),
              0);
    EXPECT_EQ(read_file_bytes(dir.file("out")), "    1  \u00C7\u0398 \u263A\n");
    EXPECT_EQ(
        shell("LC_ALL=C " + std::string(PLUMEDAT_BINARY) + " list " + dir.file("PLUME.DAT") + " >" + dir.file("out")),
        0);
    // The C locale has none of these glyphs, so each becomes one question mark. The space stays,
    // and the columns still line up.
    EXPECT_EQ(read_file_bytes(dir.file("out")), "    1  ?? ?\n");
}

// A report that cannot reach standard output is a failure, in every mode.
TEST(PlumedatProgram, StandardOutputThatCannotBeWrittenIsExit74) {
    ScratchDir dir;
    write_file_bytes(dir.file("PLUME.DAT"), make_record("sound"));
    write_file_bytes(dir.file("thoughts.txt"), "one\n");
    const std::string plumedat = std::string(PLUMEDAT_BINARY) + " ";
    // The two options are spelled out as std::string because the elements of the list must all
    // have one type for the loop to deduce it.
    for (const std::string& arguments :
         {std::string("--version"), std::string("--help"), "check " + dir.file("PLUME.DAT"),
          "list " + dir.file("PLUME.DAT"), "build " + dir.file("thoughts.txt") + " " + dir.file("new.dat")}) {
        // /dev/full opens normally and fails each write for lack of space, so the error shows only
        // if the program checks what became of its output.
        EXPECT_EQ(shell(plumedat + arguments + " >/dev/full 2>" + dir.file("err")), 74) << arguments;
        EXPECT_EQ(read_file_bytes(dir.file("err")), "plumedat: standard output: No space left on device\n")
            << arguments;
    }
}

// Debian's own fortune file (fortunes-min) makes a sound database.
TEST(PlumedatProgram, BuildsFromDebiansFortuneFile) {
    const std::string fortunes = "/usr/share/games/fortunes/fortunes";
    if (::access(fortunes.c_str(), R_OK) != 0) {
        GTEST_SKIP() << "no " << fortunes << " (Debian's fortunes-min)";
    }
    ScratchDir dir;
    const std::string plumedat = PLUMEDAT_BINARY;
    ASSERT_EQ(shell(plumedat + " build --fortune " + fortunes + " " + dir.file("PLUME.DAT") + " >" + dir.file("out")),
              0);
    const std::string out = read_file_bytes(dir.file("out"));
    EXPECT_EQ(out.rfind("plumedat: wrote ", 0), 0u) << out;
    EXPECT_NE(out.find(" skipped: "), std::string::npos) << out;
    EXPECT_NE(out.find(" too long"), std::string::npos) << out;
    EXPECT_EQ(shell(plumedat + " check " + dir.file("PLUME.DAT") + " >/dev/null"), 0);
    EXPECT_GT(read_file_bytes(dir.file("PLUME.DAT")).size(), 71u * 10);
}

// A thought of 70 characters loses its last in the ANSI display's 69
// columns: build and check say how many there are, and a database with
// none says nothing of it.
TEST(PlumedatProgram, BuildAndCheckCountTheThoughtsOf70Characters) {
    ScratchDir dir;
    write_file_bytes(dir.file("thoughts.txt"),
                     std::string(70, 'a') + "\n" + std::string(69, 'b') + "\n" + std::string(70, 'c') + "\n");
    write_file_bytes(dir.file("short.txt"), std::string(69, 'b') + "\n");
    const std::string plumedat = PLUMEDAT_BINARY;
    const std::string database = dir.file("PLUME.DAT");
    ASSERT_EQ(shell(plumedat + " build " + dir.file("thoughts.txt") + " " + database + " >" + dir.file("out")), 0);
    EXPECT_EQ(read_file_bytes(dir.file("out")),
              "plumedat: wrote 3 thoughts to " + database +
                  "\nplumedat: 2 thoughts are 70 characters long: the ANSI display shows the first 69 of each\n");
    ASSERT_EQ(shell(plumedat + " check " + database + " >" + dir.file("out")), 0);
    EXPECT_EQ(read_file_bytes(dir.file("out")),
              database + ": 3 records, 0 trailing bytes\n" + database +
                  ": 2 thoughts are 70 characters long: the ANSI display shows the first 69 of each\n");
    ASSERT_EQ(shell(plumedat + " build " + dir.file("short.txt") + " " + database + " >" + dir.file("out")), 0);
    EXPECT_EQ(read_file_bytes(dir.file("out")), "plumedat: wrote 1 thought to " + database + "\n");
}

TEST(PlumedatProgram, LimitOption) {
    ScratchDir dir;
    write_file_bytes(dir.file("f"), "a\n%\nb\n%\nc\n");
    const std::string in_dir = "cd " + dir.path() + " && " + std::string(PLUMEDAT_BINARY);
    EXPECT_EQ(shell(in_dir + " build --fortune --limit 2 f PLUME.DAT >out"), 0);
    EXPECT_EQ(read_file_bytes(dir.file("out")),
              "plumedat: wrote 2 thoughts to PLUME.DAT (0 entries skipped) (1 thought left out by --limit)\n");
    for (const char* bad : {"0", "32769", "x", "-1", ""}) {
        EXPECT_EQ(shell(in_dir + " build --limit '" + bad + "' f OTHER.DAT >/dev/null 2>&1"), 64) << bad;
    }
    EXPECT_EQ(test::list_dir(dir.path()), (std::vector<std::string>{"PLUME.DAT", "f", "out"}));
    EXPECT_EQ(shell(in_dir + " build --fortune --limit 32768 f MOST.DAT >/dev/null"), 0);  // the most there is
    EXPECT_EQ(read_file_bytes(dir.file("MOST.DAT")).size(), 3u * 71);
}

// A DOS board's fortune file: --fortune with --cp437, in either order,
// keeps the bytes over 127 and says why each skipped entry was skipped.
TEST(PlumedatProgram, AFortuneFileInCodePage437) {
    ScratchDir dir;
    write_file_bytes(dir.file("f"), "Caf\x82 au lait\n%\n" + std::string(80, 'x') + "\n%\nplain\n");
    const std::string in_dir = "cd " + dir.path() + " && " + std::string(PLUMEDAT_BINARY);
    for (const char* options : {"--fortune --cp437", "--cp437 --fortune"}) {
        EXPECT_EQ(shell(in_dir + " build " + options + " f PLUME.DAT >out"), 0) << options;
        EXPECT_EQ(read_file_bytes(dir.file("out")),
                  "plumedat: wrote 2 thoughts to PLUME.DAT (1 entry skipped: 1 too long)\n")
            << options;
        EXPECT_EQ(read_file_bytes(dir.file("PLUME.DAT")),
                  test::make_record("Caf\x82 au lait") + test::make_record("plain"));
    }
    EXPECT_EQ(shell(in_dir + " build --fortune --fortune f OTHER.DAT >/dev/null 2>&1"), 64);
}

// A device that takes no byte is no database written: 74 and the reason,
// never "wrote".
TEST(PlumedatProgram, ADeviceThatTakesNothingIsNoDatabaseWritten) {
    ScratchDir dir;
    write_file_bytes(dir.file("t.txt"), "A thought.\n");
    EXPECT_EQ(shell(std::string(PLUMEDAT_BINARY) + " build " + dir.file("t.txt") + " /dev/full >" + dir.file("out") +
                    " 2>" + dir.file("err")),
              74);
    EXPECT_EQ(read_file_bytes(dir.file("err")), "plumedat: /dev/full: cannot write: No space left on device\n");
    EXPECT_EQ(read_file_bytes(dir.file("out")), "");
}

TEST(PlumedatProgram, UsageHelpAndVersion) {
    // No command, a missing output name and an unknown option all end with the same usage code.
    EXPECT_EQ(shell(std::string(PLUMEDAT_BINARY) + " >/dev/null 2>&1"), 64);
    EXPECT_EQ(shell(std::string(PLUMEDAT_BINARY) + " build onlyone >/dev/null 2>&1"), 64);
    EXPECT_EQ(shell(std::string(PLUMEDAT_BINARY) + " build --bogus a b >/dev/null 2>&1"), 64);
    EXPECT_EQ(shell(std::string(PLUMEDAT_BINARY) + " --help >/dev/null"), 0);
    // The exit code is grep's: 0 means that a whole line matched, so extra text on that line would
    // fail the test.
    EXPECT_EQ(shell(std::string(PLUMEDAT_BINARY) + " --version | grep -qx 'plumedat 2.20'"), 0);
}

}  // namespace
}  // namespace plume
