// The controlling terminal, written to directly (as the PC wrote screen
// memory): the generator's status panel and the bell go here, whatever
// standard output is. With no controlling terminal (cron, a BBS event)
// every write goes nowhere.
//
// While it is open, the terminal gets its cursor and attributes back on
// every way out: at close, and on the terminating and crash signals (see
// signal_restore.h).
#pragma once

#include <string_view>

namespace plume {

struct TerminalDevice {
    int fd = -1;
};

TerminalDevice open_terminal_device();
void close_terminal_device(TerminalDevice& device);
void write_to_terminal(const TerminalDevice& device, std::string_view bytes);
// True when `fd` is the controlling terminal itself (standard error left
// on the screen), false when there is none or `fd` goes elsewhere.
bool is_the_terminal(const TerminalDevice& device, int fd);

}  // namespace plume
