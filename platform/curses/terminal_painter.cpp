/*
 * Turns the changed cells of the screen into as few terminal bytes as it can, appended to a string
 * that the caller sends. The pen records where the cursor stands and which look is on; each step
 * compares it with what the next glyph needs, appends only the difference and updates it. The
 * bytes therefore have to reach the terminal complete and in order, and the same pen has to be
 * carried into the next call. Rows are walked from the top, with uniform blank tails erased, short
 * gaps rewritten and other glyphs moved to and painted.
 */
#include "platform/curses/terminal_painter.h"

#include <algorithm>
#include <utility>

#include "platform/text_screen.h"

namespace plume {
namespace {

// The terminal's own colours, no attribute on.
constexpr CursesLook kPlainLook{};

// Columns and rows count from 1, indexes from 0. Column 1 of the row after a given one is
// therefore also the end index of that row, which paint_screen relies on.
std::size_t cell_at(int column, int row) {
    return static_cast<std::size_t>((row - 1) * kScreenColumns + column - 1);
}

bool any_attribute(const CursesLook& look) {
    return look.bold || look.dim || look.reverse || look.blink;
}

// An attribute on in `from` and off in `to`: terminfo turns attributes off
// only all at once (sgr0).
bool turns_attribute_off(const CursesLook& from, const CursesLook& to) {
    return (from.bold && !to.bold) || (from.dim && !to.dim) || (from.reverse && !to.reverse) ||
           (from.blink && !to.blink);
}

bool uses_own_colors(const CursesLook& look) {
    return look.foreground == kOwnColor || look.background == kOwnColor;
}

// A tie keeps `best`, and an empty candidate never wins. If `best` itself is empty, nothing can
// replace it.
void keep_shorter(std::string& best, std::string candidate) {
    if (!candidate.empty() && candidate.size() < best.size()) {
        best = std::move(candidate);
    }
}

void turn_on(std::string& out, bool wanted, bool already, const std::string& capability) {
    if (wanted && !already) {
        out += capability;
    }
}

void set_look(std::string& out, const Terminfo& terminfo, TerminalPen& pen, const CursesLook& look, bool line_drawing) {
    if (pen.look_known && pen.look == look && pen.line_drawing == line_drawing) {
        return;
    }
    // Setting a colour cannot bring back the terminal's own one, so that change needs `colors_off`
    // or a full reset.
    const bool own_colors_back = uses_own_colors(look) && !uses_own_colors(pen.look);
    if (!pen.look_known || turns_attribute_off(pen.look, look) || (own_colors_back && terminfo.colors_off.empty())) {
        reset_pen(out, terminfo, pen);
    } else if (own_colors_back) {
        out += terminfo.colors_off;
        // Both colours are gone now, so the pen has to say so. Going from 7 on 1 to 7 on the
        // terminal's own background, foreground 7 then differs from the pen and is sent again
        // below.
        pen.look.foreground = kOwnColor;
        pen.look.background = kOwnColor;
    }
    // After a reset the pen is plain, so attributes that were on and are still wanted are sent
    // again: from bold with blink to bold alone, the reset goes out first and then bold.
    turn_on(out, look.bold, pen.look.bold, terminfo.bold);
    turn_on(out, look.dim, pen.look.dim, terminfo.dim);
    turn_on(out, look.reverse, pen.look.reverse, terminfo.reverse);
    turn_on(out, look.blink, pen.look.blink, terminfo.blink);
    if (look.foreground != kOwnColor && look.foreground != pen.look.foreground) {
        out += with_parameters(terminfo.foreground, look.foreground);
    }
    if (look.background != kOwnColor && look.background != pen.look.background) {
        out += with_parameters(terminfo.background, look.background);
    }
    if (line_drawing != pen.line_drawing) {
        out += line_drawing ? terminfo.line_drawing_on : terminfo.line_drawing_off;
    }
    pen.look = look;
    pen.line_drawing = line_drawing;
}

// The shortest way from the pen to (column, row), or nothing where it is.
std::string move_bytes(const Terminfo& terminfo, const TerminalPen& pen, int column, int row) {
    if (pen.column == column && pen.row == row) {
        return {};
    }
    // Terminfo counts from 0, the pen from 1. This absolute move is the only one that works from
    // an unknown position; the shorter ones below need the pen in the same row. From column 5 to 9
    // they are a move to column 8, counted from 0, or 4 to the right.
    std::string best = with_parameters(terminfo.move_to, row - 1, column - 1);
    if (pen.row == row && pen.column > 0) {
        keep_shorter(best, with_parameters(terminfo.move_to_column, column - 1));
        if (column > pen.column) {
            keep_shorter(best, with_parameters(terminfo.move_right, column - pen.column));
        }
    }
    return best;
}

void paint_glyph(std::string& out, const Terminfo& terminfo, TerminalSize size, TerminalPen& pen, int column, int row,
                 const PaintedGlyph& glyph) {
    // Writing the bottom right cell can wrap the cursor and scroll the screen, so wrapping is
    // switched off around that one glyph where the terminal can switch it both off and on again.
    const bool last_cell = column == size.width && row == size.height;
    const bool wrap_suspended =
        last_cell && terminfo.wraps_at_margin && !terminfo.wrap_off.empty() && !terminfo.wrap_on.empty();
    if (last_cell && terminfo.wraps_at_margin && !wrap_suspended && !terminfo.wraps_late) {
        return;  // it would scroll the whole screen up, and no way around is known
    }
    // The move comes before the look, because move_pen may reset the attributes on its way and
    // set_look then has to turn them on again.
    move_pen(out, terminfo, pen, column, row);
    set_look(out, terminfo, pen, glyph.look, glyph.line_drawing);
    if (wrap_suspended) {
        out += terminfo.wrap_off;
    }
    out += glyph.text();
    if (wrap_suspended) {
        out += terminfo.wrap_on;
    }
    // At the right margin terminals disagree on where the cursor stays.
    pen.column = column < size.width ? column + 1 : 0;
    // Position 0, 0 stands for unknown and matches no cell, so the next move is an absolute one.
    pen.row = column < size.width ? row : 0;
}

// A blank the terminal can erase to: its own colours, or any background
// where erasing takes the background colour; no attribute that shows on
// a blank.
bool can_erase(const Terminfo& terminfo, const PaintedGlyph& glyph, const std::string& erase) {
    return !erase.empty() && glyph.text() == " " && !glyph.line_drawing && !glyph.look.reverse && !glyph.look.blink &&
           (terminfo.erases_in_color || uses_own_colors(glyph.look));
}

// Every glyph from `first` up to `end` is the one at `first`.
bool repeats_until(std::span<const PaintedGlyph> glyphs, std::size_t first, std::size_t end) {
    // `end` is exclusive and may be the size of the span. Whole glyphs are compared, look
    // included, so blanks on different backgrounds do not count as a run.
    return std::all_of(glyphs.begin() + static_cast<std::ptrdiff_t>(first),
                       glyphs.begin() + static_cast<std::ptrdiff_t>(end),
                       [&](const PaintedGlyph& glyph) { return glyph == glyphs[first]; });
}

// The unchanged glyphs between the pen and (column, row), written again
// where they are in the pen's look and cost no more than the move.
void write_gap(std::string& out, const Terminfo& terminfo, TerminalPen& pen, std::span<const PaintedGlyph> glyphs,
               int column, int row) {
    // Only a gap to the right of a known position, in the same row, can be filled by writing. On
    // each early return the pen and the output stay as they were, and paint_glyph makes the move
    // instead.
    if (pen.row != row || pen.column <= 0 || pen.column >= column || !pen.look_known) {
        return;
    }
    // With the pen at column 5 and the target at 7, the glyphs at 5 and 6 are written again if
    // together they take no more bytes than this move.
    const std::size_t limit = move_bytes(terminfo, pen, column, row).size();
    std::string gap;
    for (int between = pen.column; between < column; ++between) {
        const PaintedGlyph& glyph = glyphs[cell_at(between, row)];
        if (!(glyph.look == pen.look) || glyph.line_drawing != pen.line_drawing) {
            return;
        }
        gap += glyph.text();
        if (gap.size() > limit) {
            return;
        }
    }
    out += gap;
    pen.column = column;
}

}  // namespace

// Tells whether erasing to the end of the screen leaves exactly this glyph behind, by the same
// test paint_screen makes before it does so.
bool erases_to(const Terminfo& terminfo, const PaintedGlyph& glyph) {
    return can_erase(terminfo, glyph, terminfo.erase_below);
}

PaintedGlyph painted_glyph(const CursesLook& look, bool line_drawing, std::string_view bytes) {
    PaintedGlyph glyph{.look = look, .line_drawing = line_drawing};
    // Bytes beyond kMaxBytes are cut off, so a caller has to pass one glyph that fits whole.
    glyph.size = static_cast<std::uint8_t>(std::min(bytes.size(), PaintedGlyph::kMaxBytes));
    std::copy_n(bytes.begin(), glyph.size, glyph.bytes.begin());
    return glyph;
}

// Brings the pen into a known, plain state from any other, an unknown one included. The position
// is not touched.
void reset_pen(std::string& out, const Terminfo& terminfo, TerminalPen& pen) {
    if (pen.line_drawing || !pen.look_known) {
        out += terminfo.line_drawing_off;
    }
    out += terminfo.attributes_off;
    pen.look_known = true;
    pen.look = kPlainLook;
    pen.line_drawing = false;
}

void move_pen(std::string& out, const Terminfo& terminfo, TerminalPen& pen, int column, int row) {
    if (pen.column == column && pen.row == row) {
        return;
    }
    if (!terminfo.moves_in_attributes && pen.look_known && any_attribute(pen.look)) {
        reset_pen(out, terminfo, pen);  // such a terminal may smear them on the way
    }
    out += move_bytes(terminfo, pen, column, row);
    pen.column = column;
    pen.row = row;
}

// Both spans are indexed by cell_at and have to cover the whole screen. `glyphs` holds the wanted
// picture, and an unmarked cell is taken to show its glyph already.
void paint_screen(std::string& out, const Terminfo& terminfo, TerminalSize size, TerminalPen& pen,
                  std::span<const PaintedGlyph> glyphs, std::span<const bool> changed) {
    const bool full_width = size.width == kScreenColumns;
    const bool full_screen = full_width && size.height == kScreenRows;
    for (int row = 1; row <= kScreenRows; ++row) {
        for (int column = 1; column <= kScreenColumns; ++column) {
            const std::size_t index = cell_at(column, row);
            if (!changed[index]) {
                continue;
            }
            const PaintedGlyph& glyph = glyphs[index];
            // Erasing reaches the terminal's right edge, so it is used only where that is also the
            // screen's edge. If a row changes at column 3 and holds equal blanks from there on,
            // one erase replaces them all; unchanged cells among them get the blank they already
            // show.
            if (full_width && can_erase(terminfo, glyph, terminfo.erase_row) &&
                repeats_until(glyphs, index, cell_at(1, row + 1))) {
                const bool to_bottom = full_screen && can_erase(terminfo, glyph, terminfo.erase_below) &&
                                       repeats_until(glyphs, index, kScreenCells);
                move_pen(out, terminfo, pen, column, row);
                // The look is set before erasing, since a terminal that erases in colour fills
                // with the current background.
                set_look(out, terminfo, pen, glyph.look, false);
                out += to_bottom ? terminfo.erase_below : terminfo.erase_row;
                // Every cell from here to the last one is now this blank, so no later row has
                // anything left to paint.
                if (to_bottom) {
                    return;
                }
                break;
            }
            // If the gap was written, the pen already stands at this column and paint_glyph adds
            // no move.
            write_gap(out, terminfo, pen, glyphs, column, row);
            paint_glyph(out, terminfo, size, pen, column, row, glyph);
        }
    }
}

}  // namespace plume
