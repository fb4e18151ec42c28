// PLUME.CFG as the setup program opens and saves it: the four values held
// exactly as read (no trimming, letter case kept).
#pragma once

#include "config/config_file.h"
#include "platform/file_system.h"

namespace plume {

// Reads at most seven lines and keeps the first four; false (and four
// empty values) when the file cannot be opened. A read that fails part way
// keeps what was read before it.
bool read_setup_config(FileSystem& files, GeneratorConfig& config);
// What came of a save.
enum class SaveResult {
    Saved,
    NotWritten,    // the old file is as it was
    NotConfirmed,  // the new file is in place, but the disk did not confirm its folder
};

// Four CR LF lines, replacing the old file whole.
SaveResult write_setup_config(FileSystem& files, const GeneratorConfig& config);

}  // namespace plume
