// Three small modal dialogs: a yes/no question and a timed message in a
// one-row box centred on row 13, and the colour-sequence box the line
// editor opens for Ctrl-P. Each leaves the screen as it found it, with the
// whole screen active, the cursor at 1,1 and colours 14 on 0.
#pragma once

#include <string_view>

#include "support/short_string.h"
#include "ui/ui.h"

namespace plume {

// Enter or Y is yes (the default, shown as "Yes"); Esc or N is no.
bool ask_yes_no(Ui& ui, std::string_view question);
// Keys pressed meanwhile stay waiting.
void show_timed_message(Ui& ui, std::string_view text, int milliseconds);
// The digits entered (default "070"), or an empty text after Esc. The line
// editor's options come back as they were.
Text ask_color_sequence(Ui& ui);

}  // namespace plume
