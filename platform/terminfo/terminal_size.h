// The size of the terminal on standard output, as the full screen reads it
// at the start and after each SIGWINCH.
#pragma once

#include "platform/terminfo/terminal_painter.h"

namespace plume {

// False where the terminal tells none. A dimension that reads 0 keeps the
// value `size` had.
bool terminal_size(TerminalSize& size);

}  // namespace plume
