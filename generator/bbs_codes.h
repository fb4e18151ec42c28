// What the BBS type adds to a display: a start code line, an end code line
// (each left out where the type has none), and the line that the console
// shows after the ANSI display.
#pragma once

#include <string>

#include "config/bbs_types.h"
#include "platform/console.h"

namespace plume {

void append_bbs_start_code(std::string& bytes, BbsType type);
void append_bbs_end_code(std::string& bytes, BbsType type);
// Moves to (5, 7) and, where the type has one, writes its line in white.
void show_bbs_status_line(Console& console, BbsType type);

}  // namespace plume
