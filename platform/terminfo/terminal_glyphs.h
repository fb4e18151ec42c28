// Glyphs for a terminal whose locale is not UTF-8 (Latin-1, or plain
// ASCII under LANG=C): the box drawing, shades and blocks of code page 437
// go through the terminal's own line-drawing set (terminfo's acsc, and a
// plain ASCII stand-in where it names none), any other glyph the locale
// can encode goes as itself, and the rest as an ASCII stand-in. Nothing
// drawn is ever wider than its cell or a byte that the terminal obeys.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "platform/terminfo/terminal_colors.h"
#include "platform/text_screen.h"

namespace plume {

// Sets the whole process's locale from the environment (LANG, LC_*), whose
// encoding the terminal speaks; true where that is UTF-8, else its glyphs
// are the narrow ones below.
bool set_locale_from_environment();

struct NarrowGlyph {
    bool line_drawing = false;  // `code` is an ACS letter (acsc), else a character
    char32_t code = U'?';
    bool operator==(const NarrowGlyph&) const = default;
};

// The line-drawing letter of a code page 437 byte (0xB0 to 0xDF), or 0.
char line_drawing_letter(std::uint8_t cp437_byte);

// How a cell's code page 437 byte is drawn where `encodable` says which
// characters the locale holds (a single byte that is no control).
NarrowGlyph narrow_glyph(std::uint8_t cp437_byte, bool (*encodable)(char32_t));

// How a line-drawing letter is sent: the terminal's byte for it in its
// line-drawing set, where `map` (acsc) has the letter, else a plain ASCII
// stand-in (+ - | : #) outside the set.
struct LineDrawingByte {
    bool in_set = false;
    char byte = '+';
    bool operator==(const LineDrawingByte&) const = default;
};
LineDrawingByte line_drawing_byte(std::string_view map, char letter);

// One cell as the terminal shows it: its look, and its glyph's bytes (in
// the locale's encoding, or one byte of the line-drawing set).
struct PaintedGlyph {
    static constexpr std::size_t kMaxBytes = 4;

    TerminalLook look;
    bool line_drawing = false;
    std::array<char, kMaxBytes> bytes{};
    std::uint8_t size = 0;

    std::string_view text() const { return {bytes.data(), size}; }
    bool operator==(const PaintedGlyph&) const = default;
};

// A glyph of at most kMaxBytes bytes (more are cut).
PaintedGlyph painted_glyph(const TerminalLook& look, bool line_drawing, std::string_view bytes);

// How a cell is drawn: in UTF-8 as its code page 437 glyph, else as
// narrow_glyph says, the line-drawing letters through `line_drawing_map`
// (acsc; empty where the terminal has no smacs).
PaintedGlyph cell_glyph(Cell cell, const ColorSupport& colors, bool utf8, std::string_view line_drawing_map);

}  // namespace plume
