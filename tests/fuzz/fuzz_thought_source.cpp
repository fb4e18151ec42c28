// A source of thoughts as plumedat build reads it, a block at a time: any
// bytes, split anywhere, give what the whole source gives, and what is kept
// keeps to a database's limits.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string_view>

#include "tools/plumedat/thought_source.h"

namespace {

bool same(const plume::ParsedSource& a, const plume::ParsedSource& b) {
    if (a.thoughts != b.thoughts || a.problems.size() != b.problems.size() || a.more_problems != b.more_problems ||
        a.skipped != b.skipped || a.left_out != b.left_out) {
        return false;
    }
    for (std::size_t i = 0; i < a.problems.size(); ++i) {
        if (a.problems[i].line != b.problems[i].line || a.problems[i].column != b.problems[i].column ||
            a.problems[i].message != b.problems[i].message) {
            return false;
        }
    }
    return true;
}

}  // namespace

// The first byte picks the format and a limit, the second the size of the
// pieces; the rest is the source.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) {
        return 0;
    }
    const auto format = static_cast<plume::SourceFormat>(data[0] % 4);
    const std::optional<std::size_t> limit =
        (data[0] & 0x80) != 0 ? std::optional<std::size_t>(1 + ((data[0] >> 2) & 0x1F)) : std::nullopt;
    const std::size_t piece = 1 + data[1];
    const std::string_view source(reinterpret_cast<const char*>(data) + 2, size - 2);
    const plume::ParsedSource whole = plume::parse_thought_source(source, format, limit);
    plume::ThoughtSourceParser parser(format, limit);
    for (std::size_t at = 0; at < source.size(); at += piece) {
        parser.feed(source.substr(at, piece));
    }
    const plume::ParsedSource pieces = parser.finish();
    if (!same(whole, pieces) || whole.thoughts.size() > limit.value_or(plume::kMaxThoughts) ||
        whole.problems.size() > plume::kMaxProblemsTold || (whole.problems.empty() && whole.thoughts.empty())) {
        std::abort();
    }
    for (const std::string& thought : whole.thoughts) {
        if (whole.problems.empty() && thought.size() > plume::kMaxThoughtLength) {
            std::abort();
        }
    }
    return 0;
}
