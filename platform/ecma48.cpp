#include "platform/ecma48.h"

#include <array>

#include "platform/pc_colors.h"

namespace plume {
namespace {

struct ControlEntry {
    TerminalControl control;
    std::string_view sequence;
};

constexpr std::array<ControlEntry, 5> kControls = {{
    {TerminalControl::ClearScreen, "\x1b[2J\x1b[H"},
    {TerminalControl::HideCursor, "\x1b[?25l"},
    {TerminalControl::ShowCursor, "\x1b[?25h"},
    {TerminalControl::ResetAttributes, "\x1b[0m"},
    {TerminalControl::Bell, "\a"},
}};

}  // namespace

std::string_view terminal_control(TerminalControl control) {
    for (const ControlEntry& entry : kControls) {
        if (entry.control == control) {
            return entry.sequence;
        }
    }
    return {};
}

std::string cursor_position_sequence(int column, int row) {
    return "\x1b[" + std::to_string(row) + ";" + std::to_string(column) + "H";
}

std::string text_color_sequence(int pc_color) {
    const int color = pc_color & 0x0F;
    const char* intensity = color >= pc::kBright ? "1" : "22";
    return std::string("\x1b[") + intensity + ";3" + std::to_string(pc::ansi_color_of(color)) + "m";
}

}  // namespace plume
