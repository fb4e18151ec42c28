// Edits one text in place, in a field that starts at the cursor, with the
// settings in ui.editor. Enter keeps the edited text; Esc gives back the
// text as it was (or empties it with esc_clears).
#pragma once

#include "support/short_string.h"
#include "ui/ui.h"

namespace plume {

// max_length: the number of positions at which typed characters are taken.
void edit_line(Ui& ui, Text& text, int max_length);

}  // namespace plume
