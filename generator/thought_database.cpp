/*
 * Draws one thought from a file of fixed-size records, reading only the record drawn. The file has
 * to be opened first, since counting and picking both go through its handle; the count then bounds
 * the draw.
 */
#include "generator/thought_database.h"

#include <algorithm>
#include <cstring>

namespace plume {

bool open_thought_database(FileSystem& files, ThoughtDatabase& database, int& error) {
    database.file = files.open_input(kThoughtDatabaseName, error);
    return database.file != nullptr;
}

bool count_thoughts(ThoughtDatabase& database, std::uint64_t& count, int& error) {
    std::uint64_t bytes = 0;
    if (!database.file->size(bytes, error)) {
        return false;
    }
    // Whole division drops an unfinished tail: 150 bytes give 2 records, and the last 8 bytes are
    // not counted.
    count = bytes / kThoughtRecordSize;
    return true;
}

PickResult pick_thought(ThoughtDatabase& database, std::uint64_t count, RandomGenerator& random, ThoughtRecord& thought,
                        int& error) {
    // random_below answers 0 for 0, so an empty database would otherwise go on to read record 0.
    if (count == 0) {
        return PickResult::NoCompleteRecord;
    }
    // The first kMaxThoughts alone, as plumedat lists and checks them: the
    // rest of a longer file is beyond what a database holds.
    const std::uint64_t index = random_below(random, std::min<std::uint64_t>(count, kMaxThoughts));
    unsigned char record[kThoughtRecordSize];
    std::size_t got = 0;
    if (!database.file->read_at(index * kThoughtRecordSize, record, sizeof record, got, error)) {
        return PickResult::ReadFailed;
    }
    // Stops before the unfilled end of the buffer could be copied into the thought.
    if (got < sizeof record) {
        return PickResult::CameUpShort;
    }
    thought.length = static_cast<std::uint8_t>(std::min<std::size_t>(record[0], ThoughtRecord::capacity));
    std::memcpy(thought.characters, record + 1, ThoughtRecord::capacity);
    return PickResult::Picked;
}

}  // namespace plume
