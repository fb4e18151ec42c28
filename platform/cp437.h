// Code page 437: the one table from PC character bytes to Unicode.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace plume {

// The glyph that a PC text screen shows for a byte (control bytes included:
// byte 1 is a smiling face, byte 0 a blank).
char32_t cp437_glyph(std::uint8_t byte);

// Bytes below 32 and byte 127: controls to a terminal, glyphs on the PC.
constexpr bool is_control_byte(std::uint8_t byte) {
    return byte < 32 || byte == 127;
}

// Appends one Unicode code point as UTF-8.
void append_utf8(std::string& out, char32_t code_point);

// Decodes the UTF-8 sequence at `position` and moves past it; false (and
// one byte on) for a byte that does not start a valid, shortest sequence.
// For text that is UTF-8 whatever the locale (thoughts.txt, the page's
// title), so it depends on no locale; keys come in the locale's own
// encoding, which only the C library knows, and key_decoder reads them
// through it.
bool decode_utf8(std::string_view text, std::size_t& position, char32_t& code_point);

// Translates a stream of code page 437 text for a UTF-8 terminal. Bytes
// below 128 pass unchanged, so escape sequences and line ends keep working;
// bytes from 128 up become their glyphs.
std::string cp437_stream_to_utf8(std::string_view bytes);

// Every byte as the glyph a PC text screen shows for it, control bytes
// too (ESC as an arrow): no byte of a text ever acts on the terminal.
std::string cp437_glyphs_to_utf8(std::string_view bytes);

// The code page 437 byte of a Unicode code point, if the code page has one.
// Bytes below 32 and 127 map from themselves, not from their glyphs.
bool cp437_from_unicode(char32_t code_point, std::uint8_t& byte);

}  // namespace plume
