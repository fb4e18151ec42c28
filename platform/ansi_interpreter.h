// Feeds a byte stream into a text screen the way a PC's ANSI console driver
// draws it: cursor positioning, screen clearing, SGR colours, CR and LF.
// Every other byte is a glyph. An unknown or broken sequence is dropped.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/text_screen.h"

namespace plume {

struct AnsiInterpreter {
    enum class Phase : std::uint8_t { Text, Escape, Parameters };
    static constexpr int kMaxParameters = 16;

    Phase phase = Phase::Text;
    bool private_marker = false;
    int parameter_count = 0;
    int parameters[kMaxParameters] = {};
    bool parameter_started = false;

    // Colours in PC numbers: foreground 0 to 7 plus bold, background 0 to 7.
    int foreground = 7;
    int background = 0;
    bool bold = false;
    bool bright = false;  // SGR 90 to 97
    bool blink = false;
    bool line_wrap = true;
    int saved_column = 1;
    int saved_row = 1;
};

// Resets the screen's active area to the whole screen and feeds the bytes.
void feed_ansi(TextScreen& screen, AnsiInterpreter& state, std::string_view bytes);

// A fresh 80x25 screen (blank, light grey on black) with the bytes fed in.
TextScreen interpret_ansi(std::string_view bytes);

}  // namespace plume
