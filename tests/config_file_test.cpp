/*
 * Checks how the four values of PLUME.CFG (two display names, a package code and a colour code)
 * are read, written and turned into enum values. The reading tests put bytes into an in-memory
 * file or a stub, hand it to read_config with one of two ConfigReading settings and compare the
 * resulting texts. The generator's setting trims blanks, the setup program's keeps values as
 * written, and both obey one size limit. The two mapping functions are tested apart from reading,
 * on bare codes.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>

#include "config/bbs_types.h"
#include "config/color_schemes.h"
#include "config/config_file.h"
#include "platform/memory/memory_file_system.h"

namespace plume {
namespace {

// The file is opened by the reading's own file_name, so that spelling must lead to PLUME.CFG. The
// checks are EXPECT and not ASSERT because a fatal assertion needs a function that returns void.
GeneratorConfig read_with(const ConfigReading& reading, const std::string& bytes) {
    MemoryFileSystem files;
    files.add_file("PLUME.CFG", bytes);
    int error = 0;
    auto file = files.open_input(reading.file_name, error);
    EXPECT_TRUE(file);
    GeneratorConfig config;
    EXPECT_TRUE(read_config(*file, reading, config, error));
    return config;
}

GeneratorConfig read_config(const std::string& bytes) {
    return read_with(kGeneratorReading, bytes);
}

TEST(ReadGeneratorConfig, SmallFiles) {
    struct Case {
        const char* name;
        std::string bytes;
        std::string ansi, ascii, bbs, color;
    };
    // The values go by line position: a file with fewer lines leaves the later values empty, and
    // lines five and six are ignored. Only blanks are trimmed, so a leading tab stays in the name.
    // Byte 26 ends the text, which is why PCB and 1 after it are not seen.
    const Case cases[] = {
        {"CR LF", "a.ans\r\na.asc\r\nPCB\r\n2\r\n", "a.ans", "a.asc", "PCB", "2"},
        {"blanks trimmed, tabs kept", "  a.ans  \r\n\ta.asc \r\n sf \r\n 3 \r\n", "a.ans", "\ta.asc", "sf", "3"},
        {"line of blanks is empty", "    \r\nb\r\n", "", "b", "", ""},
        {"two lines", "a.ans\r\na.asc\r\n", "a.ans", "a.asc", "", ""},
        {"byte 26 after line two", "a\r\nb\r\n\x1aPCB\r\n1\r\n", "a", "b", "", ""},
        {"empty file", "", "", "", "", ""},
        {"six lines", "a\r\nb\r\nc\r\nd\r\ne\r\nf\r\n", "a", "b", "c", "d"},
    };
    for (const Case& c : cases) {
        const GeneratorConfig config = read_config(c.bytes);
        EXPECT_EQ(config.ansi_file_name.to_string(), c.ansi) << c.name;
        EXPECT_EQ(config.ascii_file_name.to_string(), c.ascii) << c.name;
        EXPECT_EQ(config.bbs_code.to_string(), c.bbs) << c.name;
        EXPECT_EQ(config.color_code.to_string(), c.color) << c.name;
    }
}

// A file over 64 KiB is no configuration: it is refused unread, however
// it goes on (here: one line without an end, as a junk file would be).
TEST(ReadConfig, AFileOverItsLimitIsRefusedUnread) {
    for (const ConfigReading* reading : {&kGeneratorReading, &kSetupReading}) {
        // The limit itself is still allowed: kMaxConfigBytes is read, one byte more is refused.
        for (const std::uint64_t size : {kMaxConfigBytes, kMaxConfigBytes + 1}) {
            MemoryFileSystem files;
            // The first line takes 7 bytes, 5 characters and CR LF, so size - 7 fillers make the
            // file exactly size bytes long.
            files.add_file("PLUME.CFG", "a.ans\r\n" + std::string(size - 7, 'x'));
            int error = 0;
            auto file = files.open_input(reading->file_name, error);
            ASSERT_TRUE(file);
            GeneratorConfig config;
            const bool read = read_config(*file, *reading, config, error);
            EXPECT_EQ(read, size <= kMaxConfigBytes) << size;
            EXPECT_EQ(read ? 0 : error, read ? 0 : kErrorTooLarge) << size;
            EXPECT_EQ(config.ansi_file_name.to_string(), read ? "a.ans" : "") << size;
        }
    }
}

// A file whose size, taken first, is not what is then read: one that
// grows past the limit in the lines that are read is refused, one that
// shrinks is read for what is there.
class ChangingFile final : public InputFile {
public:
    // size() answers with a number set apart from the bytes that read_at() serves, so a case can
    // claim 100 bytes and deliver more than 64 KiB. Neither method sets an error, so one that
    // comes back was set by read_config.
    ChangingFile(std::uint64_t size, std::string bytes) : size_(size), bytes_(std::move(bytes)) {}
    bool size(std::uint64_t& bytes, int&) override {
        bytes = size_;
        return true;
    }
    bool read_at(std::uint64_t offset, void* buffer, std::size_t count, std::size_t& got, int&) override {
        // An offset at or past the end gives got = 0 with success, which marks the end of the
        // file; near the end a read gives less than count.
        got = offset >= bytes_.size() ? 0 : std::min<std::size_t>(count, bytes_.size() - offset);
        std::copy_n(bytes_.data() + std::min<std::uint64_t>(offset, bytes_.size()), got, static_cast<char*>(buffer));
        return true;
    }

private:
    std::uint64_t size_;
    std::string bytes_;
};

TEST(ReadConfig, AFileThatGrowsOrShrinksWhileItIsRead) {
    const std::string values = "a.ans\r\nb.asc\r\nPCB\r\n1\r\n";
    struct Case {
        const char* name;
        std::uint64_t size;
        std::string bytes;
        bool read;
    };
    // The limit counts for what is really read: an overlong first line breaks it, a long tail
    // after the four values does not. In the third case the claimed 10 bytes end inside the second
    // line, yet PCB from the third must arrive, so the claimed size does not cut the reading
    // short.
    const Case cases[] = {
        {"grown past the limit, all on its first line", 100, "a.ans" + std::string(kMaxConfigBytes, 'x'), false},
        {"grown past the limit after the lines that are read", values.size(),
         values + "5\r\n6\r\n7\r\n" + std::string(kMaxConfigBytes, 'x'), true},
        {"grown, still within the limit", 10, values + "more\r\n", true},
        {"shrunk to its values", kMaxConfigBytes, values, true},
    };
    for (const ConfigReading* reading : {&kGeneratorReading, &kSetupReading}) {
        for (const Case& c : cases) {
            ChangingFile file(c.size, c.bytes);
            GeneratorConfig config;
            int error = 0;
            EXPECT_EQ(read_config(file, *reading, config, error), c.read) << c.name;
            EXPECT_EQ(error, c.read ? 0 : kErrorTooLarge) << c.name;
            EXPECT_EQ(config.bbs_code.to_string(), c.read ? "PCB" : "") << c.name;
        }
    }
}

// As nano or vi save it: every value on its line, for both programs.
TEST(ReadConfig, LinesEndedByLineFeedsAlone) {
    for (const ConfigReading* reading : {&kGeneratorReading, &kSetupReading}) {
        const GeneratorConfig config = read_with(*reading, "plume.ans\nplume.asc\nPCB\n2\n");
        EXPECT_EQ(config.ansi_file_name.to_string(), "plume.ans");
        EXPECT_EQ(config.ascii_file_name.to_string(), "plume.asc");
        EXPECT_EQ(config.bbs_code.to_string(), "PCB");
        EXPECT_EQ(config.color_code.to_string(), "2");
    }
}

// The setup program keeps every value as written: blanks, letter case.
TEST(ReadSetupConfig, ValuesAsWritten) {
    const GeneratorConfig config = read_with(kSetupReading, "  a.ans  \r\n\ta.asc \r\n sf \r\n 3 \r\nx\r\n");
    EXPECT_EQ(config.ansi_file_name.to_string(), "  a.ans  ");
    EXPECT_EQ(config.ascii_file_name.to_string(), "\ta.asc ");
    EXPECT_EQ(config.bbs_code.to_string(), " sf ");
    EXPECT_EQ(config.color_code.to_string(), " 3 ");
}

// Values never carry over from an earlier reading.
TEST(ReadConfig, StartsFromEmptyValues) {
    MemoryFileSystem files;
    files.add_file("PLUME.CFG", "a\r\nb\r\n");
    int error = 0;
    auto file = files.open_input("PLUME.CFG", error);
    // The file has two lines only, so no line replaces the old package and colour codes; they must
    // end up empty all the same.
    GeneratorConfig config{Text("old.ans"), Text("old.asc"), Text("PCB"), Text("2")};
    ASSERT_TRUE(read_config(*file, kSetupReading, config, error));
    EXPECT_EQ(config.ansi_file_name.to_string(), "a");
    EXPECT_TRUE(config.bbs_code.empty());
    EXPECT_TRUE(config.color_code.empty());
}

TEST(WriteConfig, FourCrLfLinesAsHeld) {
    MemoryFileSystem files;
    int error = 0;
    auto file = files.create_output("PLUME.CFG", error);
    // An empty value still gets its CR LF, because values are found by line position and a dropped
    // line would move later ones up. Nothing is trimmed or put in capitals.
    ASSERT_TRUE(write_config(*file, GeneratorConfig{Text(" a "), Text("b"), Text("pcb"), Text("")}, error));
    ASSERT_TRUE(file->commit(error));
    EXPECT_EQ(files.find("PLUME.CFG")->bytes, " a \r\nb\r\npcb\r\n\r\n");
}

TEST(CodeMapping, BbsTypes) {
    struct Case {
        const char* code;
        BbsType type;
    };
    // Letter case does not matter, but the whole code must match: PCBX, a trailing tab or a blank
    // inside give None.
    const Case cases[] = {
        {"SF", BbsType::Spitfire}, {"sf", BbsType::Spitfire}, {"rg", BbsType::Renegade}, {"VL", BbsType::Velta},
        {"pcb", BbsType::PCBoard}, {"Wc", BbsType::Wildcat},  {"TG", BbsType::Telegard}, {"RA", BbsType::RaBbs},
        {"S F", BbsType::None},    {"SF.", BbsType::None},    {"NONE", BbsType::None},   {"", BbsType::None},
        {"PCBX", BbsType::None},   {"SF\t", BbsType::None},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(bbs_type_from_code(Text(c.code)), c.type) << c.code;
    }
}

TEST(CodeMapping, ColorSchemes) {
    struct Case {
        const char* code;
        ColorScheme scheme;
    };
    // The code is compared as text and not as a number: 05 gives None although its value is 5.
    const Case cases[] = {
        {"1", ColorScheme::White},  {"2", ColorScheme::Blue},   {"3", ColorScheme::Red},
        {"4", ColorScheme::Purple}, {"5", ColorScheme::Random}, {"05", ColorScheme::None},
        {"3.", ColorScheme::None},  {"", ColorScheme::None},    {"6", ColorScheme::None},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(color_scheme_from_code(Text(c.code)), c.scheme) << c.code;
    }
}

}  // namespace
}  // namespace plume
