/*
 * Finds, reads and judges the fixed-size records of the thought database. A caller opens the
 * database first, since the counting, picking and surveying code uses its file handle without a
 * null check. A pick takes the record count from the caller and reads a single record, while a
 * survey walks the records block by block. Both put the stored bytes through the same defect test,
 * so a run and a check agree on what is sound.
 */
#include "generator/thought_database.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "platform/cp437.h"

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
    // Integer division drops a partial record at the end: 150 bytes count as 2 records, with 8
    // bytes left over.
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
    // The stored bytes are judged, not the thought filled in above: there a length byte of 200 has
    // already become 70 and would pass as sound.
    const std::string_view stored(reinterpret_cast<const char*>(record), sizeof record);
    return record_defect(stored).empty() ? PickResult::Picked : PickResult::PickedNoThought;
}

std::string record_defect(std::string_view record) {
    // Plain char may be signed, so without the cast a length byte of 200 could read as -56 and
    // slip past the test for too long.
    const auto length = static_cast<std::uint8_t>(record[0]);
    if (length > ThoughtRecord::capacity) {
        return "length byte " + std::to_string(length) + " is over 70";
    }
    if (length == 0) {
        return "empty thought";
    }
    for (std::size_t column = 1; column <= length; ++column) {
        if (is_control_byte(static_cast<std::uint8_t>(record[column]))) {
            char byte[8];
            std::snprintf(byte, sizeof byte, "0x%02X",
                          static_cast<unsigned>(static_cast<std::uint8_t>(record[column])));
            return std::string("control byte ") + byte + " at column " + std::to_string(column);
        }
    }
    return {};
}

bool is_readable_record(std::uint8_t stored_length) {
    return stored_length >= 1 && stored_length <= ThoughtRecord::capacity;
}

bool for_each_record(InputFile& file, std::uint64_t records,
                     const std::function<void(std::uint64_t, std::string_view)>& take, int& error) {
    std::string block(kRecordsPerBlock * kThoughtRecordSize, '\0');
    for (std::uint64_t first = 0; first < records; first += kRecordsPerBlock) {
        const std::uint64_t count = std::min<std::uint64_t>(kRecordsPerBlock, records - first);
        std::size_t got = 0;
        if (!file.read_at(first * kThoughtRecordSize, block.data(), count * kThoughtRecordSize, got, error)) {
            return false;
        }
        // A read that succeeds but comes back short ends the block early without an error: 100
        // bytes hold one whole record, so only that one is handed on. The callback can therefore
        // run fewer times than asked.
        for (std::uint64_t i = 0; i < count && (i + 1) * kThoughtRecordSize <= got; ++i) {
            // The view points into the block, which the next read overwrites, so a callback must
            // copy what it keeps.
            take(first + i + 1, std::string_view(block).substr(i * kThoughtRecordSize, kThoughtRecordSize));
        }
    }
    return true;
}

bool survey_thoughts(ThoughtDatabase& database, DatabaseSurvey& survey, int& error) {
    survey = DatabaseSurvey{};
    std::uint64_t bytes = 0;
    if (!database.file->size(bytes, error)) {
        return false;
    }
    survey.trailing_bytes = bytes % kThoughtRecordSize;
    bool found = false;
    return for_each_record(
        *database.file, std::min<std::uint64_t>(bytes / kThoughtRecordSize, kMaxThoughts),
        [&](std::uint64_t number, std::string_view record) {
            ++survey.records;
            survey.unreadable += is_readable_record(static_cast<std::uint8_t>(record[0])) ? 0 : 1;
            if (const std::string defect = record_defect(record); !defect.empty()) {
                if (survey.defects++ == 0) {
                    survey.first_defect = "record " + std::to_string(number) + ": " + defect;
                }
            }
            const auto length = static_cast<std::uint8_t>(
                std::min<std::size_t>(static_cast<std::uint8_t>(record[0]), kMaxThoughtLength));
            // The first record gets in even with length 0, and later ones must be strictly longer:
            // of lengths 40, 70, 70 the second record stays.
            if (!found || length > survey.longest.length) {
                survey.longest.length = length;
                std::memcpy(survey.longest.characters, record.data() + 1, ThoughtRecord::capacity);
                found = true;
            }
        },
        error);
}

bool is_foreign_database(const DatabaseSurvey& survey) {
    // Doubling avoids a rounded half: 2 unreadable of 3 is foreign, 1 of 2 is not, and neither is
    // an empty database.
    return survey.unreadable * 2 > survey.records;
}

}  // namespace plume
