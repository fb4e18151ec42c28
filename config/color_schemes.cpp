/*
 * Translates between a colour scheme, its code and its label by scanning one constant table. Both
 * lookups end in a fallback, so a caller gets an answer for whatever it passes in. The None row is
 * that fallback and has to stay last.
 */
#include "config/color_schemes.h"

#include <array>

namespace plume {
namespace {

constexpr std::array<ColorSchemeEntry, 6> kColorSchemes = {{
    {.scheme = ColorScheme::White, .code = "1", .field_label = "White                        "},
    {.scheme = ColorScheme::Blue, .code = "2", .field_label = "Blue                         "},
    {.scheme = ColorScheme::Red, .code = "3", .field_label = "Red                          "},
    {.scheme = ColorScheme::Purple, .code = "4", .field_label = "Purple                       "},
    {.scheme = ColorScheme::Random, .code = "5", .field_label = "Ramdom Colors                "},
    // No code selects None: it is what every other text means.
    {.scheme = ColorScheme::None, .code = "", .field_label = "None                         "},
}};
// color_scheme_entry falls back to this row by position, so the assertion stops the build if a
// scheme is added after None.
constexpr std::size_t kNoneIndex = kColorSchemes.size() - 1;
static_assert(kColorSchemes[kNoneIndex].scheme == ColorScheme::None);

}  // namespace

const ColorSchemeEntry& color_scheme_entry(ColorScheme scheme) {
    for (const ColorSchemeEntry& entry : kColorSchemes) {
        if (entry.scheme == scheme) {
            return entry;
        }
    }
    return kColorSchemes[kNoneIndex];
}

ColorScheme color_scheme_from_code(const Text& code) {
    for (const ColorSchemeEntry& entry : kColorSchemes) {
        // The empty code of None is skipped, so an empty value matches no row and reaches the
        // final return; "1" gives White, "01" gives None.
        if (!entry.code.empty() && code == entry.code) {
            return entry.scheme;
        }
    }
    return ColorScheme::None;
}

}  // namespace plume
