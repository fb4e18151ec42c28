// The 16 text colours of the PC screen, in the PC's own order; the first 8
// are the backgrounds too. Every colour of both programs is one of these.
#pragma once

#include <array>
#include <cstdint>

namespace plume::pc {

enum Color : int {
    kBlack,
    kBlue,
    kGreen,
    kCyan,
    kRed,
    kMagenta,
    kBrown,
    kLightGrey,
    kDarkGrey,
    kLightBlue,
    kLightGreen,
    kLightCyan,
    kLightRed,
    kLightMagenta,
    kYellow,
    kWhite,
};

// 8 to 15 are 0 to 7 made bright; a background is one of 0 to 7.
inline constexpr int kBright = 8;
inline constexpr int kColorCount = 16;
inline constexpr int kBackgroundCount = 8;

// The ANSI colour number (SGR 30 + n, curses COLOR_*) of the PC colours 0
// to 7: the PC counts blue as 1 and red as 4, cyan as 3 and brown as 6.
// The swap is its own inverse, so the same table maps back.
inline constexpr std::array<int, kBackgroundCount> kAnsiColorOf = {0, 4, 2, 6, 1, 5, 3, 7};

inline constexpr int ansi_color_of(int pc_color) {
    return kAnsiColorOf[static_cast<std::size_t>(pc_color & 7)];
}
inline constexpr int pc_color_of_ansi(int ansi_color) {
    return kAnsiColorOf[static_cast<std::size_t>(ansi_color & 7)];
}

// A cell's attribute byte: background * 16 + text colour, bit 7 blinking.
inline constexpr std::uint8_t kBlinkBit = 0x80;

inline constexpr std::uint8_t attribute_of(int text_color, int background, bool blink = false) {
    return static_cast<std::uint8_t>((blink ? kBlinkBit : 0) | ((background & 7) << 4) | (text_color & 15));
}
inline constexpr int text_color_of(std::uint8_t attribute) {
    return attribute & 15;
}
inline constexpr int background_of(std::uint8_t attribute) {
    return (attribute >> 4) & 7;
}
inline constexpr bool is_blinking(std::uint8_t attribute) {
    return (attribute & kBlinkBit) != 0;
}

}  // namespace plume::pc
