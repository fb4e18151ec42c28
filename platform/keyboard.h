// The PC keyboard as the setup program reads it: one code at a time, an
// extended key (arrows, function keys) as 0 followed by its scan code.
#pragma once

#include <cstdint>

namespace plume {

// Scan codes of the extended keys.
namespace scan {
inline constexpr std::uint8_t kF1 = 59;
inline constexpr std::uint8_t kF2 = 60;
inline constexpr std::uint8_t kF3 = 61;
inline constexpr std::uint8_t kF4 = 62;
inline constexpr std::uint8_t kF5 = 63;
inline constexpr std::uint8_t kF6 = 64;
inline constexpr std::uint8_t kF7 = 65;
inline constexpr std::uint8_t kF8 = 66;
inline constexpr std::uint8_t kF9 = 67;
inline constexpr std::uint8_t kF10 = 68;
inline constexpr std::uint8_t kHome = 71;
inline constexpr std::uint8_t kUp = 72;
inline constexpr std::uint8_t kPageUp = 73;
inline constexpr std::uint8_t kLeft = 75;
inline constexpr std::uint8_t kRight = 77;
inline constexpr std::uint8_t kEnd = 79;
inline constexpr std::uint8_t kDown = 80;
inline constexpr std::uint8_t kPageDown = 81;
inline constexpr std::uint8_t kInsert = 82;
inline constexpr std::uint8_t kDelete = 83;
inline constexpr std::uint8_t kCtrlLeft = 115;
inline constexpr std::uint8_t kCtrlRight = 116;
inline constexpr std::uint8_t kCtrlEnd = 117;
inline constexpr std::uint8_t kF11 = 133;
inline constexpr std::uint8_t kF12 = 134;
}  // namespace scan

inline constexpr std::uint8_t kKeyBackspace = 8;
inline constexpr std::uint8_t kKeyTab = 9;
inline constexpr std::uint8_t kKeyEnter = 13;
inline constexpr std::uint8_t kKeyCtrlP = 16;
inline constexpr std::uint8_t kKeyEscape = 27;

class Keyboard {
public:
    virtual ~Keyboard() = default;
    // True when a code is waiting; never waits itself.
    virtual bool key_pressed() = 0;
    // Waits for the next code and takes it.
    virtual std::uint8_t read_code() = 0;
};

}  // namespace plume
