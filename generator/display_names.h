// A display file's name as PLUME.CFG holds it: the part that is opened,
// the names that are never written, and the form a message shows.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/file_system.h"
#include "support/short_string.h"

namespace plume {

// A display file is opened with at most this many characters of its name.
inline constexpr std::size_t kMaxOpenedName = 79;

std::string_view opened_name(const Text& name);

// Why a display file of that name must not be written, or nothing: a name
// with a control byte is no file a sysop meant, and the run's own inputs
// are never written over.
std::optional<std::string> display_refusal(FileSystem& files, std::string_view name);

// A resolved name as a message shows it: absolute (a relative one under
// the current directory) and printable.
std::string shown_path(std::string_view directory, std::string path);

}  // namespace plume
