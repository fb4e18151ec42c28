// The ANSI display: a blank line, the package's start code, the picture of
// the colour scheme with the version and the thought put in, a blank line,
// and the package's end code.
#pragma once

#include <optional>
#include <string_view>

#include "generator/color_layouts.h"
#include "generator/generator_config.h"
#include "generator/random_generator.h"
#include "generator/thought_database.h"
#include "platform/console.h"
#include "platform/file_system.h"

namespace plume {

// Only Random draws a number: 1 gives White, 3 Red, 0 and 2 Blue.
std::optional<ColorLayout> resolve_color_scheme(ColorScheme scheme, RandomGenerator& random);

// Writes a newly created file whole, shows the package line on the console,
// and completes the file. False with `error` set when a write failed.
bool write_ansi_display(OutputFile& file, const GeneratorConfig& config, const ThoughtRecord& thought,
                        std::string_view version, RandomGenerator& random, Console& console, int& error);

}  // namespace plume
