#include "generator/bbs_codes.h"

#include <array>

#include "platform/text_file.h"

namespace plume {
namespace {

constexpr int kWhite = 15;

constexpr std::array<BbsDialect, 8> kDialects = {{
    {BbsType::Spitfire, "SF", "\x05\x0c\x02\x03", "\x10", " Adding Spitfire Features!   "},
    {BbsType::Renegade, "RG", "%CL", "%PA", " Adding Renegade Features!   "},
    {BbsType::Velta, "VL", "|CLS|", "|PAUSE|", " Adding Velta Features!        "},
    {BbsType::PCBoard, "PCB", "@CLS@", "@PAUSE@", " Adding PCboard Features!   "},
    {BbsType::Wildcat, "WC", "", "@PAUSE@", " Adding WildCat Features!     "},
    {BbsType::Telegard, "TG", "", "@9", " Adding Telegard 2.x Features! "},
    {BbsType::RaBbs, "RA", "", "\x01", " Adding R. A. BBS Features!      "},
    {BbsType::None, "", "", "", ""},
}};

bool write_code_line(OutputFile& file, std::string_view code, int& error) {
    return code.empty() || write_text_line(file, code, error);
}

}  // namespace

std::span<const BbsDialect> bbs_dialects() {
    return kDialects;
}

const BbsDialect& bbs_dialect(BbsType type) {
    for (const BbsDialect& dialect : kDialects) {
        if (dialect.type == type) {
            return dialect;
        }
    }
    return kDialects.back();
}

bool write_bbs_start_code(OutputFile& file, BbsType type, int& error) {
    return write_code_line(file, bbs_dialect(type).start_code, error);
}

bool write_bbs_end_code(OutputFile& file, BbsType type, int& error) {
    return write_code_line(file, bbs_dialect(type).end_code, error);
}

void show_bbs_status_line(Console& console, BbsType type) {
    console.move_cursor(5, 7);
    const std::string_view line = bbs_dialect(type).console_line;
    if (!line.empty()) {
        console.set_text_color(kWhite);
        console.write_text(line);
        console.write_line_end();
    }
}

}  // namespace plume
