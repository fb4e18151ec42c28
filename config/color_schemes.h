// The colour schemes of the ANSI display: one table from the code in
// PLUME.CFG to the scheme and the label plumecfg shows.
#pragma once

#include <string_view>

#include "support/short_string.h"

namespace plume {

enum class ColorScheme { White, Blue, Red, Purple, Random, None };

struct ColorSchemeEntry {
    ColorScheme scheme;
    std::string_view code;         // in PLUME.CFG, compared exactly
    std::string_view field_label;  // plumecfg's Display Color field
};

const ColorSchemeEntry& color_scheme_entry(ColorScheme scheme);

// Compared whole, exactly as written; anything else is None.
ColorScheme color_scheme_from_code(const Text& code);

}  // namespace plume
