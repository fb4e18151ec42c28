// Edits one text in place, in a field that starts at the cursor, with the
// settings in ui.editor. Enter keeps the edited text; Esc gives back the
// text as it was (or empties it with esc_clears).
#pragma once

#include <string>

#include "support/short_string.h"
#include "ui/ui.h"

namespace plume {

// One edit in progress; positions are 1-based.
struct LineEdit {
    std::string text;  // the working copy
    int max_length = 0;
    int width = 0;  // columns of the field on the screen
    bool scrolls = false;
    int pos = 1;   // the cursor's index in the text
    int left = 1;  // the index of the field's first column
    bool insert = true;
    int start_column = 1;
    int start_row = 1;
};

// What holds after every key, whatever the keys: the cursor within the
// text (1 to length + 1), a scrolling field showing the cursor, and the
// text within 255 characters. Typing never makes the text longer than
// max_length; only colour codes may, up to 255.
bool line_edit_holds(const LineEdit& edit);

// max_length: the number of positions at which typed characters are taken.
void edit_line(Ui& ui, Text& text, int max_length);

}  // namespace plume
