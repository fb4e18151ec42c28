// PLUME.CFG, the one file the two programs share: four values, one per
// line (the ANSI display file, the ASCII display file, the BBS type code
// and the colour scheme code). Both programs read it, each by its own
// rules; the setup program writes it.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/file_system.h"
#include "support/short_string.h"

namespace plume {

// The four values of PLUME.CFG. Named for the generator, which reads them
// trimmed; the setup program holds the same record exactly as read.
struct GeneratorConfig {
    Text ansi_file_name;
    Text ascii_file_name;
    Text bbs_code;
    Text color_code;
};

// What tells the two programs' readings apart.
struct ConfigReading {
    std::string_view file_name;  // names resolve without regard to letter case
    int lines_read;              // the lines after the fourth mean nothing
    bool trim_blanks;            // blanks (byte 32) cut at both ends of each value
};

inline constexpr ConfigReading kGeneratorReading{.file_name = "PLUME.cfg", .lines_read = 5, .trim_blanks = true};
inline constexpr ConfigReading kSetupReading{.file_name = "PLUME.CFG", .lines_read = 7, .trim_blanks = false};
// A value as a reading takes it from its line (plume cuts the blanks at
// both ends, the setup program keeps them).
Text value_as_read(const Text& value, const ConfigReading& reading);

// The name the setup program writes.
inline constexpr std::string_view kConfigFileName = kSetupReading.file_name;

// A real PLUME.CFG is under 2 KiB (seven lines of at most 255
// characters); a larger file is no configuration, and is not read.
inline constexpr std::uint64_t kMaxConfigBytes = std::uint64_t{64} * 1024;

// Reads an opened PLUME.CFG into four values that start empty; a value
// past the end of the file stays empty. False with `error` set when a read
// failed (kErrorTooLarge for a file over kMaxConfigBytes, which is not
// read at all); the values read before it stand.
bool read_config(InputFile& file, const ConfigReading& reading, GeneratorConfig& config, int& error);

// The four values as CR LF lines, exactly as held (no trimming, letter
// case kept); the caller completes the file.
bool write_config(OutputFile& file, const GeneratorConfig& config, int& error);

}  // namespace plume
