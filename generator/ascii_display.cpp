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

std::string title_line(std::string_view version) {
    return std::string("   \xB3  Plumewhistler v") + std::string(version) + repeated(' ', 22) +
           std::string(pad_to_width(Text(kNotice), kNoticeWidth, ' ').view()) + "  \xB3\xDB";
}

}  // namespace

bool write_ascii_display(OutputFile& file, BbsType type, const ThoughtRecord& thought, std::string_view version,
                         int& error) {
    const std::string top = "   \xDA" + repeated('\xC4', 63) + "\xBF ";
    const std::string bottom = "   \xC0" + repeated('\xC4', 63) + "\xD9\xDB";
    const std::string shadow = "    " + repeated('\xDF', 65);
    const std::string thought_line = "    " + thought.to_string();
    const std::string title = title_line(version);
    const std::string_view lines[] = {
        " ", " ",          top, title, bottom, shadow, " ", "    Just a thought for you... ",
        " ", thought_line, " ", " ",   " ",    " ",
    };
    if (!write_bbs_start_code(file, type, error)) {
        return false;
    }
    for (std::string_view line : lines) {
        if (!write_text_line(file, line, error)) {
            return false;
        }
    }
    return write_bbs_end_code(file, type, error);
}

}  // namespace plume
