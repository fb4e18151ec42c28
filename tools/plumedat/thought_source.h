// A text file of thoughts, checked whole before a database is made of it.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "generator/thought_database.h"

namespace plume {

enum class SourceFormat {
    Utf8,     // one thought per line, UTF-8
    Cp437,    // one thought per line, code page 437 bytes as they are
    Fortune,  // fortune(6) entries between lines holding only "%"
};

struct SourceProblem {
    int line;
    int column;  // 0 when the problem is the whole line
    std::string message;
};

struct ParsedSource {
    std::vector<std::string> thoughts;  // code page 437
    std::vector<SourceProblem> problems;
    int skipped = 0;   // fortune entries that do not fit a record
    int left_out = 0;  // sound thoughts after the limit
};

// A leading UTF-8 byte-order mark is skipped; in code page 437 text (and a
// fortune file) byte 26 ends the file, as in every DOS text file. With a
// limit, the thoughts after the first `limit` are left out and counted;
// without one, more than a database holds is a problem.
ParsedSource parse_thought_source(std::string_view bytes, SourceFormat format,
                                  std::optional<std::size_t> limit = std::nullopt);

}  // namespace plume
