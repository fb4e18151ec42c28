// What the setup program learns of the display at start-up.
#pragma once

#include "platform/text_screen.h"

namespace plume {

struct DisplayInfo {
    bool is_color = true;  // false only for the monochrome text mode 7
};

DisplayInfo detect_display(const TextScreen& screen);

// There is no mouse driver to reset on Linux, and the setup program asks
// for no mouse reports; kept so that start-up reads as it always has.
void reset_mouse_driver();

}  // namespace plume
