// Terminal keys as the PC keyboard gives them: a typed character as its
// code page 437 byte, an extended key as 0 and its scan code. One table
// for the keys curses reports, tested without a terminal.
#pragma once

#include <cstdint>
#include <string_view>

namespace plume {

struct DecodedKey {
    bool valid = false;  // false: the key has no PC code and is dropped
    bool extended = false;
    std::uint8_t code = 0;
};

// A key code of curses (KEY_UP and friends); `name` is its terminfo name
// (keyname()), which tells the extended keys such as "kLFT5".
DecodedKey decode_function_key(int curses_key, std::string_view name);
// A character the terminal sent.
DecodedKey decode_typed_character(char32_t character);

}  // namespace plume
