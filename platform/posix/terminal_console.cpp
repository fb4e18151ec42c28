/*
 * Turns each console operation into bytes and passes them to write_to_terminal at once. Nothing is
 * remembered here, so cursor position and colour live in the terminal alone. The device is held by
 * reference and must outlive the console.
 */
#include "platform/posix/terminal_console.h"

#include "platform/cp437.h"
#include "platform/ecma48.h"
#include "platform/text_screen.h"

namespace plume {

void TerminalConsole::clear_screen() {
    write_to_terminal(device_, terminal_control(TerminalControl::ClearScreen));
}

void TerminalConsole::move_cursor(int column, int row) {
    write_to_terminal(device_, cursor_position_sequence(column, row));
}

void TerminalConsole::set_text_color(int color) {
    write_to_terminal(device_, text_color_sequence(color));
}

void TerminalConsole::write_text(std::string_view text) {
    // Every byte a glyph: a file name or a thought never reaches the
    // terminal as a control.
    write_to_terminal(device_, cp437_glyphs_to_utf8(text));
}

// The carriage return is sent too, so the next line starts at the left edge even where the output
// mode adds none.
void TerminalConsole::write_line_end() {
    write_to_terminal(device_, "\r\n");
}

// Only the hidden bit of the start value counts; any other shape just shows the cursor.
void TerminalConsole::set_cursor_shape(std::uint8_t start, std::uint8_t) {
    const bool hidden = (start & kCursorHiddenBit) != 0;
    write_to_terminal(device_, terminal_control(hidden ? TerminalControl::HideCursor : TerminalControl::ShowCursor));
}

}  // namespace plume
