/*
 * Turns what curses reports into PC key codes along two separate paths: function keys are looked
 * up by curses code and then by terminfo name, while typed characters pass a chain of range tests
 * before the code page 437 conversion. Neither path keeps state between calls, and a key without a
 * match comes back as a default DecodedKey, whose `valid` is false.
 */
#include "platform/curses/key_decoder.h"

#include <curses.h>

#include <array>

#include "platform/cp437.h"
#include "platform/keyboard.h"

namespace plume {
namespace {

struct FunctionKey {
    int curses_key;
    DecodedKey key;
};

constexpr DecodedKey extended(std::uint8_t scan_code) {
    return DecodedKey{true, true, scan_code};
}
constexpr DecodedKey plain(std::uint8_t code) {
    return DecodedKey{true, false, code};
}

const std::array<FunctionKey, 26> kFunctionKeys = {{
    {KEY_UP, extended(scan::kUp)},        {KEY_DOWN, extended(scan::kDown)},      {KEY_LEFT, extended(scan::kLeft)},
    {KEY_RIGHT, extended(scan::kRight)},  {KEY_HOME, extended(scan::kHome)},      {KEY_END, extended(scan::kEnd)},
    {KEY_PPAGE, extended(scan::kPageUp)}, {KEY_NPAGE, extended(scan::kPageDown)}, {KEY_IC, extended(scan::kInsert)},
    {KEY_DC, extended(scan::kDelete)},    {KEY_F(1), extended(scan::kF1)},        {KEY_F(2), extended(scan::kF2)},
    {KEY_F(3), extended(scan::kF3)},      {KEY_F(4), extended(scan::kF4)},        {KEY_F(5), extended(scan::kF5)},
    {KEY_F(6), extended(scan::kF6)},      {KEY_F(7), extended(scan::kF7)},        {KEY_F(8), extended(scan::kF8)},
    {KEY_F(9), extended(scan::kF9)},      {KEY_F(10), extended(scan::kF10)},      {KEY_F(11), extended(scan::kF11)},
    {KEY_F(12), extended(scan::kF12)},    {KEY_BACKSPACE, plain(kKeyBackspace)},  {KEY_ENTER, plain(kKeyEnter)},
    {KEY_A1, extended(scan::kHome)},  // keypad corners, where terminals send them
    {KEY_C1, extended(scan::kEnd)},
}};

struct NamedKey {
    std::string_view name;
    DecodedKey key;
};

// Modified keys have no fixed curses code, only a terminfo name.
constexpr std::array<NamedKey, 3> kNamedKeys = {{
    {"kLFT5", extended(scan::kCtrlLeft)},
    {"kRIT5", extended(scan::kCtrlRight)},
    {"kEND5", extended(scan::kCtrlEnd)},
}};

}  // namespace

DecodedKey decode_function_key(int curses_key, std::string_view name) {
    for (const FunctionKey& entry : kFunctionKeys) {
        if (entry.curses_key == curses_key) {
            return entry.key;
        }
    }
    // Reached only for a code the first table lacks, so a name never overrides a code. The whole
    // name has to match, case included.
    for (const NamedKey& entry : kNamedKeys) {
        if (entry.name == name) {
            return entry.key;
        }
    }
    return {};
}

DecodedKey decode_typed_character(char32_t character) {
    // Tested before the control range below: 13 and 10 lie within 1 to 27 and would otherwise pass
    // through as Ctrl-M and Ctrl-J. The same holds for 8, which would pass as Ctrl-H.
    if (character == '\r' || character == '\n') {
        return plain(kKeyEnter);
    }
    if (character == 127 || character == 8) {
        return plain(kKeyBackspace);  // most terminals send DEL for Backspace
    }
    if (character >= 1 && character <= 27) {
        return plain(static_cast<std::uint8_t>(character));  // Ctrl-A to Ctrl-Z, Esc
    }
    // Only 0 and 28 to 31 are left at this point, and they are dropped.
    if (character < 32) {
        return {};
    }
    std::uint8_t byte = 0;
    if (!cp437_from_unicode(character, byte)) {
        return {};
    }
    return plain(byte);
}

}  // namespace plume
