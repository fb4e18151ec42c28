// A display file's name copied from the DOS or OS/2 board that a system
// came from (C:\BBS\TEXT\PLUME.ANS): on Linux it would be one file of that
// literal name beside PLUME.CFG, which no BBS looks for. Both programs
// tell it the same way.
#pragma once

#include <string_view>

namespace plume {

// Why such a name is not written, and what to write instead.
inline constexpr std::string_view kDosPathReason =
    "a DOS path: give its Linux path (/ between folders, no drive letter)";

// A backslash anywhere, or a drive letter first ("C:").
bool is_dos_path(std::string_view name);

}  // namespace plume
