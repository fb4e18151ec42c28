// Texts with embedded colour codes: "%", two foreground digits, one
// background digit, "%" (for example %140%, yellow on black). Scanning
// reads from the first character; a "%" that starts a complete code makes
// the five characters one code, and every other character is visible.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "platform/text_screen.h"
#include "support/short_string.h"

namespace plume {

inline constexpr std::size_t kColorCodeLength = 5;

struct ColorCode {
    int foreground;  // 0 to 99 as written
    int background;  // 0 to 9 as written
};

// The code that starts at `index` (0-based) of the text, if one does.
std::optional<ColorCode> color_code_at(std::string_view text, std::size_t index);
// F 0 to 15: that colour; 16 to 31: F - 16 blinking; above: 7. B above 7: 0.
std::uint8_t color_code_attribute(ColorCode code);

std::size_t visible_length(std::string_view text);
// Blanks appended, or visible characters cut off at the end; codes stay
// whole and codes after the last kept character are dropped.
Text fit_visible_width(const Text& text, std::size_t width);
// Writes at the cursor; each code becomes the current colours.
void write_color_coded(TextScreen& screen, std::string_view text);

// The number at the start of the text: leading blanks, a sign, decimal
// digits or "$" and hexadecimal digits; trailing garbage is ignored and a
// text without a number gives 0.
std::int32_t text_to_int(std::string_view text);
Text int_to_text(std::int32_t number);

}  // namespace plume
