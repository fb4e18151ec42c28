// PLUME.DAT: 71-byte records without header or trailer. Record i starts at
// byte 71 * i: a length byte (0 to 70), then 70 character positions of
// which the first `length` hold the thought.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "generator/random_generator.h"
#include "platform/file_system.h"
#include "support/short_string.h"

namespace plume {

using ThoughtRecord = ShortString<70>;
static_assert(sizeof(ThoughtRecord) == 71, "a record is its stored form");

inline constexpr std::size_t kThoughtRecordSize = sizeof(ThoughtRecord);
inline constexpr std::size_t kMaxThoughtLength = ThoughtRecord::capacity;
// Record indexes are 16-bit signed numbers: 0 to 32,767.
inline constexpr std::size_t kMaxThoughts = 32768;
inline constexpr std::string_view kThoughtDatabaseName = "PLUME.DAT";

struct ThoughtDatabase {
    std::unique_ptr<InputFile> file;
};

// CameUpShort: the file held fewer bytes than its size said when the
// record was read (it shrank under the run).
enum class PickResult { Picked, NoCompleteRecord, ReadFailed, CameUpShort };

bool open_thought_database(FileSystem& files, ThoughtDatabase& database, int& error);
// The number of complete records; bytes after the last one are never read.
bool count_thoughts(ThoughtDatabase& database, std::uint64_t& count, int& error);
// Draws an index below `count` (at most kMaxThoughts: the records after the
// first 32,768 are never read), reads that record alone, and cuts a length
// byte above 70 to 70 so that filler is never shown.
PickResult pick_thought(ThoughtDatabase& database, std::uint64_t count, RandomGenerator& random, ThoughtRecord& thought,
                        int& error);
// The longest of the records a pick can read (the first of them), as a
// pick reads it: the one whose displays are the largest a run can write.
bool longest_thought(ThoughtDatabase& database, std::uint64_t count, ThoughtRecord& longest, int& error);

}  // namespace plume
