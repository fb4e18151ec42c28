/*
 * Builds the escape sequences a terminal gets for screen control, cursor position and colours.
 * Fixed sequences come from a table, the others are put together from numbers; nothing here writes
 * them out or keeps state.
 */
#include "platform/ecma48.h"

#include <array>

#include "platform/pc_colors.h"

namespace plume {
namespace {

struct ControlEntry {
    TerminalControl control;
    std::string_view sequence;
};

constexpr std::array<ControlEntry, 7> kControls = {{
    {TerminalControl::ClearScreen, "\x1b[2J\x1b[H"},
    {TerminalControl::HideCursor, "\x1b[?25l"},
    {TerminalControl::ShowCursor, "\x1b[?25h"},
    {TerminalControl::ResetAttributes, "\x1b[0m"},
    {TerminalControl::Bell, "\a"},
    {TerminalControl::LineWrapOff, "\x1b[?7l"},
    {TerminalControl::LineWrapOn, "\x1b[?7h"},
}};

}  // namespace

std::string_view terminal_control(TerminalControl control) {
    for (const ControlEntry& entry : kControls) {
        if (entry.control == control) {
            return entry.sequence;
        }
    }
    // A value missing from the table gives an empty view, so a new control also needs an entry
    // there.
    return {};
}

std::string cursor_position_sequence(int column, int row) {
    // The row goes first in the sequence: column 5, row 2 gives "2;5H".
    return "\x1b[" + std::to_string(row) + ";" + std::to_string(column) + "H";
}

std::string text_color_sequence(int pc_color) {
    const int color = pc_color & 0x0F;
    // 22 ends bold; without it a dark colour would stay bold after a bright one.
    const char* intensity = color >= pc::kBright ? "1" : "22";
    return std::string("\x1b[") + intensity + ";3" + std::to_string(pc::ansi_color_of(color)) + "m";
}

std::string terminal_colors_sequence(int pc_text_color, int pc_background, bool blink) {
    const int text = pc_text_color & 0x0F;
    // The leading 0 drops blink and bold left by the cell before.
    std::string sequence = "\x1b[0;";
    if (blink) {
        sequence += "5;";
    }
    const int base = text >= pc::kBright ? 90 : 30;
    sequence += std::to_string(base + pc::ansi_color_of(text)) + ";" +
                std::to_string(40 + pc::ansi_color_of(pc_background)) + "m";
    return sequence;
}

}  // namespace plume
