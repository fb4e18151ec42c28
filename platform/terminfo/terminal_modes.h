// The terminal device as the full screen needs it: its modes, its size,
// its encoding and the signals that are answered among its keys.
#pragma once

#include <signal.h>
#include <termios.h>

#include "platform/terminfo/terminal_painter.h"

namespace plume {

// The terminal's modes for a full screen: every byte as it comes (no line
// editing, no signal keys, no flow control), nothing echoed or translated.
termios screen_mode(const termios& shell_mode);

// The size of the terminal on standard output; false where it tells none.
// A dimension that reads 0 keeps the value `size` had.
bool terminal_size(TerminalSize& size);

// Sets the whole process's locale from the environment (LANG, LC_*), whose
// encoding the terminal speaks; true where that is UTF-8.
bool set_locale_from_environment();

// The signals that the terminal answers among the keys: SIGWINCH, SIGTSTP
// and SIGCONT.
sigset_t terminal_signals();

}  // namespace plume
