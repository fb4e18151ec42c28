// The 16 text colours of the PC screen, in the PC's own order; the first 8
// are the backgrounds too. Every colour of both programs is one of these.
#pragma once

#include <array>

namespace plume::pc {

inline constexpr int kBlack = 0;
inline constexpr int kBlue = 1;
inline constexpr int kGreen = 2;
inline constexpr int kCyan = 3;
inline constexpr int kRed = 4;
inline constexpr int kMagenta = 5;
inline constexpr int kBrown = 6;
inline constexpr int kLightGrey = 7;
inline constexpr int kDarkGrey = 8;
inline constexpr int kLightBlue = 9;
inline constexpr int kLightGreen = 10;
inline constexpr int kLightCyan = 11;
inline constexpr int kLightRed = 12;
inline constexpr int kLightMagenta = 13;
inline constexpr int kYellow = 14;
inline constexpr int kWhite = 15;

// 8 to 15 are 0 to 7 made bright.
inline constexpr int kBright = 8;

// The ANSI colour number (SGR 30 + n, curses COLOR_*) of the PC colours 0
// to 7: the PC counts blue as 1 and red as 4, cyan as 3 and brown as 6.
inline constexpr std::array<int, 8> kAnsiColorOf = {0, 4, 2, 6, 1, 5, 3, 7};

}  // namespace plume::pc
