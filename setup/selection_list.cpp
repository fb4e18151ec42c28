/*
 * Draws a list of items, moves the highlight with the arrow keys and calls back on Enter until the
 * callback or Esc ends it. Each turn of the loop repaints the selected item and the status line
 * before it reads a key. The other items are not repainted then, so a callback that draws over
 * them has to restore them itself.
 */
#include "setup/selection_list.h"

#include "ui/windows.h"

namespace plume {
namespace {

// Item n stands in column 2 of interior row n + 1, so item 1 is on row 2. The area is set on each
// call because the status line and the callbacks change it.
void write_item(Ui& ui, const SelectionList& list, int item, int fg, int bg) {
    set_active_area(ui.screen, list.interior);
    move_cursor(ui.screen, 2, item + 1);
    set_colors(ui.screen, fg, bg);
    write_text(ui.screen, list.items[static_cast<std::size_t>(item - 1)].text);
}

}  // namespace

void write_status_line(TextScreen& screen, std::string_view help) {
    set_active_area(screen, ScreenRect{});
    move_cursor(screen, 1, kScreenRows);
    set_colors(screen, pc::kYellow, pc::kBlack);
    // Cleared before the text, so that nothing of a longer help stays behind a shorter one.
    clear_to_end_of_row(screen);
    write_text(screen, "Esc");
    set_colors(screen, pc::kLightGrey, pc::kBlack);
    write_text(screen, "=Exit ");
    set_colors(screen, pc::kYellow, pc::kBlack);
    write_text(screen, help);
}

void run_selection_list(Ui& ui, SelectionList& list, const SelectionAction& on_enter) {
    const int count = static_cast<int>(list.items.size());
    for (int item = 1; item <= count; ++item) {
        write_item(ui, list, item, pc::kLightGrey, pc::kBlack);
    }
    // Starts at item 1 whatever the caller had set. The list needs at least one item, since its
    // text and help are read next.
    list.selected = 1;
    for (;;) {
        write_item(ui, list, list.selected, pc::kWhite, pc::kBlue);
        write_status_line(ui.screen, list.items[static_cast<std::size_t>(list.selected - 1)].help);
        set_active_area(ui.screen, list.interior);
        const Key key = read_key(ui.keyboard);
        if (key.extended && (key.code == scan::kUp || key.code == scan::kDown)) {
            // The old item loses its highlight before `selected` changes, as write_item needs its
            // number.
            write_item(ui, list, list.selected, pc::kLightGrey, pc::kBlack);
            if (key.code == scan::kUp) {
                list.selected = list.selected == 1 ? count : list.selected - 1;
            } else {
                list.selected = list.selected == count ? 1 : list.selected + 1;
            }
        } else if (!key.extended && key.code == kKeyEnter) {
            if (on_enter(list.selected)) {
                return;
            }
        } else if (!key.extended && key.code == kKeyEscape) {
            return;
        }
    }
}

}  // namespace plume
