/*
 * Turns thoughts into fixed-size records and reads such records back. save_database creates the
 * output, lets write_database fill it block by block, commits it and then confirms it, with an
 * exit status for each way to fail. check_database and read_thoughts work out the record count
 * from the file's size, cap it at kMaxThoughts and let for_each_record hand the records to a
 * callback.
 */
#include "tools/plumedat/database_image.h"

#include <sysexits.h>

#include <algorithm>

#include "generator/color_layouts.h"
#include "generator/thought_database.h"
#include "support/text_helpers.h"

namespace plume {
namespace {

std::string_view thought_of(std::string_view record) {
    // The cast comes first because char may be signed: a length byte of 200 must count as 200,
    // then be cut to the capacity, not turn negative.
    const std::size_t length = std::min<std::size_t>(static_cast<std::uint8_t>(record[0]), ThoughtRecord::capacity);
    return record.substr(1, length);
}

}  // namespace

std::string full_length_note(std::uint64_t count) {
    if (count == 0) {
        return {};
    }
    return std::to_string(count) + (count == 1 ? " thought is " : " thoughts are ") +
           std::to_string(kMaxThoughtLength) + " characters long: the ANSI display shows the first " +
           std::to_string(kThoughtFieldWidth) + " of " + (count == 1 ? "it" : "each");
}

bool write_database(OutputFile& file, const std::vector<std::string>& thoughts, int& error) {
    std::string block;
    block.reserve(kRecordsPerBlock * kThoughtRecordSize);
    // The last block may be shorter, and an empty list makes no write at all and still succeeds.
    for (std::size_t first = 0; first < thoughts.size(); first += kRecordsPerBlock) {
        block.clear();
        const std::size_t end = std::min(thoughts.size(), first + kRecordsPerBlock);
        for (std::size_t i = first; i < end; ++i) {
            const ThoughtRecord record(thoughts[i]);
            // The object's memory is the file format, so ThoughtRecord must stay exactly
            // kThoughtRecordSize bytes with its length byte first.
            block.append(reinterpret_cast<const char*>(&record), kThoughtRecordSize);
        }
        if (!file.write(block, error)) {
            return false;
        }
    }
    return true;
}

int save_database(const ToolText& tool, OutputStream& err, FileSystem& files, const std::string& target,
                  const std::vector<std::string>& thoughts) {
    int error = 0;
    std::unique_ptr<OutputFile> file = files.create_output(target, error);
    if (!file) {
        return complain(tool, err, EX_CANTCREAT, printable(target) + ": " + error_text(error));
    }
    // The commit is reached only when each block was written; otherwise the output is dropped
    // uncommitted.
    if (!write_database(*file, thoughts, error) || !file->commit(error)) {
        return complain(tool, err, EX_IOERR, printable(target) + ": cannot write: " + error_text(error));
    }
    return confirm_written(tool, err, files);
}

bool check_database(InputFile& file, DatabaseReport& report,
                    const std::function<void(const std::string&)>& report_defect, int& error) {
    report = DatabaseReport{};
    std::uint64_t size = 0;
    if (!file.size(size, error)) {
        return false;
    }
    // With records of 71 bytes, a file of 150 bytes has 2 records and 8 trailing bytes.
    report.records = size / kThoughtRecordSize;
    report.trailing_bytes = size % kThoughtRecordSize;
    // Counting and reporting share one place, so the number of defects equals the number of lines
    // handed out.
    const auto defect = [&](const std::string& line) {
        ++report.defects;
        report_defect(line);
    };
    if (report.records == 0) {
        defect("no complete record: the generator cannot pick a thought");
    }
    if (report.records > kMaxThoughts) {
        defect(std::to_string(report.records) + " records, more than " + std::to_string(kMaxThoughts) + "; the " +
               std::to_string(report.records - kMaxThoughts) + " after those are not checked");
    }
    if (report.trailing_bytes != 0) {
        defect(std::to_string(report.trailing_bytes) + " trailing bytes after the last complete record");
    }
    return for_each_record(
        file, std::min<std::uint64_t>(report.records, kMaxThoughts),
        [&](std::uint64_t number, std::string_view record) {
            // A defective record is kept out of the full-length count: a length byte of 200 would
            // be cut to 70 by thought_of and look like a full thought.
            if (const std::string problem = record_defect(record); !problem.empty()) {
                defect("record " + std::to_string(number) + ": " + problem);
            } else if (thought_of(record).size() == kMaxThoughtLength) {
                ++report.full_length;
            }
        },
        error);
}

bool read_thoughts(InputFile& file, const std::function<void(std::string_view)>& take, std::uint64_t& beyond,
                   int& error) {
    std::uint64_t size = 0;
    if (!file.size(size, error)) {
        return false;
    }
    const std::uint64_t records = size / kThoughtRecordSize;
    // Set before the reading starts, so the caller can rely on it even when a read fails. For
    // 32,770 records it is 2, and 32,768 are read.
    beyond = records > kMaxThoughts ? records - kMaxThoughts : 0;
    return for_each_record(
        file, records - beyond, [&](std::uint64_t, std::string_view record) { take(thought_of(record)); }, error);
}

}  // namespace plume
