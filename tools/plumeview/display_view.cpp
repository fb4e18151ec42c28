/*
 * Turns the bytes of a display file into a drawn screen, and a drawn screen back into text.
 * view_display strips the code lines and hands the rest to the ANSI interpreter; the two screen
 * writers then read the resulting cells, using last_shown_row and last_shown_column to decide
 * where to stop. looks_like_display applies the same stripping, so a file is judged on the bytes
 * that would be drawn. Nothing is kept between calls.
 */
#include "tools/plumeview/display_view.h"

#include "config/bbs_types.h"
#include "platform/ansi_interpreter.h"
#include "platform/cp437.h"
#include "platform/ecma48.h"
#include "platform/pc_colors.h"

namespace plume {
namespace {

constexpr std::string_view kLineEnd = "\r\n";
constexpr Cell kBlank{};

bool is_start_code(std::string_view line) {
    for (const BbsTypeEntry& entry : bbs_types()) {
        // An empty code is passed over, or a blank line would match it and be taken out.
        if (!entry.start_code.empty() && line == entry.start_code) {
            return true;
        }
    }
    return false;
}

bool is_end_code(std::string_view line) {
    for (const BbsTypeEntry& entry : bbs_types()) {
        if (!entry.end_code.empty() && line == entry.end_code) {
            return true;
        }
    }
    return false;
}

// Removes the line that starts at `start` when it is a start code.
void drop_start_code_at(std::string& bytes, std::size_t start) {
    // A last line without a line end gives npos and is left in place.
    const std::size_t end = bytes.find(kLineEnd, start);
    if (end != std::string::npos && is_start_code(std::string_view(bytes).substr(start, end - start))) {
        bytes.erase(start, end - start + kLineEnd.size());
    }
}

}  // namespace

std::string strip_bbs_codes(std::string_view display) {
    // Where the codes stand is known: so only there are lines taken out.
    std::string stripped(display);
    // A display that opens with the blank line has its start code second, at offset 3, just past
    // the space, CR and LF; otherwise the code can only be the first line.
    const bool ansi = stripped.rfind(" \r\n", 0) == 0;
    drop_start_code_at(stripped, ansi ? 3 : 0);
    if (stripped.size() >= kLineEnd.size() && stripped.compare(stripped.size() - 2, 2, kLineEnd) == 0) {
        // The search begins before the final line end, to find the one ahead of it. For
        // "A\r\nEND\r\n" (8 bytes) it finds offset 1, so the last line starts at 3 and is 3 long.
        const std::size_t previous = stripped.rfind(kLineEnd, stripped.size() - 3);
        const std::size_t start = previous == std::string::npos ? 0 : previous + kLineEnd.size();
        if (is_end_code(std::string_view(stripped).substr(start, stripped.size() - 2 - start))) {
            stripped.erase(start);
        }
    }
    return stripped;
}

int last_shown_row(const TextScreen& screen) {
    for (int row = kScreenRows; row >= 1; --row) {
        for (int column = 1; column <= kScreenColumns; ++column) {
            if (!(read_cell(screen, column, row) == kBlank)) {
                return row;
            }
        }
    }
    return 0;
}

int last_shown_column(const TextScreen& screen, int row, bool colors_count) {
    for (int column = kScreenColumns; column >= 1; --column) {
        const Cell cell = read_cell(screen, column, row);
        // Without colors_count, a space or a 0 is passed over whatever its colours, so a row
        // holding only coloured blanks gives 0 here though last_shown_row counts it.
        if (colors_count ? !(cell == kBlank) : cell.character != ' ' && cell.character != 0) {
            return column;
        }
    }
    return 0;
}

bool looks_like_display(std::string_view bytes) {
    // Both displays begin with a blank line once the package's start code
    // is left out.
    return bytes.size() <= kMaxDisplayBytes && bytes.find('\0') == std::string_view::npos &&
           strip_bbs_codes(bytes).rfind(" \r\n", 0) == 0;
}

TextScreen view_display(std::string_view display) {
    return interpret_ansi(strip_bbs_codes(display));
}

std::string screen_for_terminal(const TextScreen& screen) {
    std::string out(terminal_control(TerminalControl::LineWrapOff));
    const int rows = last_shown_row(screen);
    for (int row = 1; row <= rows; ++row) {
        std::uint8_t attribute = 0xFF;  // none yet
        const int columns = last_shown_column(screen, row, true);
        for (int column = 1; column <= columns; ++column) {
            const Cell cell = read_cell(screen, column, row);
            if (cell.attribute != attribute) {
                attribute = cell.attribute;
                out += terminal_colors_sequence(pc::text_color_of(attribute), pc::background_of(attribute),
                                                pc::is_blinking(attribute));
            }
            append_utf8(out, cp437_glyph(cell.character));
        }
        // Reset before the line end, so that no background colour runs on into the next line. The
        // terminal then no longer holds the row's colours, which is why `attribute` starts afresh
        // in each row.
        out += terminal_control(TerminalControl::ResetAttributes);
        out += kLineEnd;
    }
    out += terminal_control(TerminalControl::LineWrapOn);
    return out;
}

std::string screen_as_text(const TextScreen& screen) {
    std::string out;
    const int rows = last_shown_row(screen);
    for (int row = 1; row <= rows; ++row) {
        const int columns = last_shown_column(screen, row, false);
        for (int column = 1; column <= columns; ++column) {
            append_utf8(out, cp437_glyph(read_cell(screen, column, row).character));
        }
        out += '\n';
    }
    return out;
}

}  // namespace plume
