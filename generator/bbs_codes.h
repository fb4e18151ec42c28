// What each BBS package gets in the display files: a start code line, an
// end code line, and the line the console shows after the ANSI display.
#pragma once

#include <span>
#include <string_view>

#include "generator/generator_config.h"
#include "platform/console.h"
#include "platform/file_system.h"

namespace plume {

struct BbsDialect {
    BbsType type;
    std::string_view config_code;   // as PLUME.CFG names it, upper case
    std::string_view start_code;    // empty: no line at all
    std::string_view end_code;      // empty: no line at all
    std::string_view console_line;  // empty: nothing shown
};

std::span<const BbsDialect> bbs_dialects();
const BbsDialect& bbs_dialect(BbsType type);

bool write_bbs_start_code(OutputFile& file, BbsType type, int& error);
bool write_bbs_end_code(OutputFile& file, BbsType type, int& error);
// Moves to (5, 7) and, where the type has one, writes its line in white.
void show_bbs_status_line(Console& console, BbsType type);

}  // namespace plume
