// The plain-text display: a title box in code page 437 line characters, the
// caption and the thought, framed by the package's codes.
#pragma once

#include <string>
#include <string_view>

#include "config/bbs_types.h"
#include "generator/thought_database.h"

namespace plume {

std::string ascii_display_bytes(BbsType type, const ThoughtRecord& thought, std::string_view version);

}  // namespace plume
