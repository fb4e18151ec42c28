// A text file of thoughts, checked whole before a database is made of it,
// read a block at a time: what is kept is what a database holds and the
// first problems, whatever the source's size.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "generator/thought_database.h"

namespace plume {

enum class SourceFormat {
    Utf8,          // one thought per line, UTF-8
    Cp437,         // one thought per line, code page 437 bytes as they are
    Fortune,       // fortune(6) entries between lines holding only "%", UTF-8
    FortuneCp437,  // the same in code page 437, as a DOS board's fortune file
};

bool is_fortune(SourceFormat format);
bool is_utf8(SourceFormat format);

// Why a fortune entry was skipped, each counted apart.
enum class SkipReason : std::uint8_t { TooLong, ControlByte, NotUtf8, NotInCp437 };
inline constexpr std::size_t kSkipReasons = 4;

// "3 too long, 1 with a control byte": the reasons that skipped any entry.
std::string skip_reasons_text(const std::array<int, kSkipReasons>& skipped);

struct SourceProblem {
    int line;
    int column;  // 0 when the problem is the whole line
    std::string message;
};

// The problems told one by one; the rest are counted.
inline constexpr std::size_t kMaxProblemsTold = 1000;

struct ParsedSource {
    std::vector<std::string> thoughts;  // code page 437
    std::vector<SourceProblem> problems;
    int more_problems = 0;                        // found after the first kMaxProblemsTold
    int skipped = 0;                              // fortune entries that do not fit a record
    std::array<int, kSkipReasons> skipped_for{};  // of those, by SkipReason
    int left_out = 0;                             // sound thoughts after the limit
};

// A leading UTF-8 byte-order mark is skipped; in code page 437 text (and a
// fortune file) byte 26 ends the file, as in every DOS text file. With a
// limit, the thoughts after the first `limit` are left out and counted;
// without one, more than a database holds is a problem.
ParsedSource parse_thought_source(std::string_view bytes, SourceFormat format,
                                  std::optional<std::size_t> limit = std::nullopt);

// The same, fed in pieces split anywhere: `feed` them in order, then
// `finish` once.
class ThoughtSourceParser {
public:
    ThoughtSourceParser(SourceFormat format, std::optional<std::size_t> limit);
    void feed(std::string_view bytes);
    ParsedSource finish();

private:
    void take_line(std::string_view text);
    void add_to_entry(std::string_view text);
    void end_entry();
    void skip_entry(SkipReason reason);
    void keep_thought(std::string thought);
    void add_problems(std::vector<SourceProblem>& problems);

    SourceFormat format_;
    std::optional<std::size_t> limit_;
    std::string line_;            // the line so far, as far as it is kept
    std::size_t line_bytes_ = 0;  // its length, kept or not
    bool ended_ = false;          // byte 26 came: the rest is no text
    int line_number_ = 0;
    std::size_t sound_ = 0;  // sound thoughts found, kept or not
    std::string entry_;      // a fortune entry so far, joined
    int entry_line_ = 1;
    bool entry_too_long_ = false;
    ParsedSource parsed_;
};

}  // namespace plume
