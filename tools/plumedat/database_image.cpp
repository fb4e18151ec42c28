#include "tools/plumedat/database_image.h"

#include <algorithm>
#include <cstdio>
#include <optional>

#include "generator/thought_database.h"

namespace plume {
namespace {

// The 1-based column of the first byte below 32 or of byte 127.
std::optional<std::size_t> first_control_byte(std::string_view text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto byte = static_cast<std::uint8_t>(text[i]);
        if (byte < 32 || byte == 127) {
            return i + 1;
        }
    }
    return std::nullopt;
}

}  // namespace

std::string make_database_image(const std::vector<std::string>& thoughts) {
    std::string bytes;
    bytes.reserve(thoughts.size() * kThoughtRecordSize);
    for (const std::string& thought : thoughts) {
        const ThoughtRecord record(thought);
        bytes.append(reinterpret_cast<const char*>(&record), kThoughtRecordSize);
    }
    return bytes;
}

DatabaseReport check_database_image(std::string_view bytes) {
    DatabaseReport report;
    report.records = bytes.size() / kThoughtRecordSize;
    report.trailing_bytes = bytes.size() % kThoughtRecordSize;
    if (report.records == 0) {
        report.defects.push_back("no complete record: the generator cannot pick a thought");
    }
    if (report.records > kMaxThoughts) {
        report.defects.push_back(std::to_string(report.records) + " records, more than " +
                                 std::to_string(kMaxThoughts));
    }
    if (report.trailing_bytes != 0) {
        report.defects.push_back(std::to_string(report.trailing_bytes) +
                                 " trailing bytes after the last complete record");
    }
    for (std::uint64_t i = 0; i < report.records; ++i) {
        const auto length = static_cast<std::uint8_t>(bytes[i * kThoughtRecordSize]);
        if (length > ThoughtRecord::capacity) {
            report.defects.push_back("record " + std::to_string(i + 1) + ": length byte " + std::to_string(length) +
                                     " is over 70");
        } else if (length == 0) {
            report.defects.push_back("record " + std::to_string(i + 1) + ": empty thought");
        } else if (const std::optional<std::size_t> column =
                       first_control_byte(bytes.substr(i * kThoughtRecordSize + 1, length))) {
            // It would reach both display files and break their layout.
            char byte[8];
            std::snprintf(byte, sizeof byte, "0x%02X",
                          static_cast<unsigned>(static_cast<std::uint8_t>(bytes[i * kThoughtRecordSize + *column])));
            report.defects.push_back("record " + std::to_string(i + 1) + ": control byte " + byte + " at column " +
                                     std::to_string(*column));
        }
    }
    return report;
}

std::vector<std::string> read_database_image(std::string_view bytes) {
    std::vector<std::string> thoughts;
    for (std::size_t offset = 0; offset + kThoughtRecordSize <= bytes.size(); offset += kThoughtRecordSize) {
        const std::size_t length =
            std::min<std::size_t>(static_cast<std::uint8_t>(bytes[offset]), ThoughtRecord::capacity);
        thoughts.emplace_back(bytes.substr(offset + 1, length));
    }
    return thoughts;
}

}  // namespace plume
