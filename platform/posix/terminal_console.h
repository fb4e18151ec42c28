// The console on the controlling terminal: ECMA-48 sequences, code page 437
// glyphs as UTF-8 (every byte of a text, control bytes too, as the glyph
// the PC showed for it). It needs no terminal description.
#pragma once

#include "platform/console.h"
#include "platform/posix/terminal_device.h"

namespace plume {

class TerminalConsole final : public Console {
public:
    explicit TerminalConsole(const TerminalDevice& device) : device_(device) {}
    void clear_screen() override;
    void move_cursor(int column, int row) override;
    void set_text_color(int color) override;
    void write_text(std::string_view text) override;
    void write_line_end() override;
    void set_cursor_shape(std::uint8_t start, std::uint8_t end) override;

private:
    const TerminalDevice& device_;
};

}  // namespace plume
