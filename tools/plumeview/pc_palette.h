// The 16 PC colours as the VGA shows them, in the PC's order: the one
// palette of plumeview's pictures, the PNG and the web page alike.
#pragma once

#include <array>
#include <cstdint>

#include "platform/pc_colors.h"

namespace plume {

struct Rgb {
    std::uint8_t red;
    std::uint8_t green;
    std::uint8_t blue;
    bool operator==(const Rgb&) const = default;
};

inline constexpr std::array<Rgb, pc::kColorCount> kPcPalette = {{
    {0x00, 0x00, 0x00},  // black
    {0x00, 0x00, 0xAA},  // blue
    {0x00, 0xAA, 0x00},  // green
    {0x00, 0xAA, 0xAA},  // cyan
    {0xAA, 0x00, 0x00},  // red
    {0xAA, 0x00, 0xAA},  // magenta
    {0xAA, 0x55, 0x00},  // brown
    {0xAA, 0xAA, 0xAA},  // light grey
    {0x55, 0x55, 0x55},  // dark grey
    {0x55, 0x55, 0xFF},  // light blue
    {0x55, 0xFF, 0x55},  // light green
    {0x55, 0xFF, 0xFF},  // light cyan
    {0xFF, 0x55, 0x55},  // light red
    {0xFF, 0x55, 0xFF},  // light magenta
    {0xFF, 0xFF, 0x55},  // yellow
    {0xFF, 0xFF, 0xFF},  // white
}};

inline constexpr const Rgb& rgb_of(int pc_color) {
    return kPcPalette[static_cast<std::size_t>(pc_color & (pc::kColorCount - 1))];
}

}  // namespace plume
