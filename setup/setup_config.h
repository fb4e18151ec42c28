// PLUME.CFG as the setup program reads and writes it: four values held
// exactly as read (no trimming, letter case kept).
#pragma once

#include <string_view>

#include "platform/file_system.h"
#include "support/short_string.h"

namespace plume {

struct SetupConfig {
    Text ansi_file_name;
    Text ascii_file_name;
    Text bbs_code;
    Text color_code;
};

inline constexpr std::string_view kSetupConfigName = "PLUME.CFG";

// Reads at most seven lines and keeps the first four; false (and four
// empty values) when the file cannot be opened.
bool read_setup_config(FileSystem& files, SetupConfig& config);
// Four CR LF lines, replacing the old file whole; false when that failed,
// and then the old file is as it was.
bool write_setup_config(FileSystem& files, const SetupConfig& config);

}  // namespace plume
