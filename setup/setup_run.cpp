/*
 * Saves the screen, paints a shaded backdrop with a title panel, runs the main menu over it and
 * puts the old contents back. The SetupContext made here carries the toolkit and the files to the
 * menu and the editor, with configuration values that start empty, as nothing here reads
 * PLUME.CFG. The save has to come before the backdrop, which paints over what the screen showed.
 */
#include "setup/setup_run.h"

#include <string>

#include "setup/main_menu.h"
#include "support/console_helpers.h"
#include "support/display_info.h"
#include "support/product_version.h"
#include "ui/windows.h"

namespace plume {
namespace {

constexpr std::string_view kNotice = "Copyright (c) 2026 the Plumewhistler Team. Thoughts for your BBS. ";
// Written from column 3, 66 characters end in column 68, inside the panel's right edge at 78.
static_assert(kNotice.size() == 66);

void draw_backdrop(TextScreen& screen) {
    set_active_area(screen, ScreenRect{});
    set_colors(screen, pc::kLightGrey, pc::kBlack);
    clear_area(screen);
    // 79 columns on 24 rows leave the last column and the status line's row without shade.
    const std::string shade(79, '\xB0');
    for (int row = 1; row <= 24; ++row) {
        write_screen_line(screen, shade);
    }
}

void draw_title_panel(TextScreen& screen) {
    draw_panel(screen, PanelFrame{
                           .x1 = 1,
                           .y1 = 1,
                           .x2 = 78,
                           .y2 = 4,
                           .style = 1,
                           .background = pc::kCyan,
                           .upper_left_color = pc::kBlack,
                           .lower_right_color = pc::kLightCyan,
                           .caption = "",
                       });
    move_cursor(screen, 3, 2);
    set_colors(screen, pc::kWhite, pc::kCyan);
    write_text(screen, "Plumewhistler Setup v" + std::string(kProductVersion));
    move_cursor(screen, 3, 3);
    write_text(screen, kNotice);
}

}  // namespace

int run_setup(Ui& ui, FileSystem& files) {
    ui.display = detect_display(ui.screen);
    reset_mouse_driver();
    set_cursor_visible(ui.screen, false);
    // Taken before the backdrop moves the cursor. Only the row is kept: at the end the cursor goes
    // to column 1 of it.
    const int start_row = ui.screen.cursor_row;
    ScreenSave whole_screen;
    save_screen_area(ui.screen, whole_screen, 1, 1, kScreenColumns, kScreenRows);
    draw_backdrop(ui.screen);
    draw_title_panel(ui.screen);

    SetupContext setup{ui, files, {}};
    run_main_menu(setup);

    restore_screen_area(ui.screen, whole_screen);
    move_cursor(ui.screen, 1, start_row);
    set_colors(ui.screen, pc::kLightGrey, pc::kBlack);
    set_cursor_visible(ui.screen, true);
    return 0;
}

}  // namespace plume
