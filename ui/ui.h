// The toolkit's world: the screen model it draws on, the keyboard, the
// delay, what the display is, and the line editor's options.
#pragma once

#include "platform/keyboard.h"
#include "platform/speaker.h"
#include "platform/text_screen.h"
#include "support/display_info.h"
#include "ui/line_editor_options.h"

namespace plume {

struct LineEdit;

struct Ui {
    TextScreen& screen;
    Keyboard& keyboard;
    Speaker& speaker;
    DisplayInfo display;
    LineEditorOptions editor;
    // While the colour-sequence box is open, Ctrl-P in its number field
    // opens no second box (boxes in boxes would nest without end).
    bool color_box_open = false;
    // The edit in progress while edit_line waits for a key (the innermost
    // one), for those who watch it; null otherwise.
    const LineEdit* current_edit = nullptr;
};

// Reads one key: a plain code, or for an extended key its scan code with
// `extended` set.
struct Key {
    std::uint8_t code;
    bool extended;
};
Key read_key(Keyboard& keyboard);

}  // namespace plume
