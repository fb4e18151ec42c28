// The line editor's settings. Callers set them before an edit; they stay
// in force until a caller changes them.
#pragma once

#include <cstdint>

namespace plume {

struct LineEditorOptions {
    std::uint8_t visible_width = 0;  // 0: the field is max_length wide and does not scroll
    bool insert_mode = true;
    bool upper_case = false;        // typed a to z are stored as A to Z
    bool numeric_only = false;      // only 0 to 9, and "-" at the first position
    bool show_color_codes = false;  // the finished text is shown with its colours
    bool esc_clears = false;        // Esc empties the text instead of restoring it
    int active_fg = 0;
    int active_bg = 0;
    int idle_fg = 0;
    int idle_bg = 0;
};

}  // namespace plume
