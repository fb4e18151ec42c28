// Saved screen areas, framed windows with titles and drop shadows, the
// panel box, colours and cursor shapes, all in screen coordinates (columns
// 1 to 80, rows 1 to 25).
//
// A window is a rectangle, the ScreenSave its caller keeps until it closes
// the window with restore_screen_area, and the active area it leaves.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "platform/text_screen.h"
#include "support/display_info.h"

namespace plume {

struct ScreenSave {
    std::array<Cell, kScreenCells> cells{};
    std::uint8_t x1 = 1;
    std::uint8_t y1 = 1;
    std::uint8_t x2 = 1;
    std::uint8_t y2 = 1;
};

struct WindowFrame {
    int x1, y1, x2, y2;
    int frame_color;
    int background;
    int frame_style;
    std::string_view title;
    bool shadow;
};

inline constexpr std::uint8_t kShadowAttribute = 0x08;

void save_screen_area(const TextScreen& screen, ScreenSave& save, int x1, int y1, int x2, int y2);
// Writes the cells back; the whole screen becomes the active area (cursor
// at 1,1) and the colours 14 on 0.
void restore_screen_area(TextScreen& screen, const ScreenSave& save);

// Saves the rectangle with the shadow's column and row, clears it, draws
// frame, title and shadow, and leaves the interior as the active area (the
// whole rectangle for style 0 or less).
void open_window(TextScreen& screen, ScreenSave& save, const WindowFrame& frame);
// Draw the frame again, title in 7 on 0 or 14 on 1; the interior keeps its
// contents and becomes the active area again.
void repaint_frame_dimmed(TextScreen& screen, const WindowFrame& frame);
void repaint_frame_normal(TextScreen& screen, const WindowFrame& frame);

// A flat box with a three-dimensional single-line edge and a drop shadow;
// style 2 or more adds a caption row as its last row.
void draw_panel(TextScreen& screen, int x1, int y1, int x2, int y2, int style, int background, int upper_left_color,
                int lower_right_color, std::string_view caption);

void set_colors(TextScreen& screen, int text_color, int background);
void show_insert_cursor(TextScreen& screen, const DisplayInfo& display);
void show_overwrite_cursor(TextScreen& screen, const DisplayInfo& display);

}  // namespace plume
