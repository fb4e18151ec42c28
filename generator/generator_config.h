// PLUME.CFG as the generator reads it: four values, one per line, each
// trimmed of blanks at both ends; codes outside the tables select None.
#pragma once

#include "platform/file_system.h"
#include "support/short_string.h"

namespace plume {

enum class BbsType { Spitfire, Renegade, Velta, PCBoard, Wildcat, Telegard, RaBbs, None };

enum class ColorScheme { White, Blue, Red, Purple, Random, None };

struct GeneratorConfig {
    Text ansi_file_name;
    Text ascii_file_name;
    Text bbs_code;
    Text color_code;
};

inline constexpr std::string_view kGeneratorConfigName = "PLUME.cfg";

// Reads the lines of an opened PLUME.CFG; false with `error` set when a
// read failed.
bool read_generator_config(InputFile& file, GeneratorConfig& config, int& error);

// Letters a to z upper-cased, then compared whole.
BbsType bbs_type_from_code(const Text& code);
// Compared whole, exactly as written.
ColorScheme color_scheme_from_code(const Text& code);

}  // namespace plume
