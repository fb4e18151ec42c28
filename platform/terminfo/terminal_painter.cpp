#include "platform/terminfo/terminal_painter.h"

#include <algorithm>
#include <utility>

#include "platform/text_screen.h"

namespace plume {
namespace {

// The terminal's own colours, no attribute on.
constexpr TerminalLook kPlainLook{};

std::size_t cell_at(int column, int row) {
    return static_cast<std::size_t>((row - 1) * kScreenColumns + column - 1);
}

bool any_attribute(const TerminalLook& look) {
    return look.bold || look.dim || look.reverse || look.blink;
}

// An attribute on in `from` and off in `to`: terminfo turns attributes off
// only all at once (sgr0).
bool turns_attribute_off(const TerminalLook& from, const TerminalLook& to) {
    return (from.bold && !to.bold) || (from.dim && !to.dim) || (from.reverse && !to.reverse) ||
           (from.blink && !to.blink);
}

bool uses_own_colors(const TerminalLook& look) {
    return look.foreground == kOwnColor || look.background == kOwnColor;
}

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

// The colours that differ from the pen's, set.
void set_colors(std::string& out, const Terminfo& terminfo, const TerminalPen& pen, const TerminalLook& look) {
    if (look.foreground != kOwnColor && look.foreground != pen.look.foreground) {
        out += with_parameters(terminfo.foreground, look.foreground);
    }
    if (look.background != kOwnColor && look.background != pen.look.background) {
        out += with_parameters(terminfo.background, look.background);
    }
}

// The look by single attributes: all off first only where one must go.
std::string look_by_parts(const Terminfo& terminfo, TerminalPen& pen, const TerminalLook& look, bool line_drawing) {
    std::string out;
    const bool own_colors_back = uses_own_colors(look) && !uses_own_colors(pen.look);
    if (!pen.look_known || turns_attribute_off(pen.look, look) || (own_colors_back && terminfo.colors_off.empty())) {
        reset_pen(out, terminfo, pen);
    } else if (own_colors_back) {
        out += terminfo.colors_off;
        pen.look.foreground = kOwnColor;
        pen.look.background = kOwnColor;
    }
    turn_on(out, look.bold, pen.look.bold, terminfo.bold);
    turn_on(out, look.dim, pen.look.dim, terminfo.dim);
    turn_on(out, look.reverse, pen.look.reverse, terminfo.reverse);
    turn_on(out, look.blink, pen.look.blink, terminfo.blink);
    set_colors(out, terminfo, pen, look);
    if (line_drawing != pen.line_drawing) {
        out += line_drawing ? terminfo.line_drawing_on : terminfo.line_drawing_off;
    }
    return out;
}

// The look by sgr, which sets every attribute and the line-drawing set at
// once; nothing where the terminal has no sgr that sets the set, or where
// a colour must go back to the terminal's own (sgr may or may not do that).
std::string look_by_sgr(const Terminfo& terminfo, TerminalPen& pen, const TerminalLook& look, bool line_drawing) {
    const bool colors_known = (look.foreground != kOwnColor || pen.look.foreground == kOwnColor) &&
                              (look.background != kOwnColor || pen.look.background == kOwnColor);
    if (terminfo.attributes_set.empty() || !pen.look_known || !colors_known) {
        return {};
    }
    const auto sgr = [&](bool drawing) {
        return with_attributes(terminfo.attributes_set, {.reverse = look.reverse,
                                                         .blink = look.blink,
                                                         .dim = look.dim,
                                                         .bold = look.bold,
                                                         .line_drawing = drawing});
    };
    std::string out = sgr(line_drawing);
    if (out.empty() || out == sgr(!line_drawing)) {
        return {};
    }
    pen.look = TerminalLook{.bold = look.bold, .dim = look.dim, .reverse = look.reverse, .blink = look.blink};
    set_colors(out, terminfo, pen, look);
    return out;
}

void set_look(std::string& out, const Terminfo& terminfo, TerminalPen& pen, const TerminalLook& look,
              bool line_drawing) {
    if (pen.look_known && pen.look == look && pen.line_drawing == line_drawing) {
        return;
    }
    TerminalPen by_parts_pen = pen;
    TerminalPen by_sgr_pen = pen;
    const std::string by_parts = look_by_parts(terminfo, by_parts_pen, look, line_drawing);
    const std::string by_sgr = look_by_sgr(terminfo, by_sgr_pen, look, line_drawing);
    out += !by_sgr.empty() && by_sgr.size() < by_parts.size() ? by_sgr : by_parts;
    pen.look_known = true;
    pen.look = look;
    pen.line_drawing = line_drawing;
}

// What the pen must be set to for a glyph. A blank shows only its
// background, and reverse and blink (which some consoles show as a bright
// background): where its background is a colour, it takes the pen's
// foreground, bold, dim and character set as they are (a space is a space
// in every set), and costs no switch for what would not show.
struct PenSetting {
    TerminalLook look;
    bool line_drawing = false;
};

PenSetting setting_for(const TerminalPen& pen, const PaintedGlyph& glyph) {
    if (glyph.text() != " " || glyph.look.reverse || glyph.look.background == kOwnColor || !pen.look_known) {
        return {.look = glyph.look, .line_drawing = glyph.line_drawing};
    }
    TerminalLook look = glyph.look;
    look.foreground = pen.look.foreground;
    look.bold = pen.look.bold;
    look.dim = pen.look.dim;
    return {.look = look, .line_drawing = pen.line_drawing};
}

void set_look_for(std::string& out, const Terminfo& terminfo, TerminalPen& pen, const PaintedGlyph& glyph) {
    const PenSetting setting = setting_for(pen, glyph);
    set_look(out, terminfo, pen, setting.look, setting.line_drawing);
}

// The shortest way from the pen to (column, row), or nothing where it is.
std::string move_bytes(const Terminfo& terminfo, const TerminalPen& pen, int column, int row) {
    if (pen.column == column && pen.row == row) {
        return {};
    }
    std::string best = with_parameters(terminfo.move_to, row - 1, column - 1);
    // A row's start by CR, the next row's by CR and a move down, as tmux
    // does: the row below is on the screen, so the move down never scrolls.
    if (column == 1 && pen.row == row) {
        keep_shorter(best, terminfo.row_start);
    } else if (column == 1 && pen.row > 0 && pen.row + 1 == row && !terminfo.row_start.empty() &&
               !terminfo.move_down.empty()) {
        keep_shorter(best, terminfo.row_start + terminfo.move_down);
    }
    if (pen.row == row && pen.column > 0) {
        keep_shorter(best, with_parameters(terminfo.move_to_column, column - 1));
        if (column > pen.column) {
            keep_shorter(best, with_parameters(terminfo.move_right, column - pen.column));
        } else if (column == pen.column - 1) {
            keep_shorter(best, terminfo.move_left);
        }
    }
    return best;
}

// Whether writing a glyph at (column, row) would scroll the whole screen
// up: the last cell of a terminal that wraps at once and cannot be told
// not to.
bool scrolls_at(const Terminfo& terminfo, TerminalSize size, int column, int row) {
    return column == size.width && row == size.height && terminfo.wraps_at_margin && !terminfo.wraps_late &&
           (terminfo.wrap_off.empty() || terminfo.wrap_on.empty());
}

// Where the cursor is after a glyph written at (column, row). At the right
// margin terminals disagree on where it stays (the last column, a wrap
// pending, or the next row's first), and where the terminal's width has
// changed and the program has not yet taken the resize, the margin is not
// where the painter thinks: the place is not known, and the next glyph is
// reached by an absolute move, as tmux's tty_cursor does.
void step_pen(TerminalPen& pen, TerminalSize size, int column, int row) {
    pen.column = column < size.width ? column + 1 : 0;
    pen.row = column < size.width ? row : 0;
}

void paint_glyph(std::string& out, const Terminfo& terminfo, TerminalSize size, TerminalPen& pen, int column, int row,
                 const PaintedGlyph& glyph) {
    const bool wrap_suspended = column == size.width && row == size.height && terminfo.wraps_at_margin &&
                                !terminfo.wrap_off.empty() && !terminfo.wrap_on.empty();
    move_pen(out, terminfo, pen, column, row);
    set_look_for(out, terminfo, pen, glyph);
    if (wrap_suspended) {
        out += terminfo.wrap_off;
    }
    out += glyph.text();
    if (wrap_suspended) {
        out += terminfo.wrap_on;
    }
    step_pen(pen, size, column, row);
}

// The last cell of a terminal that would scroll there: its glyph written
// one cell to the left, then pushed into place by the left glyph inserted
// before it. Nothing where the terminal has no way to insert.
void paint_by_insert(std::string& out, const Terminfo& terminfo, TerminalSize size, TerminalPen& pen,
                     const PaintedGlyph& last, const PaintedGlyph& left) {
    const bool insert_mode = !terminfo.insert_mode_on.empty() && !terminfo.insert_mode_off.empty();
    const std::string blank_inserted =
        terminfo.insert_blank.empty() ? with_parameters(terminfo.insert_blanks, 1) : terminfo.insert_blank;
    if (size.width < 2 || (!insert_mode && blank_inserted.empty())) {
        return;
    }
    const int column = size.width - 1;
    paint_glyph(out, terminfo, size, pen, column, size.height, last);
    move_pen(out, terminfo, pen, column, size.height);
    if (!insert_mode) {
        out += blank_inserted;
    }
    set_look_for(out, terminfo, pen, left);
    out += insert_mode ? terminfo.insert_mode_on + std::string(left.text()) + terminfo.insert_mode_off
                       : std::string(left.text());
    step_pen(pen, size, column, size.height);
}

// A blank the terminal can erase to: one in the terminal's own colours,
// with no attribute that shows on a blank. Not one in another background,
// even where the entry claims bce: a terminal that borrows the entry (GNU
// screen under TERM=linux, whose default is defbce off) erases to its own
// background, and nothing can tell it apart from one that honours bce.
bool can_erase(const std::string& erase, const PaintedGlyph& glyph) {
    return !erase.empty() && glyph.text() == " " && !glyph.line_drawing && !glyph.look.reverse && !glyph.look.blink &&
           glyph.look.background == kOwnColor;
}

// Every glyph from `first` up to `end` is the one at `first`.
bool repeats_until(std::span<const PaintedGlyph> glyphs, std::size_t first, std::size_t end) {
    return std::all_of(glyphs.begin() + static_cast<std::ptrdiff_t>(first),
                       glyphs.begin() + static_cast<std::ptrdiff_t>(end),
                       [&](const PaintedGlyph& glyph) { return glyph == glyphs[first]; });
}

// How many cells from (column, row) to the right show the glyph there and
// end on a changed one, short of the cell that scrolls.
int run_length(const Terminfo& terminfo, TerminalSize size, std::span<const PaintedGlyph> glyphs,
               std::span<const bool> changed, int column, int row) {
    const PaintedGlyph& glyph = glyphs[cell_at(column, row)];
    int length = 0;
    for (int at = column;
         at <= kScreenColumns && !scrolls_at(terminfo, size, at, row) && glyphs[cell_at(at, row)] == glyph; ++at) {
        if (changed[cell_at(at, row)]) {
            length = at - column + 1;
        }
    }
    return length;
}

// A run of blanks from (column, row) erased by ech, where that costs less
// than writing it; how many cells it took, or 0. Never rep: the entries
// that have it (xterm's) are the ones other terminals borrow (GNU screen
// under TERM=xterm-256color), and one without rep draws the glyph once and
// drops the rest, tearing the row.
int paint_run(std::string& out, const Terminfo& terminfo, TerminalSize size, TerminalPen& pen,
              std::span<const PaintedGlyph> glyphs, std::span<const bool> changed, int column, int row) {
    const PaintedGlyph& glyph = glyphs[cell_at(column, row)];
    const int length = run_length(terminfo, size, glyphs, changed, column, row);
    const std::size_t written = static_cast<std::size_t>(length) * glyph.size;
    std::string erased;
    std::size_t erase_cost = written + 1;
    if (length > 1 && can_erase(terminfo.erase_cells, glyph)) {
        erased = with_parameters(terminfo.erase_cells, length);
        const TerminalPen after{.column = column, .row = row};
        erase_cost = erased.size() +
                     (column + length <= kScreenColumns ? move_bytes(terminfo, after, column + length, row).size() : 0);
    }
    if (erased.empty() || erase_cost >= written) {
        return 0;
    }
    move_pen(out, terminfo, pen, column, row);
    set_look_for(out, terminfo, pen, glyph);
    out += erased;
    return length;
}

// The unchanged glyphs between the pen and (column, row), written again
// where they are in the pen's look and cost no more than the move.
void write_gap(std::string& out, const Terminfo& terminfo, TerminalPen& pen, std::span<const PaintedGlyph> glyphs,
               int column, int row) {
    if (pen.row != row || pen.column <= 0 || pen.column >= column || !pen.look_known) {
        return;
    }
    const std::size_t limit = move_bytes(terminfo, pen, column, row).size();
    std::string gap;
    for (int between = pen.column; between < column; ++between) {
        const PenSetting setting = setting_for(pen, glyphs[cell_at(between, row)]);
        if (!(setting.look == pen.look) || setting.line_drawing != pen.line_drawing) {
            return;
        }
        const PaintedGlyph& glyph = glyphs[cell_at(between, row)];
        gap += glyph.text();
        if (gap.size() > limit) {
            return;
        }
    }
    out += gap;
    pen.column = column;
}

}  // namespace

bool erases_to(const Terminfo& terminfo, const PaintedGlyph& glyph) {
    return can_erase(terminfo.erase_below, glyph);
}

void reset_pen(std::string& out, const Terminfo& terminfo, TerminalPen& pen) {
    // Most sgr0 strings leave the line-drawing set themselves (xterm's, vt100's).
    const bool leaves_set = !terminfo.line_drawing_off.empty() &&
                            terminfo.attributes_off.find(terminfo.line_drawing_off) != std::string::npos;
    if ((pen.line_drawing || !pen.look_known) && !leaves_set) {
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
            if (full_width && can_erase(terminfo.erase_row, glyph) &&
                repeats_until(glyphs, index, cell_at(1, row + 1))) {
                const bool to_bottom =
                    full_screen && can_erase(terminfo.erase_below, glyph) && repeats_until(glyphs, index, kScreenCells);
                move_pen(out, terminfo, pen, column, row);
                set_look(out, terminfo, pen, glyph.look, false);
                out += to_bottom ? terminfo.erase_below : terminfo.erase_row;
                if (to_bottom) {
                    return;
                }
                break;
            }
            write_gap(out, terminfo, pen, glyphs, column, row);
            if (scrolls_at(terminfo, size, column, row)) {
                if (column > 1) {
                    paint_by_insert(out, terminfo, size, pen, glyph, glyphs[index - 1]);
                }
                continue;  // no way to it without a scroll
            }
            if (const int length = paint_run(out, terminfo, size, pen, glyphs, changed, column, row); length > 0) {
                column += length - 1;
                continue;
            }
            paint_glyph(out, terminfo, size, pen, column, row, glyph);
        }
    }
}

}  // namespace plume
