/*
 * Holds a constant table of bulletin board types, each row joining a type to its code, its start
 * and end codes and the texts shown for it. One lookup goes from type to row and the other from a
 * code, as text, to type; both scan from the top and fall back to None, so neither has a failure
 * result for callers to test. The table lives as long as the program, so the references and spans
 * handed out stay valid and nothing is copied.
 */
#include "config/bbs_types.h"

#include <array>

#include "support/text_helpers.h"

namespace plume {
namespace {

// clang-format off
constexpr std::array<BbsTypeEntry, 8> kBbsTypes = {{
    {.type = BbsType::Velta, .code = "VL", .start_code = "|CLS|", .end_code = "|PAUSE|",
     .console_line = " Adding Velta Features!        ",
     .pick_label = "Velta   ", .pick_help = "Velta from Korvane                                      ",
     .field_label = "Velta                        "},
    {.type = BbsType::Spitfire, .code = "SF", .start_code = "\x05\x0c\x02\x03", .end_code = "\x10",
     .console_line = " Adding Spitfire Features!   ",
     .pick_label = "Spitfire", .pick_help = "Spitfire from Buffalo Creek Software                    ",
     .field_label = "Spitfire                     "},
    {.type = BbsType::PCBoard, .code = "PCB", .start_code = "@CLS@", .end_code = "@PAUSE@",
     .console_line = " Adding PCboard Features!   ",
     .pick_label = "PCboard ", .pick_help = "PCboard from Clark Development Company, Inc.            ",
     .field_label = "PCboard                      "},
    {.type = BbsType::Renegade, .code = "RG", .start_code = "%CL", .end_code = "%PA",
     .console_line = " Adding Renegade Features!   ",
     .pick_label = "Renegade", .pick_help = "Renegade from Quellmarsh                                ",
     .field_label = "Renegade                     "},
    {.type = BbsType::Telegard, .code = "TG", .start_code = "", .end_code = "@9",
     .console_line = " Adding Telegard 2.x Features! ",
     .pick_label = "Telegard", .pick_help = "Telegard from Dovecraft                                 ",
     .field_label = "Telegard                     "},
    {.type = BbsType::Wildcat, .code = "WC", .start_code = "", .end_code = "@PAUSE@",
     .console_line = " Adding WildCat Features!     ",
     .pick_label = "Wildcat!", .pick_help = "Wildcat! from Mustang Software, Inc.                    ",
     .field_label = "Wildcat!                     "},
    // plumecfg writes NONE for its UNLISTED entry; every unknown code is None too.
    {.type = BbsType::None, .code = "NONE", .start_code = "", .end_code = "",
     .console_line = "",
     .pick_label = "UNLISTED", .pick_help = "Unlisted BBS Software type                              ",
     .field_label = "None                         "},
    // RA reaches plume only from a file edited by other means.
    {.type = BbsType::RaBbs, .code = "RA", .start_code = "", .end_code = "\x01",
     .console_line = " Adding R. A. BBS Features!      ",
     .pick_label = "", .pick_help = "", .field_label = ""},
}};
// clang-format on
constexpr std::size_t kNoneIndex = 6;
// Ties the index to the table: None is the seventh row, so a row inserted above it without raising
// kNoneIndex stops the build instead of making the fallback return another type.
static_assert(kBbsTypes[kNoneIndex].type == BbsType::None);

}  // namespace

// The span follows table order and covers all eight rows, including RA, whose pick label, help and
// field label are empty; a caller that lists choices has to allow for that.
std::span<const BbsTypeEntry> bbs_types() {
    return kBbsTypes;
}

const BbsTypeEntry& bbs_type_entry(BbsType type) {
    for (const BbsTypeEntry& entry : kBbsTypes) {
        if (entry.type == type) {
            return entry;
        }
    }
    // Reached for a value that has no row. The None row has empty start and end codes and an empty
    // console line, so such a type adds no text from these.
    return kBbsTypes[kNoneIndex];
}

// The table's codes are all in upper case, so only the input is converted: "pcb" becomes "PCB" and
// gives PCBoard. A new row needs an upper-case code too, or it would not be found here.
BbsType bbs_type_from_code(const Text& code) {
    const Text upper = upper_case_copy(code);
    for (const BbsTypeEntry& entry : kBbsTypes) {
        if (upper == entry.code) {
            return entry.type;
        }
    }
    // An empty code ends here as well, since no row has one. The result is the same as for a
    // written "NONE", so a caller cannot tell an unknown code from a deliberate one.
    return BbsType::None;
}

}  // namespace plume
