// A screen rendered to a PNG in the PC's 8x16 font, 80 columns wide, by
// libansilove.
#pragma once

#include <string>

#include "platform/text_screen.h"

namespace plume {

// The PNG's bytes, or false with a reason.
bool render_png(const TextScreen& screen, std::string& png, std::string& problem);

}  // namespace plume
