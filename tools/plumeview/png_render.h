// A screen rendered to a PNG in the PC's 8x16 font, 80 columns wide, by
// libansilove.
#pragma once

#include <string>

#include "platform/text_screen.h"

namespace plume {

// The PNG's bytes, or false with a reason; `error` is the errno where a
// write of the operating system failed (a file-size limit), else 0.
bool render_png(const TextScreen& screen, std::string& png, std::string& problem, int& error);

}  // namespace plume
