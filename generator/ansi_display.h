// The ANSI display: a blank line, the package's start code, the picture of
// the colour scheme with the version and the thought put in, a blank line,
// and the package's end code.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "config/bbs_types.h"
#include "config/color_schemes.h"
#include "generator/color_layouts.h"
#include "generator/random_generator.h"
#include "generator/thought_database.h"

namespace plume {

// Only Random draws a number: 1 gives White, 3 Red, 0 and 2 Blue.
std::optional<ColorLayout> resolve_color_scheme(ColorScheme scheme, RandomGenerator& random);

// The whole file; without a layout it holds only the blank line and the
// package's codes.
std::string ansi_display_bytes(BbsType type, std::optional<ColorLayout> layout, const ThoughtRecord& thought,
                               std::string_view version);

}  // namespace plume
