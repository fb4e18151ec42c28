// An 80x25 model of PC text memory: the one screen model of both programs.
//
// Each cell holds a code page 437 character and an attribute byte
// (background * 16 + text colour, bit 7 blink). Cursor positions and the
// active area are (column, row), 1-based. The cursor is kept in absolute
// screen coordinates; the procedures that position it and report it work
// relative to the active area.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace plume {

inline constexpr int kScreenColumns = 80;
inline constexpr int kScreenRows = 25;
inline constexpr std::size_t kScreenCells = 2000;
static_assert(kScreenCells == static_cast<std::size_t>(kScreenColumns) * kScreenRows);

struct Cell {
    std::uint8_t character = ' ';
    std::uint8_t attribute = 0x07;
    bool operator==(const Cell&) const = default;
};

struct ScreenRect {
    int left = 1;
    int top = 1;
    int right = kScreenColumns;
    int bottom = kScreenRows;
};

inline constexpr int kVideoModeColor = 3;
inline constexpr int kVideoModeMonochrome = 7;

// Scan-line values of the cursor shape; a start value with bit 5 set hides it.
inline constexpr std::uint8_t kCursorHiddenBit = 0x20;

struct TextScreen {
    std::array<Cell, kScreenCells> cells{};
    ScreenRect area{};
    int cursor_column = 1;  // absolute
    int cursor_row = 1;     // absolute
    std::uint8_t attribute = 0x07;
    std::uint8_t cursor_start = 6;
    std::uint8_t cursor_end = 7;
    int video_mode = kVideoModeColor;
};

// Direct cell access, absolute coordinates; positions off the screen read
// as a blank and are not written.
Cell read_cell(const TextScreen& screen, int column, int row);
void write_cell(TextScreen& screen, int column, int row, Cell cell);

// The active area; a rectangle that does not fit the screen is ignored.
// Setting it moves the cursor to the area's top-left cell.
void set_active_area(TextScreen& screen, ScreenRect area);

// Text colour 0 to 15; 16 to 31 is that colour minus 16, blinking.
void set_text_color(TextScreen& screen, int color);
void set_background(TextScreen& screen, int color);

// Position relative to the active area; a position outside it is ignored.
void move_cursor(TextScreen& screen, int column, int row);
int cursor_column_in_area(const TextScreen& screen);
int cursor_row_in_area(const TextScreen& screen);

// Fills the area with blanks in the current colours; the cursor goes to (1, 1).
void clear_area(TextScreen& screen);
// Blanks from the cursor to the area's right edge; the cursor stays.
void clear_to_end_of_row(TextScreen& screen);

// Writes every byte as a glyph at the cursor in the current colours. Past
// the area's right edge writing goes on in the next row; past the bottom
// the area scrolls up one row.
void write_text(TextScreen& screen, std::string_view text);
// Moves to column 1 of the next row of the area, scrolling at the bottom.
void write_line_end(TextScreen& screen);
// The text, then the line end.
void write_screen_line(TextScreen& screen, std::string_view text);

void set_cursor_shape(TextScreen& screen, std::uint8_t start, std::uint8_t end);
bool is_cursor_visible(const TextScreen& screen);

}  // namespace plume
