// The BBS packages: one table of everything both programs know of each
// type, from its code in PLUME.CFG to the text of plumecfg's pick list.
#pragma once

#include <span>
#include <string_view>

#include "support/short_string.h"

namespace plume {

enum class BbsType { Spitfire, Renegade, Velta, PCBoard, Wildcat, Telegard, RaBbs, None };

struct BbsTypeEntry {
    BbsType type;
    std::string_view code;          // in PLUME.CFG, upper case
    std::string_view start_code;    // first code line of a display file; empty: no line at all
    std::string_view end_code;      // last code line; empty: no line at all
    std::string_view console_line;  // plume's panel after the ANSI display; empty: nothing shown
    std::string_view pick_label;    // plumecfg's pick list; empty: not offered there
    std::string_view pick_help;     // plumecfg's status line for that entry
    std::string_view field_label;   // plumecfg's BBS Type field; empty: shown as None
};

// Every type; those that plumecfg's pick list offers come first, in its order.
std::span<const BbsTypeEntry> bbs_types();
const BbsTypeEntry& bbs_type_entry(BbsType type);

// Letters a to z upper-cased, then compared whole; anything else is None.
BbsType bbs_type_from_code(const Text& code);

}  // namespace plume
