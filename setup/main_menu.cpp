/*
 * Opens the menu window, runs a selection list in it and hands Enter on an item to the
 * configuration editor or to the about box. Either one runs between two repaints of the menu's
 * frame, dark grey while it is open and normal afterwards, and then control is back in the list,
 * which Esc ends. The menu and the about box each keep what they cover in a ScreenSave of their
 * own and put it back before they return.
 */
#include "setup/main_menu.h"

#include <array>
#include <string>

#include "setup/config_editor.h"
#include "setup/selection_list.h"
#include "support/product_version.h"
#include "ui/windows.h"

namespace plume {
namespace {

// The order fixes the item numbers, counted from 1, that run_main_menu tests: 1 is the editor,
// anything else the about box. The blank at the end of the first text brings both to 19
// characters.
constexpr std::array<SelectionItem, 2> kMenuItems = {{
    {"Edit Configuration ", "Edit the configuration for Plumewhistler"},
    {"About Plumewhistler", "Show the version and the makers of Plumewhistler"},
}};

constexpr WindowFrame kMenuWindow = standard_window(29, 10, 51, 15, "Plumewhistler");
constexpr WindowFrame kAboutWindow = standard_window(5, 8, 76, 20, "About Plumewhistler");

// The about box's lines: 43 (with a version of four characters), 67 and 54
// columns.
constexpr std::string_view kAboutTitle = "                        Plumewhistler v";
constexpr std::string_view kAboutNotice = " Copyright (c) 2026 the Plumewhistler Team. Thoughts for your BBS. ";
constexpr std::string_view kAboutCredit = "             Made with g++, CMake, ncurses, GoogleTest";
// A version text of another length stops the build here, so that the blanks in front of the title
// are counted again.
static_assert(kAboutTitle.size() + kProductVersion.size() == 43);
static_assert(kAboutNotice.size() == 67);
static_assert(kAboutCredit.size() == 54);

// The active area is reset first because cursor positions count within it. The cursor stays in
// column 1 with yellow on black set, which show_about_box relies on for its prompt.
void clear_status_row(TextScreen& screen) {
    set_active_area(screen, ScreenRect{});
    set_colors(screen, pc::kYellow, pc::kBlack);
    move_cursor(screen, 1, kScreenRows);
    clear_to_end_of_row(screen);
}

void write_at(TextScreen& screen, int column, int row, int fg, std::string_view text) {
    move_cursor(screen, column, row);
    set_colors(screen, fg, pc::kBlack);
    write_text(screen, text);
}

// Runs a sub-screen with the menu's frame dimmed underneath.
template <typename SubScreen>
void run_dimmed(Ui& ui, SubScreen sub_screen) {
    WindowFrame dimmed = kMenuWindow;
    dimmed.frame_color = pc::kDarkGrey;
    repaint_frame_dimmed(ui.screen, dimmed);
    sub_screen();
    repaint_frame_normal(ui.screen, kMenuWindow);
}

}  // namespace

void show_about_box(Ui& ui) {
    clear_status_row(ui.screen);
    // Written before the window opens, while positions still count from the whole screen.
    write_text(ui.screen, "Press any key to continue...");
    ScreenSave save;
    open_window(ui.screen, save, kAboutWindow);
    write_at(ui.screen, 2, 2, pc::kYellow, std::string(kAboutTitle) + std::string(kProductVersion));
    write_at(ui.screen, 2, 4, pc::kLightCyan, kAboutNotice);
    write_at(ui.screen, 2, 9, pc::kCyan, kAboutCredit);
    ui.keyboard.read_code();
    // The second code of an extended key and keys typed ahead go too.
    while (ui.keyboard.key_pressed()) {
        ui.keyboard.read_code();
    }
    restore_screen_area(ui.screen, save);
    // The row is only blanked: the selection list writes its own status line on the next turn of
    // its loop.
    clear_status_row(ui.screen);
}

void run_main_menu(SetupContext& setup) {
    Ui& ui = setup.ui;
    ScreenSave save;
    open_window(ui.screen, save, kMenuWindow);
    // open_window has left the active area at the window's interior. It is copied into the list
    // now, because the status line and the sub-screens change it later.
    SelectionList list{kMenuItems, ui.screen.area};
    run_selection_list(ui, list, [&](int item) {
        if (item == 1) {
            run_dimmed(ui, [&] { edit_configuration(setup); });
        } else {
            run_dimmed(ui, [&] { show_about_box(ui); });
        }
        return false;
    });
    restore_screen_area(ui.screen, save);
}

}  // namespace plume
