// The console that the generator draws its status panel on: a text screen
// addressed by (column, row), written in a text colour.
#pragma once

#include <cstdint>
#include <string_view>

namespace plume {

class Console {
public:
    virtual ~Console() = default;
    // Clears the whole screen in the current colours; the cursor goes to (1, 1).
    virtual void clear_screen() = 0;
    virtual void move_cursor(int column, int row) = 0;
    // Foreground only; the background stays as the console has it.
    virtual void set_text_color(int color) = 0;
    virtual void write_text(std::string_view text) = 0;
    virtual void write_line_end() = 0;
    // Scan lines of the cursor; a start value with bit 5 set hides it.
    virtual void set_cursor_shape(std::uint8_t start, std::uint8_t end) = 0;
};

}  // namespace plume
