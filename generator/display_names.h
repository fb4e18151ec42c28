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
// with a control byte or a DOS path is no file a sysop meant, and the
// run's own inputs are never written over.
std::optional<std::string> display_refusal(FileSystem& files, std::string_view name);

// Whether two display names reach one file that the second would write
// over the first: the same regular file once links are followed, or names
// that resolve alike but for letter case (of which the second, where
// neither exists yet, would find the first once made).
bool names_reach_one_file(FileSystem& files, std::string_view a, std::string_view b);

// The reason the ASCII display is not written where its name reaches the
// ANSI display's.
inline constexpr std::string_view kSameFileAsAnsi = "it is the ANSI display file too";

// A resolved name as a message shows it: absolute (a relative one under
// the current directory) and printable.
std::string shown_path(std::string_view directory, std::string path);

}  // namespace plume
