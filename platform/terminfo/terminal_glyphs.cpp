#include "platform/terminfo/terminal_glyphs.h"

#include <langinfo.h>

#include <algorithm>
#include <array>
#include <climits>
#include <clocale>
#include <cwchar>
#include <string>
#include <string_view>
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

// The locale's one byte for a character, or 0 where it writes it as none
// or as more than one.
char locale_byte(char32_t character) {
    char bytes[MB_LEN_MAX] = {};
    std::mbstate_t state{};
    return std::wcrtomb(bytes, static_cast<wchar_t>(character), &state) == 1 ? bytes[0] : '\0';
}

// A character the locale writes as one byte that no terminal obeys.
bool encodable_in_locale(char32_t character) {
    constexpr unsigned char kFirstC1 = 0x80;
    constexpr unsigned char kLastC1 = 0x9F;
    const auto byte = static_cast<unsigned char>(locale_byte(character));
    return byte >= 0x20 && byte != 0x7F && (byte < kFirstC1 || byte > kLastC1);
}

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

PaintedGlyph painted_glyph(const TerminalLook& look, bool line_drawing, std::string_view bytes) {
    PaintedGlyph glyph{.look = look, .line_drawing = line_drawing};
    glyph.size = static_cast<std::uint8_t>(std::min(bytes.size(), PaintedGlyph::kMaxBytes));
    std::copy_n(bytes.begin(), glyph.size, glyph.bytes.begin());
    return glyph;
}

PaintedGlyph cell_glyph(Cell cell, const ColorSupport& colors, bool utf8, std::string_view line_drawing_map) {
    const TerminalLook look = terminal_look(cell, colors);
    if (utf8) {
        std::string bytes;
        append_utf8(bytes, cp437_glyph(cell.character));
        return painted_glyph(look, false, bytes);
    }
    const NarrowGlyph narrow = narrow_glyph(cell.character, encodable_in_locale);
    if (!narrow.line_drawing) {
        const char byte = locale_byte(narrow.code);  // ASCII, or a character the locale holds
        return painted_glyph(look, false, std::string_view(&byte, 1));
    }
    const LineDrawingByte drawing = line_drawing_byte(line_drawing_map, static_cast<char>(narrow.code));
    return painted_glyph(look, drawing.in_set, std::string_view(&drawing.byte, 1));
}

bool set_locale_from_environment() {
    std::setlocale(LC_ALL, "");
    return std::string_view(nl_langinfo(CODESET)) == "UTF-8";
}

}  // namespace plume
