// PLUME.DAT: 71-byte records without header or trailer. Record i starts at
// byte 71 * i: a length byte (0 to 70), then 70 character positions of
// which the first `length` hold the thought.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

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
// Records are read, and written by plumedat, this many at a time.
inline constexpr std::size_t kRecordsPerBlock = 1024;

struct ThoughtDatabase {
    std::unique_ptr<InputFile> file;
};

// CameUpShort: the file held fewer bytes than its size said when the
// record was read (it shrank under the run). PickedNoThought: a record
// that plumedat would not write (record_defect), read as the generator
// always has.
enum class PickResult { Picked, PickedNoThought, NoCompleteRecord, ReadFailed, CameUpShort };

bool open_thought_database(FileSystem& files, ThoughtDatabase& database, int& error);
// The number of complete records; bytes after the last one are never read.
bool count_thoughts(ThoughtDatabase& database, std::uint64_t& count, int& error);
// Draws an index below `count` (at most kMaxThoughts: the records after the
// first 32,768 are never read), reads that record alone, and cuts a length
// byte above 70 to 70 so that filler is never shown.
PickResult pick_thought(ThoughtDatabase& database, std::uint64_t count, RandomGenerator& random, ThoughtRecord& thought,
                        int& error);
// What makes a stored record (its 71 bytes) no thought that plumedat
// writes: a length byte over 70, an empty thought, a control byte in it
// (which would reach both displays and break them). Empty where it is sound.
std::string record_defect(std::string_view record);

// Whether a record's length byte is one a thought has: 1 to 70 (a control
// byte in the thought is shown as the PC shows it).
bool is_readable_record(std::uint8_t stored_length);

// What a run and --check say of another program's file given the name.
inline constexpr std::string_view kForeignDatabase =
    "not a database of plumedat's: most of its records hold no thought (make one with plumedat build)";

// Hands the first `records` complete records of `file` to `take`, each with
// its number from 1, read a block of them at a time, so that memory stays
// flat whatever the file's size.
bool for_each_record(InputFile& file, std::uint64_t records,
                     const std::function<void(std::uint64_t, std::string_view)>& take, int& error);

// The records a pick can read (the first 32,768), each as a pick reads it.
struct DatabaseSurvey {
    ThoughtRecord longest;  // the first longest: the one whose displays are the largest a run writes
    std::uint64_t records = 0;
    std::uint64_t trailing_bytes = 0;  // after the last complete record
    std::uint64_t defects = 0;         // records that are no thought plumedat writes
    std::uint64_t unreadable = 0;      // of those, records of no length or a length over 70
    std::string first_defect;          // "record N: ..."
};
bool survey_thoughts(ThoughtDatabase& database, DatabaseSurvey& survey, int& error);

// Another program's file given the name (an index of strfile's, say): most
// of what a pick can read has no length a thought has.
bool is_foreign_database(const DatabaseSurvey& survey);

}  // namespace plume
