// Blank trimming, upper-casing and fitting a text to a width. Only byte 32
// counts as a blank and only a to z change case; every other byte (tabs,
// accented letters of code page 437) stays as it is.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "support/short_string.h"

namespace plume {

Text trim_leading_blanks(const Text& text);
Text trim_trailing_blanks(const Text& text);
Text upper_case_copy(const Text& text);
// A name as a message on standard error may show it: every byte that a
// terminal takes as a control (below 32, 127, and 128 to 159, the C1
// controls such as CSI) written as \xNN, so that none reaches a terminal
// or a mail.
std::string printable(std::string_view name);

// Exactly `width` characters: the text cut at the width, or filled up.
Text pad_to_width(const Text& text, std::uint8_t width, char fill);

}  // namespace plume
