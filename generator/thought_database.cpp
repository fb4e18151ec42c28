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
    count = bytes / kThoughtRecordSize;
    return true;
}

PickResult pick_thought(ThoughtDatabase& database, std::uint64_t count, RandomGenerator& random, ThoughtRecord& thought,
                        int& error) {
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
    if (got < sizeof record) {
        return PickResult::CameUpShort;
    }
    thought.length = static_cast<std::uint8_t>(std::min<std::size_t>(record[0], ThoughtRecord::capacity));
    std::memcpy(thought.characters, record + 1, ThoughtRecord::capacity);
    return PickResult::Picked;
}

bool longest_thought(ThoughtDatabase& database, std::uint64_t count, ThoughtRecord& longest, int& error) {
    constexpr std::size_t kRecordsPerRead = 1024;
    const std::uint64_t records = std::min<std::uint64_t>(count, kMaxThoughts);
    std::string block(kRecordsPerRead * kThoughtRecordSize, '\0');
    longest = ThoughtRecord{};
    bool found = false;
    for (std::uint64_t first = 0; first < records; first += kRecordsPerRead) {
        const std::uint64_t wanted = std::min<std::uint64_t>(kRecordsPerRead, records - first);
        std::size_t got = 0;
        if (!database.file->read_at(first * kThoughtRecordSize, block.data(), wanted * kThoughtRecordSize, got,
                                    error)) {
            return false;
        }
        for (std::size_t at = 0; at + kThoughtRecordSize <= got; at += kThoughtRecordSize) {
            const auto length = static_cast<std::uint8_t>(
                std::min<std::size_t>(static_cast<std::uint8_t>(block[at]), kMaxThoughtLength));
            if (!found || length > longest.length) {
                longest.length = length;
                std::memcpy(longest.characters, block.data() + at + 1, ThoughtRecord::capacity);
                found = true;
            }
        }
    }
    return true;
}

}  // namespace plume
