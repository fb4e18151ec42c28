#include "platform/curses/curses_glyphs.h"

#include <array>
#include <utility>

#include "platform/cp437.h"

namespace plume {
namespace {

constexpr std::uint8_t kFirstDrawingByte = 0xB0;
constexpr std::uint8_t kLastDrawingByte = 0xDF;
constexpr char32_t kStandIn = U'?';

// The line-drawing letters (VT100: q ─, x │, l ┌, k ┐, m └, j ┘, t ├, u ┤,
// w ┬, v ┴, n ┼, a the checkerboard, 0 the solid block) of code page 437's
// bytes 0xB0 to 0xDF, double lines drawn as single ones.
constexpr std::array<char, kLastDrawingByte - kFirstDrawingByte + 1> kLineDrawing = {
    'a', 'a', 'a', 'x', 'u', 'u', 'u', 'k',  // ░ ▒ ▓ │ ┤ ╡ ╢ ╖
    'k', 'u', 'x', 'k', 'j', 'j', 'j', 'k',  // ╕ ╣ ║ ╗ ╝ ╜ ╛ ┐
    'm', 'v', 'w', 't', 'q', 'n', 't', 't',  // └ ┴ ┬ ├ ─ ┼ ╞ ╟
    'm', 'l', 'v', 'w', 't', 'q', 'n', 'v',  // ╚ ╔ ╩ ╦ ╠ ═ ╬ ╧
    'v', 'w', 'w', 'm', 'm', 'l', 'l', 'n',  // ╨ ╤ ╥ ╙ ╘ ╒ ╓ ╫
    'n', 'j', 'l', '0', '0', '0', '0', '0',  // ╪ ┘ ┌ █ ▄ ▌ ▐ ▀
};

// The ASCII stand-ins of the letters that are no corner or tee.
constexpr std::array<std::pair<char, char>, 4> kStandIns = {{{'q', '-'}, {'x', '|'}, {'a', ':'}, {'0', '#'}}};
constexpr char kCornerStandIn = '+';

}  // namespace

char line_drawing_letter(std::uint8_t cp437_byte) {
    if (cp437_byte < kFirstDrawingByte || cp437_byte > kLastDrawingByte) {
        return 0;
    }
    return kLineDrawing[cp437_byte - kFirstDrawingByte];
}

NarrowGlyph narrow_glyph(std::uint8_t cp437_byte, bool (*encodable)(char32_t)) {
    if (const char letter = line_drawing_letter(cp437_byte)) {
        return {.line_drawing = true, .code = static_cast<char32_t>(letter)};
    }
    const char32_t glyph = cp437_glyph(cp437_byte);
    if (glyph >= U' ' && glyph < 0x7F) {
        return {.line_drawing = false, .code = glyph};
    }
    return {.line_drawing = false, .code = encodable(glyph) ? glyph : kStandIn};
}

LineDrawingByte line_drawing_byte(std::string_view map, char letter) {
    for (std::size_t i = 0; i + 1 < map.size(); i += 2) {
        if (map[i] == letter) {
            return {.in_set = true, .byte = map[i + 1]};
        }
    }
    for (const auto& [from, stand_in] : kStandIns) {
        if (from == letter) {
            return {.in_set = false, .byte = stand_in};
        }
    }
    return {.in_set = false, .byte = kCornerStandIn};
}

}  // namespace plume
