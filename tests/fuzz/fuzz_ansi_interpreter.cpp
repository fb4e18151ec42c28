// The ANSI interpreter: any bytes draw into the 80x25 screen and leave the
// cursor on it.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/ansi_interpreter.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const plume::TextScreen screen = plume::interpret_ansi(std::string_view(reinterpret_cast<const char*>(data), size));
    if (screen.cursor_column < 1 || screen.cursor_column > 80 || screen.cursor_row < 1 || screen.cursor_row > 25) {
        std::abort();
    }
    return 0;
}
