/*
 * Puts the package table's texts to use, as code lines in a display's bytes and as a line on the
 * console. Both displays go through the same append functions, so a package's codes are identical
 * in each.
 */
#include "generator/bbs_codes.h"

#include "platform/pc_colors.h"
#include "platform/text_file.h"

namespace plume {
namespace {

void append_code_line(std::string& bytes, std::string_view code) {
    // Without this test a type that has no code would still add a bare line end.
    if (!code.empty()) {
        append_text_line(bytes, code);
    }
}

}  // namespace

void append_bbs_start_code(std::string& bytes, BbsType type) {
    append_code_line(bytes, bbs_type_entry(type).start_code);
}

void append_bbs_end_code(std::string& bytes, BbsType type) {
    append_code_line(bytes, bbs_type_entry(type).end_code);
}

void show_bbs_status_line(Console& console, BbsType type) {
    console.move_cursor(5, 7);
    const std::string_view line = bbs_type_entry(type).console_line;
    if (!line.empty()) {
        console.set_text_color(pc::kWhite);
        console.write_text(line);
        console.write_line_end();
    }
}

}  // namespace plume
