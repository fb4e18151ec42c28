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

#include "platform/pc_colors.h"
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

// Frame styles 1 to 8; any other style draws the frame in blanks, and one
// of 0 or less leaves the whole rectangle as the window's interior.
enum FrameStyle : int {
    kFrameSingle = 1,
    kFrameDouble,
    kFrameLightShade,
    kFrameMediumShade,
    kFrameDarkShade,
    kFrameFullBlock,
    kFrameDoubleVertical,
    kFrameDoubleHorizontal,
};

struct WindowFrame {
    int x1 = 1;
    int y1 = 1;
    int x2 = kScreenColumns;
    int y2 = kScreenRows;
    int frame_color = pc::kLightGrey;
    int background = pc::kBlack;
    int frame_style = kFrameSingle;
    std::string_view title;
    bool shadow = false;
};

// The look of every window of the setup program: a cyan double-horizontal
// frame on black with a shadow.
constexpr WindowFrame standard_window(int x1, int y1, int x2, int y2, std::string_view title) {
    return WindowFrame{
        .x1 = x1,
        .y1 = y1,
        .x2 = x2,
        .y2 = y2,
        .frame_color = pc::kCyan,
        .background = pc::kBlack,
        .frame_style = kFrameDoubleHorizontal,
        .title = title,
        .shadow = true,
    };
}

// The cells inside the frame: the active area an open window leaves.
ScreenRect frame_interior(const WindowFrame& frame);

inline constexpr std::uint8_t kShadowAttribute = pc::attribute_of(pc::kDarkGrey, pc::kBlack);

// The flat box of the title panel: a three-dimensional single-line edge
// (upper and left in one colour, lower and right in another) and a drop
// shadow; a style of 2 or more adds a caption row as its last row.
struct PanelFrame {
    int x1 = 1;
    int y1 = 1;
    int x2 = kScreenColumns;
    int y2 = kScreenRows;
    int style = 1;
    int background = pc::kBlack;
    int upper_left_color = pc::kWhite;
    int lower_right_color = pc::kDarkGrey;
    std::string_view caption;
};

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

void draw_panel(TextScreen& screen, const PanelFrame& panel);

void set_colors(TextScreen& screen, int text_color, int background);
void show_insert_cursor(TextScreen& screen, const DisplayInfo& display);
void show_overwrite_cursor(TextScreen& screen, const DisplayInfo& display);

}  // namespace plume
