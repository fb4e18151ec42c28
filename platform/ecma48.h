// The terminal control sequences that plume's console and speaker and
// plumeview's view send, generated in this one place (plumecfg's terminal
// sends its terminfo strings instead).
#pragma once

#include <string>
#include <string_view>

namespace plume {

enum class TerminalControl {
    ClearScreen,  // whole screen, cursor to the top-left cell
    HideCursor,
    ShowCursor,
    ResetAttributes,
    Bell,
    LineWrapOff,
    LineWrapOn,
};

std::string_view terminal_control(TerminalControl control);

// Absolute position, 1-based (column, row).
std::string cursor_position_sequence(int column, int row);

// PC text colour 0 to 15 as foreground only: dark colours as normal
// intensity, 8 to 15 as bold (bright on every ANSI terminal).
std::string text_color_sequence(int pc_color);

// A cell's colours whole, for a terminal: the bright text colours 8 to 15
// as bright colours (SGR 90 to 97), not bold.
std::string terminal_colors_sequence(int pc_text_color, int pc_background, bool blink);

}  // namespace plume
