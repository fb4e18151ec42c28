// Blank trimming, upper-casing and fitting a text to a width. Only byte 32
// counts as a blank and only a to z change case; every other byte (tabs,
// accented letters of code page 437) stays as it is.
#pragma once

#include <cstdint>

#include "support/short_string.h"

namespace plume {

Text trim_leading_blanks(const Text& text);
Text trim_trailing_blanks(const Text& text);
Text upper_case_copy(const Text& text);
// Exactly `width` characters: the text cut at the width, or filled up.
Text pad_to_width(const Text& text, std::uint8_t width, char fill);

}  // namespace plume
