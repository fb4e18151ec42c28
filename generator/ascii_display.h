// The plain-text display: a title box in code page 437 line characters, the
// caption and the thought, framed by the package's codes.
#pragma once

#include <string_view>

#include "generator/generator_config.h"
#include "generator/thought_database.h"
#include "platform/file_system.h"

namespace plume {

// Writes every line into a newly created file; the caller completes it.
bool write_ascii_display(OutputFile& file, BbsType type, const ThoughtRecord& thought, std::string_view version,
                         int& error);

}  // namespace plume
