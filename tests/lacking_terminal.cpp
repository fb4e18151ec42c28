/*
 * Plays the part of a terminal that can do no more than its terminfo entry says, so that output
 * can be checked against what would appear on such a screen. Bytes run through one parser, which
 * prints glyphs, moves the cursor or hands control sequences on, all acting on one shared state of
 * cells, cursor, look and modes. A sequence the entry lacks is noted in a list of faults but still
 * takes effect, so the screen stays comparable afterwards. The cells are then compared with the
 * glyphs meant to be painted, and the first mismatch is described in words.
 */
#include "lacking_terminal.h"

#include <algorithm>
#include <cstdint>

#include "platform/text_screen.h"

namespace plume::test {
namespace {

constexpr char kEscape = '\x1b';
// Stands for a parameter left empty, which digits can never produce; SGR reads it as 0, first_or
// as its fallback.
constexpr int kDefaultParameter = -1;

// Columns and rows count from 1 and are not checked here, so callers clamp them first. On a
// terminal 80 wide, column 3 of row 2 is index 82.
EmulatedCell& cell_at(LackingTerminal& t, int column, int row) {
    return t.cells[static_cast<std::size_t>((row - 1) * t.width + column - 1)];
}

// Colours do not count: they survive a move on a terminal without msgr, while these four are lost.
bool any_attribute(const TerminalLook& look) {
    return look.bold || look.dim || look.reverse || look.blink;
}

// A blank as an erase leaves it: the background colour only where the
// terminal erases in colour, no attribute.
EmulatedCell erased(const LackingTerminal& t) {
    return EmulatedCell{.text = " ",
                        .look = TerminalLook{.background = t.terminfo.erases_in_color ? t.look.background : kOwnColor}};
}

// Notes the fault and returns; the caller goes on to apply the effect.
void fault(LackingTerminal& t, std::string what) {
    t.faults.push_back(std::move(what));
}

// The rotation brings the top row to the end, where it is overwritten with blanks. The cursor
// stays where it is, and any scroll counts as a fault, whatever caused it.
void scroll_up(LackingTerminal& t) {
    std::rotate(t.cells.begin(), t.cells.begin() + t.width, t.cells.end());
    std::fill(t.cells.end() - t.width, t.cells.end(), erased(t));
    fault(t, "the screen scrolled");
}

// The step down of an automatic wrap. It bypasses move_to, so attributes survive it even without
// msgr; the caller sets the column.
void next_row(LackingTerminal& t) {
    if (t.row == t.height) {
        scroll_up(t);
    } else {
        ++t.row;
    }
}

void move_to(LackingTerminal& t, int column, int row);

// A line feed or an index: one row down (a move: attributes go where msgr
// is missing), scrolling at the bottom.
void move_down(LackingTerminal& t) {
    if (t.row == t.height) {
        scroll_up(t);
    } else {
        move_to(t, t.column, t.row + 1);
    }
}

// A cursor move: a terminal without msgr loses its attributes on the way.
void move_to(LackingTerminal& t, int column, int row) {
    // A move past an edge stops at it, so callers can pass sums such as t.column + n unchecked.
    t.column = std::clamp(column, 1, t.width);
    t.row = std::clamp(row, 1, t.height);
    // Any move cancels a wrap still due; otherwise the next glyph would land at the start of the
    // following row instead of at the cursor.
    t.wrap_pending = false;
    if (!t.terminfo.moves_in_attributes && any_attribute(t.look)) {
        t.look.bold = t.look.dim = t.look.reverse = t.look.blink = false;
    }
}

void print_glyph(LackingTerminal& t, const std::string& text) {
    // The wrap put off by the last column happens now. On such a terminal, filling the bottom
    // right cell scrolls nothing until one more glyph arrives.
    if (t.wrap_pending) {
        t.wrap_pending = false;
        t.column = 1;
        next_row(t);
    }
    // Copies from the right edge inwards, so each cell is read before it is overwritten; the row's
    // last cell drops off.
    if (t.inserting) {
        for (int c = t.width; c > t.column; --c) {
            cell_at(t, c, t.row) = cell_at(t, c - 1, t.row);
        }
    }
    const bool vt100_set = t.shifted_out ? t.g1_drawing : t.g0_drawing;
    const auto byte = static_cast<std::uint8_t>(text[0]);
    // True where the chosen character set shows another shape for the byte: "q" (0x71) in the
    // drawing set, but not "A" (0x41). A UTF-8 character of several bytes is never redrawn.
    const bool redrawn =
        text.size() == 1 && ((vt100_set && byte >= 0x5F && byte <= 0x7E) || (t.pc_font && byte >= 0x80));
    cell_at(t, t.column, t.row) =
        EmulatedCell{.text = text, .look = t.look, .in_set = vt100_set || t.pc_font, .redrawn = redrawn};
    t.last_glyph = text;
    // In the last column there are three outcomes: the wrap waits for the next glyph, it happens
    // at once (scrolling on the bottom row), or, with wrapping off, the cursor stays and the next
    // glyph overwrites this one.
    if (t.column < t.width) {
        ++t.column;
    } else if (t.wraps && t.terminfo.wraps_late) {
        t.wrap_pending = true;
    } else if (t.wraps) {
        t.column = 1;
        next_row(t);
    }
}

// Stays within one row and stops at the right edge, so a count of t.width means "to the end of the
// row" from any column.
void erase_cells(LackingTerminal& t, int column, int row, int count) {
    for (int c = column; c < column + count && c <= t.width; ++c) {
        cell_at(t, c, row) = erased(t);
    }
}

void select_graphic_rendition(LackingTerminal& t, const std::vector<int>& parameters) {
    for (std::size_t i = 0; i < parameters.size(); ++i) {
        const int p = parameters[i] == kDefaultParameter ? 0 : parameters[i];
        // In 38;5;12 the 5 and the 12 belong to the 38. They are skipped after use, since read
        // alone the 5 would turn on blinking and the 12 would be a fault.
        const bool indexed = (p == 38 || p == 48) && i + 2 < parameters.size() && parameters[i + 1] == 5;
        // Resets colours and attributes but not the PC font, which changes only with 10 and 11.
        if (p == 0) {
            t.look = TerminalLook{};
        } else if (p == 10 || p == 11) {
            t.pc_font = p == 11;
        } else if (p == 1) {
            t.look.bold = true;
        } else if (p == 2) {
            t.look.dim = true;
        } else if (p == 5) {
            t.look.blink = true;
        } else if (p == 7) {
            t.look.reverse = true;
        } else if (p >= 30 && p <= 37) {
            t.look.foreground = static_cast<short>(p - 30);
        } else if (p >= 90 && p <= 97) {
            // The bright colours follow the first eight: 92 becomes colour 10.
            t.look.foreground = static_cast<short>(p - 90 + 8);
        } else if (p == 39) {
            t.look.foreground = kOwnColor;
        } else if (p >= 40 && p <= 47) {
            t.look.background = static_cast<short>(p - 40);
        } else if (p >= 100 && p <= 107) {
            t.look.background = static_cast<short>(p - 100 + 8);
        } else if (p == 49) {
            t.look.background = kOwnColor;
        } else if (indexed) {
            (p == 38 ? t.look.foreground : t.look.background) = static_cast<short>(parameters[i + 2]);
            i += 2;
        } else {
            fault(t, "SGR " + std::to_string(p));
        }
        // Runs after each parameter, so a colour out of range is reported again for every later
        // parameter that leaves it set. With 8 colours, 92 is a fault; a count of 0 or less turns
        // the check off.
        if (t.terminfo.color_count > 0 &&
            (t.look.foreground >= t.terminfo.color_count || t.look.background >= t.terminfo.color_count)) {
            fault(t, "a colour the terminal does not have");
        }
    }
}

// An explicit 0 counts as absent, so CSI 0 C moves one column, just as CSI C does.
int first_or(const std::vector<int>& parameters, int fallback) {
    return parameters.empty() || parameters[0] == kDefaultParameter || parameters[0] == 0 ? fallback : parameters[0];
}

// The capability a control sequence needs, as the entry spells it: a
// sequence whose capability the entry lacks is a fault.
bool has_sequence(const std::string& capability, std::string_view prefix) {
    // Matches anywhere in the string, not just at its start, because the final byte comes after
    // the entry's parameter codes.
    return capability.find(prefix) != std::string::npos;
}

void control_sequence(LackingTerminal& t, char private_mark, const std::vector<int>& parameters, char intermediate,
                      char final_byte) {
    const Terminfo& e = t.terminfo;
    const int n = first_or(parameters, 1);
    const auto needs = [&](const std::string& capability, std::string_view prefix) {
        if (!has_sequence(capability, prefix)) {
            fault(t, std::string("CSI ") + final_byte + " which the entry does not have");
        }
    };
    if (intermediate == ' ' && final_byte == 'q') {
        needs(e.shape_set, " q");
        return;
    }
    // Handled before the switch, where h and l would be taken for insert mode. Mode 7 alone
    // changes the state here; cursor visibility is checked against the entry but not kept.
    if (private_mark == '?') {
        const int mode = first_or(parameters, 0);
        if (mode == 7) {
            needs(final_byte == 'h' ? e.wrap_on : e.wrap_off, "?7");
            t.wraps = final_byte == 'h';
        } else if (mode == 25) {
            needs(final_byte == 'h' ? e.cursor_show : e.cursor_hide, "?25");
        } else if (mode != 1049 && mode != 1 && mode != 12) {
            fault(t, "private mode " + std::to_string(mode));
        }
        return;
    }
    switch (final_byte) {
        case 'H':
            needs(e.move_to, "H");
            // The row comes first in the sequence, the column second: CSI 5;10H goes to column 10
            // of row 5, CSI 5H to column 1 of row 5, and CSI H to the top left.
            move_to(t, parameters.size() > 1 ? first_or({parameters[1]}, 1) : 1, n);
            break;
        case 'G':
        case '`':
            needs(e.move_to_column, std::string(1, final_byte));
            move_to(t, n, t.row);
            break;
        case 'C':
            needs(e.move_right, "C");
            move_to(t, t.column + n, t.row);
            break;
        case 'D':
            // The bracket is part of the search so that an entry holding ESC D does not pass for
            // this sequence.
            needs(e.move_left, "[D");
            move_to(t, t.column - n, t.row);
            break;
        case 'B':
            needs(e.move_down, "[B");
            move_to(t, t.column, t.row + n);  // stops at the bottom, never scrolls
            break;
        case 'K':
            needs(e.erase_row, "K");
            erase_cells(t, t.column, t.row, t.width);
            t.wrap_pending = false;
            break;
        case 'J':
            needs(e.erase_below, "J");
            erase_cells(t, t.column, t.row, t.width);
            for (int r = t.row + 1; r <= t.height; ++r) {
                erase_cells(t, 1, r, t.width);
            }
            t.wrap_pending = false;
            break;
        case 'X':
            needs(e.erase_cells, "X");
            erase_cells(t, t.column, t.row, n);
            t.wrap_pending = false;
            break;
        case 'b':
            needs(e.repeat_glyph, "b");
            if (t.last_glyph.empty()) {
                fault(t, "rep with nothing to repeat");
            }
            // Each repeat goes through print_glyph, so it wraps, inserts and takes the current
            // look as a typed glyph would.
            for (int i = 0; i < n && !t.last_glyph.empty(); ++i) {
                print_glyph(t, std::string(t.last_glyph));
            }
            break;
        case '@':
            if (!has_sequence(e.insert_blanks, "@") && !has_sequence(e.insert_blank, "@")) {
                fault(t, "ich which the entry does not have");
            }
            // Works from the right edge so that no cell is overwritten before it is copied. With
            // width 80, column 10 and n 3, cell 80 takes 77 and so on down to 13 taking 10; then
            // 10 to 12 are erased. If n reaches past the edge, nothing is copied and the rest of
            // the row is blanked.
            for (int c = t.width; c >= t.column + n; --c) {
                cell_at(t, c, t.row) = cell_at(t, c - n, t.row);
            }
            erase_cells(t, t.column, t.row, n);
            t.wrap_pending = false;
            break;
        case 'h':
        case 'l':
            if (first_or(parameters, 0) != 4) {
                fault(t, "mode " + std::to_string(first_or(parameters, 0)));
            }
            needs(final_byte == 'h' ? e.insert_mode_on : e.insert_mode_off, "4");
            t.inserting = final_byte == 'h';
            break;
        case 'm':
            select_graphic_rendition(t, parameters);
            break;
        default:
            fault(t, std::string("CSI ") + final_byte);
    }
}

// The length of a control sequence at `at` (after ESC [), taken.
std::size_t take_control_sequence(LackingTerminal& t, std::string_view bytes, std::size_t at) {
    char private_mark = 0;
    char intermediate = 0;
    std::vector<int> parameters;
    int value = kDefaultParameter;
    std::size_t i = at;
    if (i < bytes.size() && (bytes[i] == '?' || bytes[i] == '>')) {
        private_mark = bytes[i++];
    }
    for (; i < bytes.size(); ++i) {
        const char c = bytes[i];
        if (c >= '0' && c <= '9') {
            value = (value == kDefaultParameter ? 0 : value) * 10 + (c - '0');
        } else if (c == ';') {
            parameters.push_back(value);
            value = kDefaultParameter;
        } else if (c >= 0x20 && c <= 0x2F) {
            intermediate = c;
        } else {
            // The last parameter is added even when empty, so the list is never empty: CSI m gives
            // one default, which SGR takes as a reset, and CSI ;5H gives a default and 5.
            parameters.push_back(value);
            control_sequence(t, private_mark, parameters, intermediate, c);
            // An index into all of `bytes`, just past the final byte, where feed_terminal reads
            // on.
            return i + 1;
        }
    }
    // Unlike a split UTF-8 character, a control sequence is not carried over to the next call, so
    // a caller must feed it whole.
    fault(t, "a control sequence cut short");
    return bytes.size();
}

// A lead byte of 0xE2 announces three bytes. A stray continuation byte (0x80 to 0xBF) counts as
// one, so it is printed by itself rather than waiting for more.
std::size_t utf8_length(std::uint8_t lead) {
    return lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
}

}  // namespace

// Each cell starts out holding `fill`; a text that is never painted makes untouched cells show up
// in first_difference.
LackingTerminal lacking_terminal(const Terminfo& terminfo, bool utf8, int width, int height, std::string_view fill) {
    LackingTerminal t{.terminfo = terminfo, .utf8 = utf8, .width = width, .height = height};
    t.cells.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height),
                   EmulatedCell{.text = std::string(fill)});
    t.wraps = terminfo.wraps_at_margin;
    return t;
}

void feed_terminal(LackingTerminal& t, std::string_view bytes) {
    for (std::size_t i = 0; i < bytes.size();) {
        const auto byte = static_cast<std::uint8_t>(bytes[i]);
        // Collects a UTF-8 character until its lead byte's length is reached, across calls if need
        // be. Once begun, it takes the next bytes whatever they are, even an escape. Without utf8,
        // a high byte is printed as a glyph of its own.
        if (!t.partial.empty() || (t.utf8 && byte >= 0x80)) {
            t.partial += bytes[i++];
            if (t.partial.size() == utf8_length(static_cast<std::uint8_t>(t.partial[0]))) {
                print_glyph(t, t.partial);
                t.partial.clear();
            }
            continue;
        }
        ++i;
        // An escape that ends the input fails this test and falls through to the control byte
        // fault below.
        if (byte == kEscape && i < bytes.size()) {
            // ESC ( and ESC ) take one more byte: "0" puts the drawing set in G0 or G1, anything
            // else takes it out. ESC 7, 8, = and > are accepted without effect.
            const char next = bytes[i++];
            if (next == '[') {
                i = take_control_sequence(t, bytes, i);
            } else if ((next == '(' || next == ')') && i < bytes.size()) {
                (next == '(' ? t.g0_drawing : t.g1_drawing) = bytes[i++] == '0';
            } else if (next == 'D') {  // index: one row down, scrolling at the bottom
                if (t.terminfo.move_down != "\033D") {
                    fault(t, "an index the entry does not move down by");
                }
                move_down(t);
            } else if (next != '7' && next != '8' && next != '=' && next != '>') {
                fault(t, std::string("ESC ") + next);
            }
        } else if (byte == 0x0E || byte == 0x0F) {
            // Only chooses between G0 and G1; whether glyphs are redrawn depends on what was put
            // there.
            t.shifted_out = byte == 0x0E;
        } else if (byte == '\b') {
            if (t.terminfo.move_left != "\b") {
                fault(t, "a backspace the entry does not move by");
            }
            move_to(t, t.column - 1, t.row);
        } else if (byte == '\r') {
            if (t.terminfo.row_start != "\r") {
                fault(t, "a carriage return the entry does not have");
            }
            move_to(t, 1, t.row);
        } else if (byte == '\n') {
            if (t.terminfo.move_down != "\n") {
                fault(t, "a line feed the entry does not move down by");
            }
            move_down(t);
        } else if (byte == 0x07) {
            // the bell changes nothing on the screen
        } else if (byte < 0x20 || byte == 0x7F) {
            fault(t, "control byte " + std::to_string(byte));
        } else {
            print_glyph(t, std::string(1, static_cast<char>(byte)));
        }
    }
}

// Returns an empty string when all matches. The terminal must be at least kScreenColumns by
// kScreenRows, with a glyph for each of those cells. `skip_last` leaves out the bottom right cell,
// which a terminal that wraps at once cannot fill without scrolling.
std::string first_difference(const LackingTerminal& t, std::span<const PaintedGlyph> glyphs, bool skip_last) {
    for (int row = 1; row <= kScreenRows; ++row) {
        for (int column = 1; column <= kScreenColumns; ++column) {
            if (skip_last && row == kScreenRows && column == kScreenColumns) {
                continue;
            }
            const auto index = static_cast<std::size_t>((row - 1) * kScreenColumns + column - 1);
            const PaintedGlyph& want = glyphs[index];
            // Indexed by the terminal's own width, which may exceed the painted screen's: row 2
            // starts at t.width here but at kScreenColumns in `glyphs`.
            const EmulatedCell& got = t.cells[static_cast<std::size_t>((row - 1) * t.width + column - 1)];
            const bool blank = want.text() == " " && got.text == " ";
            // A blank shows only its background, or its foreground reversed.
            const bool same_look = blank ? got.look.reverse == want.look.reverse &&
                                               (want.look.reverse ? got.look.foreground == want.look.foreground
                                                                  : got.look.background == want.look.background)
                                         : got.look == want.look;
            // A line-drawing glyph must have been printed with a special set on. Other glyphs may
            // be too, as long as the set leaves their shape alone: "A" passes, "q" does not.
            const bool same_set = want.line_drawing ? got.in_set : !got.redrawn;
            if (got.text != want.text() || !same_look || !same_set) {
                return "column " + std::to_string(column) + ", row " + std::to_string(row) + ": '" + got.text +
                       "' shown for '" + std::string(want.text()) + "'" + (same_look ? "" : " in another look") +
                       (same_set ? "" : " in another character set");
            }
        }
    }
    return {};
}

}  // namespace plume::test
