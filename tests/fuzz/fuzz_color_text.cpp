// Colour-coded text: text_to_int, fit_visible_width and write_color_coded
// on any text; a fitted text has exactly the width asked for.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "ui/color_text.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) {
        return 0;
    }
    const std::size_t width = data[0] % 80;
    const std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);
    plume::text_to_int(text);
    const plume::Text fitted = plume::fit_visible_width(plume::Text(text), width);
    const std::size_t codes = plume::Text(text).size() - plume::visible_length(plume::Text(text).view());
    if (plume::visible_length(fitted.view()) != width && width + codes <= 255) {
        std::abort();
    }
    plume::TextScreen screen;
    plume::write_color_coded(screen, text);
    return 0;
}
