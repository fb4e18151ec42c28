// The list every menu of the setup program is made of: items in a window's
// interior, one highlighted, Up and Down to move (wrapping), Enter to act,
// Esc to leave, the selected item's help on the status line.
#pragma once

#include <functional>
#include <span>
#include <string_view>

#include "ui/ui.h"

namespace plume {

struct SelectionItem {
    std::string_view text;  // every item of one list has the same length
    std::string_view help;
};

struct SelectionList {
    std::span<const SelectionItem> items;
    ScreenRect interior;
    int selected = 1;
};

// Called for Enter on the selected item; true leaves the list.
using SelectionAction = std::function<bool(int item)>;

void run_selection_list(Ui& ui, SelectionList& list, const SelectionAction& on_enter);

// Row 25: "Esc" and the help in 14 on 0, "=Exit " in 7 on 0.
void write_status_line(TextScreen& screen, std::string_view help);

}  // namespace plume
