// The key decoder: any curses key code, name and character.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "platform/curses/key_decoder.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 4) {
        return 0;
    }
    std::uint32_t value = 0;
    std::memcpy(&value, data, 4);
    const std::string_view name(reinterpret_cast<const char*>(data) + 4, size - 4);
    const plume::DecodedKey function_key = plume::decode_function_key(static_cast<int>(value), name);
    const plume::DecodedKey typed = plume::decode_typed_character(static_cast<char32_t>(value));
    // A plain code 0 would read as the start of an extended key.
    if ((typed.valid && typed.code == 0) || (function_key.valid && !function_key.extended && function_key.code == 0)) {
        std::abort();
    }
    return 0;
}
