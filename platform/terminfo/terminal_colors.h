// How a cell of the PC screen model looks on the terminal: colour numbers
// mapped from PC order to the terminal's (ANSI) order, bright text as
// colours 8 to 15 where the terminal has 16 colours and as bold where it
// has 8, blink as blink, and attributes alone on a terminal without colours
// (dark grey dim where the terminal can dim, bright colours bold, a
// background in reverse). Colours are the terminal's as it is (setaf and
// setab), whatever number of pairs its entry counts. One table, tested
// without a terminal.
#pragma once

#include "platform/terminfo/terminfo.h"
#include "platform/text_screen.h"

namespace plume {

// A colour number that stands for the terminal's own colours.
inline constexpr short kOwnColor = -1;

enum class ColorDepth { Monochrome, Eight, Sixteen };

// What the terminal can show.
struct ColorSupport {
    ColorDepth depth = ColorDepth::Monochrome;
    bool can_dim = false;  // terminfo has dim
    bool can_bold = true;  // and bold, blink, rev: a look holds only what shows
    bool can_blink = true;
    bool can_reverse = true;
};

// A cell's colours and attributes on the terminal.
struct TerminalLook {
    short foreground = kOwnColor;
    short background = kOwnColor;
    bool bold = false;
    bool dim = false;
    bool reverse = false;
    bool blink = false;
    bool operator==(const TerminalLook&) const = default;
};

// What the terminal's entry says it can show.
ColorSupport color_support(const Terminfo& terminfo);

// The terminal's colour number (setaf, setab) of a PC text colour 0 to 15.
short terminal_color(int pc_color);
TerminalLook terminal_look(Cell cell, const ColorSupport& support);

}  // namespace plume
