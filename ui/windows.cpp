/*
 * Draws framed windows and panels cell by cell in screen coordinates, and saves and restores the
 * cells beneath windows. open_window saves the window's rectangle plus one column and one row for
 * the shadow, clears the window and draws the frame, which leaves the interior as the active area.
 * restore_screen_area then puts the saved cells back and makes the whole screen active. Windows
 * that overlap have to be restored in the reverse order of opening, because each save holds what
 * the earlier windows had drawn. draw_panel saves nothing and leaves the active area alone.
 */
#include "ui/windows.h"

namespace plume {
namespace {

struct FrameGlyphs {
    std::uint8_t top_left, top_right, bottom_left, bottom_right, vertical, horizontal;
};

// The glyphs of styles 1 to 8; any other style is drawn in blanks.
constexpr std::array<FrameGlyphs, kFrameDoubleHorizontal> kFrameGlyphs = {{
    {218, 191, 192, 217, 179, 196},  // 1 single
    {201, 187, 200, 188, 186, 205},  // 2 double
    {176, 176, 176, 176, 176, 176},  // 3 light shade
    {177, 177, 177, 177, 177, 177},  // 4 medium shade
    {178, 178, 178, 178, 178, 178},  // 5 dark shade
    {219, 219, 219, 219, 219, 219},  // 6 full block
    {214, 183, 211, 189, 186, 196},  // 7 double vertical
    {213, 184, 212, 190, 179, 205},  // 8 double horizontal
}};
constexpr FrameGlyphs kBlankFrame = {32, 32, 32, 32, 32, 32};

constexpr std::uint8_t kTitleLeft = 181;   // ╡
constexpr std::uint8_t kTitleRight = 198;  // ╞

const FrameGlyphs& frame_glyphs(int style) {
    // This range check also guards the table's index: style 1 is entry 0 and style 8 is entry 7.
    if (style < kFrameSingle || style > kFrameDoubleHorizontal) {
        return kBlankFrame;
    }
    return kFrameGlyphs[static_cast<std::size_t>(style - kFrameSingle)];
}

using pc::attribute_of;

void put(TextScreen& screen, int column, int row, std::uint8_t character, std::uint8_t attribute) {
    write_cell(screen, column, row, Cell{character, attribute});
}

// Changes the colours only; the character stays, so what lies under a shadow can still be read.
void darken(TextScreen& screen, int column, int row) {
    Cell cell = read_cell(screen, column, row);
    cell.attribute = kShadowAttribute;
    write_cell(screen, column, row, cell);
}

// The title starts at a fixed place and is not cut. "Color" in a frame from column 28 to 52 puts
// the brackets at 30 and 38, the text at 32 to 36 and the plain edge from 39 on. A title longer
// than x2 - x1 - 7, here 17, would run over the right corner.
void draw_window_frame(TextScreen& screen, const WindowFrame& f, int title_fg, int title_bg) {
    const FrameGlyphs& s = frame_glyphs(f.frame_style);
    const std::uint8_t a = attribute_of(f.frame_color, f.background);
    const int title_length = static_cast<int>(f.title.size());
    set_active_area(screen, ScreenRect{});
    set_colors(screen, f.frame_color, f.background);
    put(screen, f.x1, f.y1, s.top_left, a);
    put(screen, f.x2, f.y1, s.top_right, a);
    put(screen, f.x1, f.y2, s.bottom_left, a);
    put(screen, f.x2, f.y2, s.bottom_right, a);
    if (f.shadow) {
        darken(screen, f.x2 + 1, f.y2);
    }
    put(screen, f.x1 + 1, f.y1, s.horizontal, a);
    // Without a title, nothing else fills the four columns that its brackets and blanks would
    // take; the loop below starts at x1 + 6.
    if (f.title.empty()) {
        for (int column = f.x1 + 2; column <= f.x1 + 5; ++column) {
            put(screen, column, f.y1, s.horizontal, a);
        }
    }
    for (int column = f.x1 + 6 + title_length; column <= f.x2 - 1; ++column) {
        put(screen, column, f.y1, s.horizontal, a);
    }
    for (int column = f.x1 + 1; column <= f.x2 - 1; ++column) {
        put(screen, column, f.y2, s.horizontal, a);
    }
    for (int row = f.y1 + 1; row <= f.y2 - 1; ++row) {
        put(screen, f.x1, row, s.vertical, a);
        put(screen, f.x2, row, s.vertical, a);
        if (f.shadow) {
            darken(screen, f.x2 + 1, row);
        }
    }
    if (f.shadow) {
        // Starts one column in from the left edge and ends one past the right, where it meets the
        // shadow at the side.
        for (int column = f.x1 + 1; column <= f.x2 + 1; ++column) {
            darken(screen, column, f.y2 + 1);
        }
    }
    if (!f.title.empty()) {
        const std::uint8_t t = attribute_of(title_fg, title_bg);
        int column = f.x1 + 2;
        put(screen, column++, f.y1, kTitleLeft, a);
        put(screen, column++, f.y1, ' ', t);
        for (char ch : f.title) {
            put(screen, column++, f.y1, static_cast<std::uint8_t>(ch), t);
        }
        put(screen, column++, f.y1, ' ', t);
        put(screen, column++, f.y1, kTitleRight, a);
        put(screen, column, f.y1, s.horizontal, a);
    }
    // Set last, as the frame was drawn with the whole screen active; what callers write next
    // counts from the interior's corner.
    set_active_area(screen, frame_interior(f));
    set_colors(screen, f.frame_color, f.background);
}

void repaint_frame(TextScreen& screen, const WindowFrame& frame, int title_fg, int title_bg) {
    set_active_area(screen, ScreenRect{frame.x1, frame.y1, frame.x2, frame.y2});
    set_colors(screen, frame.frame_color, frame.background);
    draw_window_frame(screen, frame, title_fg, title_bg);
}

}  // namespace

ScreenRect frame_interior(const WindowFrame& frame) {
    // Style 0 or less leaves no room for a border, so the whole rectangle is interior. A style
    // above 8 is drawn in blanks but still takes up its border cells.
    if (frame.frame_style <= 0) {
        return ScreenRect{frame.x1, frame.y1, frame.x2, frame.y2};
    }
    return ScreenRect{frame.x1 + 1, frame.y1 + 1, frame.x2 - 1, frame.y2 - 1};
}

// Cells are stored row by row without gaps, and restore_screen_area has to walk them in the same
// order with the same bound. Where the buffer is full the rest is left out, and restoring leaves
// those cells as they are. The corners are kept in 8 bits, so they must lie within 0 to 255.
void save_screen_area(const TextScreen& screen, ScreenSave& save, int x1, int y1, int x2, int y2) {
    save.x1 = static_cast<std::uint8_t>(x1);
    save.y1 = static_cast<std::uint8_t>(y1);
    save.x2 = static_cast<std::uint8_t>(x2);
    save.y2 = static_cast<std::uint8_t>(y2);
    std::size_t index = 0;
    for (int row = y1; row <= y2; ++row) {
        for (int column = x1; column <= x2 && index < save.cells.size(); ++column) {
            save.cells[index++] = read_cell(screen, column, row);
        }
    }
}

void restore_screen_area(TextScreen& screen, const ScreenSave& save) {
    set_active_area(screen, ScreenRect{});
    set_colors(screen, pc::kYellow, pc::kBlack);
    std::size_t index = 0;
    for (int row = save.y1; row <= save.y2; ++row) {
        for (int column = save.x1; column <= save.x2 && index < save.cells.size(); ++column) {
            write_cell(screen, column, row, save.cells[index++]);
        }
    }
}

void open_window(TextScreen& screen, ScreenSave& save, const WindowFrame& frame) {
    // Has to come before clear_area, which wipes the cells to be saved. The extra column and row
    // are taken whether or not the frame has a shadow.
    save_screen_area(screen, save, frame.x1, frame.y1, frame.x2 + 1, frame.y2 + 1);
    set_active_area(screen, ScreenRect{frame.x1, frame.y1, frame.x2, frame.y2});
    set_colors(screen, frame.frame_color, frame.background);
    clear_area(screen);
    draw_window_frame(screen, frame, pc::kYellow, pc::kBlue);
}

void repaint_frame_dimmed(TextScreen& screen, const WindowFrame& frame) {
    repaint_frame(screen, frame, pc::kLightGrey, pc::kBlack);
}

void repaint_frame_normal(TextScreen& screen, const WindowFrame& frame) {
    repaint_frame(screen, frame, pc::kYellow, pc::kBlue);
}

// The top and left edges take one colour, the right and bottom edges the other. The upper right
// corner goes with the right edge, the lower left corner with the left one.
void draw_panel(TextScreen& screen, const PanelFrame& panel) {
    const auto [x1, y1, x2, y2, style, background, upper_left_color, lower_right_color, caption] = panel;
    const std::uint8_t upper = attribute_of(upper_left_color, background);
    const std::uint8_t lower = attribute_of(lower_right_color, background);
    // The last row inside the border. With y1 at 5 and y2 at 10, style 2 has its inside in rows 6
    // to 8, the bottom edge in row 9 and the caption in row 10; style 1 has rows 6 to 9 and the
    // edge in row 10.
    const int last = style >= 2 ? y2 - 2 : y2 - 1;
    set_colors(screen, upper_left_color, background);
    put(screen, x1, y1, 218, upper);
    for (int column = x1 + 1; column <= x2 - 1; ++column) {
        put(screen, column, y1, 196, upper);
    }
    put(screen, x2, y1, 191, lower);
    for (int row = y1 + 1; row <= last; ++row) {
        put(screen, x1, row, 179, upper);
        for (int column = x1 + 1; column <= x2 - 1; ++column) {
            put(screen, column, row, ' ', upper);
        }
        put(screen, x2, row, 179, lower);
        darken(screen, x2 + 1, row);
    }
    put(screen, x1, last + 1, 192, upper);
    for (int column = x1 + 1; column <= x2 - 1; ++column) {
        put(screen, column, last + 1, 196, lower);
    }
    put(screen, x2, last + 1, 217, lower);
    darken(screen, x2 + 1, last + 1);
    if (style >= 2) {
        for (int column = x1; column <= x2; ++column) {
            put(screen, column, y2, ' ', upper);
        }
        darken(screen, x2 + 1, y2);
        const int room = (x2 - x1 + 1) - static_cast<int>(caption.size());
        // An odd remainder moves the caption one column further left. In a panel of 20 columns, a
        // caption of 5 leaves a room of 15 and starts at x1 + 7 - 1, with 6 blanks before it and 9
        // after.
        int column = x1 + room / 2 - room % 2;
        for (char ch : caption) {
            put(screen, column++, y2, static_cast<std::uint8_t>(ch), attribute_of(pc::kDarkGrey, background));
        }
    }
    for (int column = x1 + 1; column <= x2 + 1; ++column) {
        darken(screen, column, y2 + 1);
    }
    // Only the text colour changes; the panel's background stays in force for what is written
    // next.
    set_text_color(screen, pc::kLightGrey);
}

void set_colors(TextScreen& screen, int text_color, int background) {
    set_text_color(screen, text_color);
    set_background(screen, background);
}

// Starts higher than the overwrite cursor and ends at the same line, so the taller cursor means
// insert mode.
void show_insert_cursor(TextScreen& screen, const DisplayInfo& display) {
    if (display.is_color) {
        set_cursor_shape(screen, 4, 7);
    } else {
        set_cursor_shape(screen, 8, 13);
    }
}

void show_overwrite_cursor(TextScreen& screen, const DisplayInfo& display) {
    if (display.is_color) {
        set_cursor_shape(screen, 6, 7);
    } else {
        set_cursor_shape(screen, 12, 13);
    }
}

}  // namespace plume
