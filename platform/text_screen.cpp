/*
 * Carries out screen operations on the `TextScreen` passed in; only its fields change. Text goes
 * into the cell under the cursor in the current attribute, and the cursor then advances, wraps at
 * the active area's right edge and scrolls at its bottom. Those writes index the cells without a
 * bounds check, so they depend on the cursor lying inside the area and the area inside the screen.
 * `set_active_area` and `move_cursor` keep that rule by ignoring what does not fit.
 */
#include "platform/text_screen.h"

#include "platform/pc_colors.h"

namespace plume {
namespace {

bool on_screen(int column, int row) {
    return column >= 1 && column <= kScreenColumns && row >= 1 && row <= kScreenRows;
}

std::size_t cell_index(int column, int row) {
    // Row by row from 0: (1, 1) gives 0, (1, 2) gives 80 and (80, 25) gives 24 * 80 + 79 = 1999.
    return static_cast<std::size_t>(row - 1) * kScreenColumns + static_cast<std::size_t>(column - 1);
}

Cell blank_cell(const TextScreen& screen) {
    return Cell{' ', screen.attribute};
}

// Rows are copied from the top down, so each is read before it is overwritten. In an area one row
// high nothing is copied and that row is just blanked.
void scroll_area_up(TextScreen& screen) {
    const ScreenRect& a = screen.area;
    for (int row = a.top; row < a.bottom; ++row) {
        for (int column = a.left; column <= a.right; ++column) {
            screen.cells[cell_index(column, row)] = screen.cells[cell_index(column, row + 1)];
        }
    }
    for (int column = a.left; column <= a.right; ++column) {
        screen.cells[cell_index(column, a.bottom)] = blank_cell(screen);
    }
}

}  // namespace

Cell read_cell(const TextScreen& screen, int column, int row) {
    if (!on_screen(column, row)) {
        return Cell{};
    }
    return screen.cells[cell_index(column, row)];
}

void write_cell(TextScreen& screen, int column, int row, Cell cell) {
    if (on_screen(column, row)) {
        screen.cells[cell_index(column, row)] = cell;
    }
}

void set_active_area(TextScreen& screen, ScreenRect area) {
    if (area.left < 1 || area.top < 1 || area.right > kScreenColumns || area.bottom > kScreenRows ||
        area.left > area.right || area.top > area.bottom) {
        return;
    }
    screen.area = area;
    screen.cursor_column = area.left;
    screen.cursor_row = area.top;
}

void set_text_color(TextScreen& screen, int color) {
    const bool blink = (color & 0x10) != 0;  // 16 to 31
    // The background comes from the present attribute and is kept; a colour from 0 to 15 also ends
    // blinking.
    screen.attribute = pc::attribute_of(color, pc::background_of(screen.attribute), blink);
}

void set_background(TextScreen& screen, int color) {
    screen.attribute = pc::attribute_of(pc::text_color_of(screen.attribute), color, pc::is_blinking(screen.attribute));
}

void move_cursor(TextScreen& screen, int column, int row) {
    const ScreenRect& a = screen.area;
    const int absolute_column = a.left + column - 1;
    const int absolute_row = a.top + row - 1;
    // In an area from column 10 to 20, column 11 becomes 10 + 11 - 1 = 20 and is accepted, while
    // 12 is ignored and the cursor stays.
    if (column < 1 || row < 1 || absolute_column > a.right || absolute_row > a.bottom) {
        return;
    }
    screen.cursor_column = absolute_column;
    screen.cursor_row = absolute_row;
}

int cursor_column_in_area(const TextScreen& screen) {
    // Undoes the sum in `move_cursor`: absolute column 20 in an area starting at 10 reports 11.
    return screen.cursor_column - screen.area.left + 1;
}

int cursor_row_in_area(const TextScreen& screen) {
    return screen.cursor_row - screen.area.top + 1;
}

void clear_area(TextScreen& screen) {
    const ScreenRect& a = screen.area;
    for (int row = a.top; row <= a.bottom; ++row) {
        for (int column = a.left; column <= a.right; ++column) {
            screen.cells[cell_index(column, row)] = blank_cell(screen);
        }
    }
    screen.cursor_column = a.left;
    screen.cursor_row = a.top;
}

void clear_to_end_of_row(TextScreen& screen) {
    for (int column = screen.cursor_column; column <= screen.area.right; ++column) {
        screen.cells[cell_index(column, screen.cursor_row)] = blank_cell(screen);
    }
}

void write_line_end(TextScreen& screen) {
    screen.cursor_column = screen.area.left;
    if (screen.cursor_row < screen.area.bottom) {
        ++screen.cursor_row;
    } else {
        scroll_area_up(screen);
    }
}

void write_text(TextScreen& screen, std::string_view text) {
    for (char ch : text) {
        screen.cells[cell_index(screen.cursor_column, screen.cursor_row)] =
            Cell{static_cast<std::uint8_t>(ch), screen.attribute};
        if (screen.cursor_column < screen.area.right) {
            ++screen.cursor_column;
        } else {
            // The wrap comes as soon as the last column is filled, not with the next character.
            // Filling the area's bottom right cell therefore scrolls at once, and
            // `write_screen_line` with text exactly as wide as the area leaves an empty row below
            // it.
            write_line_end(screen);
        }
    }
}

void write_screen_line(TextScreen& screen, std::string_view text) {
    write_text(screen, text);
    write_line_end(screen);
}

void set_cursor_shape(TextScreen& screen, std::uint8_t start, std::uint8_t end) {
    screen.cursor_start = start;
    screen.cursor_end = end;
}

bool is_cursor_visible(const TextScreen& screen) {
    return (screen.cursor_start & kCursorHiddenBit) == 0;
}

}  // namespace plume
