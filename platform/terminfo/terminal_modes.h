// The terminal device's modes as the full screen needs them.
#pragma once

#include <termios.h>

namespace plume {

// The terminal's modes for a full screen: every byte as it comes (no line
// editing, no signal keys, no flow control), nothing echoed or translated.
termios screen_mode(const termios& shell_mode);

}  // namespace plume
