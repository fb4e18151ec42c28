/*
 * Maps PLUME.CFG to four text values and back by position alone: the first line fills the first
 * field in the list, and so on. read_config and write_config each list the fields in the same
 * order; that order is the file format, so both lists must change together.
 */
#include "config/config_file.h"

#include <string>

#include "platform/text_file.h"
#include "support/text_helpers.h"

namespace plume {
namespace {

constexpr int kValueCount = 4;

}  // namespace

Text value_as_read(const Text& value, const ConfigReading& reading) {
    return reading.trim_blanks ? trim_leading_blanks(trim_trailing_blanks(value)) : value;
}

bool read_config(InputFile& file, const ConfigReading& reading, GeneratorConfig& config, int& error) {
    config = GeneratorConfig{};
    std::uint64_t size = 0;
    if (!file.size(size, error)) {
        return false;
    }
    if (size > kMaxConfigBytes) {
        error = kErrorTooLarge;
        return false;
    }
    Text* values[kValueCount] = {&config.ansi_file_name, &config.ascii_file_name, &config.bbs_code, &config.color_code};
    TextLineReader reader = make_text_line_reader(file);
    std::string line;
    for (int i = 0; i < reading.lines_read && !reader.at_end; ++i) {
        if (!read_text_line(reader, line, error)) {
            return false;
        }
        if (reader.offset > kMaxConfigBytes) {
            error = kErrorTooLarge;  // it grew while it was read
            return false;
        }
        // With lines_read at 5, the fifth line (i = 4) is read but dropped; a read error there
        // still fails the whole reading.
        if (i < kValueCount) {
            *values[i] = value_as_read(Text(line), reading);
        }
    }
    return true;
}

bool write_config(OutputFile& file, const GeneratorConfig& config, int& error) {
    // Stops at the first failed write, with the earlier lines already handed over.
    for (const Text* value : {&config.ansi_file_name, &config.ascii_file_name, &config.bbs_code, &config.color_code}) {
        if (!write_text_line(file, value->view(), error)) {
            return false;
        }
    }
    return true;
}

}  // namespace plume
