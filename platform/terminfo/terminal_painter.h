// The bytes that put the screen model's changed cells on the terminal,
// written from its terminfo strings alone: the shortest of the cursor
// moves it has (or the unchanged glyphs between, where they cost less),
// only the attributes that change, blanks to the end of a row or of the
// screen erased, and the terminal's last cell written without a scroll.
// The pen remembers what the terminal is set to, so an update ends with
// its last glyph: nothing is reset that the next update would set again.
// Pure: it appends to a string, and the caller sends it.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "platform/terminfo/terminal_colors.h"
#include "platform/terminfo/terminal_glyphs.h"
#include "platform/terminfo/terminfo.h"

namespace plume {

// What the terminal is set to, as far as the painter knows.
struct TerminalPen {
    int column = 0;  // 1-based; 0 where the cursor's place is not known
    int row = 0;
    bool look_known = false;
    TerminalLook look;
    bool line_drawing = false;
};

struct TerminalSize {
    int width = 0;
    int height = 0;
};

// The model's 80x25 glyphs, row by row, where `changed` says so, at the
// top left of a terminal of `size`.
void paint_screen(std::string& out, const Terminfo& terminfo, TerminalSize size, TerminalPen& pen,
                  std::span<const PaintedGlyph> glyphs, std::span<const bool> changed);

// Whether erasing the screen (ed) leaves this glyph in every cell, so that
// a screen of it costs no more than the erase.
bool erases_to(const Terminfo& terminfo, const PaintedGlyph& glyph);

// The cursor to (column, row), by the shortest way the terminal has.
void move_pen(std::string& out, const Terminfo& terminfo, TerminalPen& pen, int column, int row);

// Attributes and colours back to the terminal's own, the line-drawing set
// left; the cursor's place stays as it was known.
void reset_pen(std::string& out, const Terminfo& terminfo, TerminalPen& pen);

}  // namespace plume
