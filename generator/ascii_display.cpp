/*
 * Builds the plain-text display in memory: the start code, fourteen fixed lines around the title
 * and the thought, and the end code.
 */
#include "generator/ascii_display.h"

#include <string>

#include "generator/bbs_codes.h"
#include "platform/text_file.h"
#include "support/text_helpers.h"

namespace plume {
namespace {

constexpr std::string_view kNotice = "Copyright (c) 2026";  // fills its 18 columns
constexpr std::uint8_t kNoticeWidth = 18;

std::string repeated(char ch, std::size_t count) {
    return std::string(count, ch);
}

// With a 4-character version, 17 + 4 + 22 + 18 + 2 = 63 columns lie between the bars, as many as
// in the borders; a longer or shorter version shifts the right bar.
std::string title_line(std::string_view version) {
    return std::string("   \xB3  Plumewhistler v") + std::string(version) + repeated(' ', 22) +
           std::string(pad_to_width(Text(kNotice), kNoticeWidth, ' ').view()) + "  \xB3\xDB";
}

}  // namespace

std::string ascii_display_bytes(BbsType type, const ThoughtRecord& thought, std::string_view version) {
    const std::string top = "   \xDA" + repeated('\xC4', 63) + "\xBF ";
    const std::string bottom = "   \xC0" + repeated('\xC4', 63) + "\xD9\xDB";
    // The box covers columns 4 to 68; these 65 characters start at column 5 and so end at 69,
    // below the block that closes the title and bottom lines.
    const std::string shadow = "    " + repeated('\xDF', 65);
    const std::string thought_line = "    " + thought.to_string();
    const std::string title = title_line(version);
    // The views point into the strings above, so each built line needs a named local that lives
    // until the loop is done.
    const std::string_view lines[] = {
        " ", " ",          top, title, bottom, shadow, " ", "    Just a thought for you... ",
        " ", thought_line, " ", " ",   " ",    " ",
    };
    std::string bytes;
    append_bbs_start_code(bytes, type);
    for (std::string_view line : lines) {
        append_text_line(bytes, line);
    }
    append_bbs_end_code(bytes, type);
    return bytes;
}

}  // namespace plume
