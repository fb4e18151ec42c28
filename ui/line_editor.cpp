/*
 * Runs a one-line text editor in a field on the screen. edit_line builds a LineEdit from ui.editor
 * and the cursor's place, then alternates read_key, handle_key and draw_field until handle_key
 * returns false. The key handlers change the working copy, and draw_field afterwards scrolls and
 * repaints the whole field, so they need not draw the text themselves. The caller's text is
 * replaced once, after the loop, whether Enter or Esc ended it.
 */
#include "ui/line_editor.h"

#include <algorithm>
#include <string>

#include "support/console_helpers.h"
#include "ui/color_text.h"
#include "ui/dialogs.h"
#include "ui/windows.h"

namespace plume {
namespace {

constexpr char kFiller = '\xB0';  // ░ beyond the text's end

int length(const LineEdit& s) {
    return static_cast<int>(s.text.size());
}

bool is_separator(char ch) {
    return ch == ' ' || ch == '.' || ch == '\\';
}

// text[i] with the 1-based index of the edit.
char at(const LineEdit& s, int i) {
    // The index must be within 1 to length(s); callers check it first, as the cursor itself may
    // stand one past the end.
    return s.text[static_cast<std::size_t>(i - 1)];
}

void set_active_colors(Ui& ui) {
    set_colors(ui.screen, ui.editor.active_fg, ui.editor.active_bg);
}

void show_mode_cursor(Ui& ui, bool insert) {
    if (insert) {
        show_insert_cursor(ui.screen, ui.display);
    } else {
        show_overwrite_cursor(ui.screen, ui.display);
    }
}

// Scrolls just far enough to bring the cursor into the field. With a width of 10 and left at 1,
// moving to position 11 sets left to 11 - 10 + 1 = 2.
void draw_field(Ui& ui, LineEdit& s) {
    if (s.scrolls) {
        const int width = ui.editor.visible_width;
        if (s.pos < s.left) {
            s.left = s.pos;
        } else if (s.pos > s.left + width - 1) {
            s.left = s.pos - width + 1;
        }
    }
    move_cursor(ui.screen, s.start_column, s.start_row);
    set_active_colors(ui);
    std::string shown;
    for (int column = 0; column < s.width; ++column) {
        const int index = s.left + column;
        shown.push_back(index <= length(s) ? at(s, index) : kFiller);
    }
    write_text(ui.screen, shown);
    // Placed last, because writing the field has moved the cursor.
    move_cursor(ui.screen, s.start_column + s.pos - s.left, s.start_row);
}

bool accepts(const Ui& ui, const LineEdit& s, std::uint8_t code) {
    // At max_length + 1 nothing more is taken, even where colour codes have made the text longer
    // than max_length.
    if (s.pos > s.max_length) {
        return false;
    }
    if (ui.editor.numeric_only) {
        return (code >= '0' && code <= '9') || (code == '-' && s.pos == 1);
    }
    return true;
}

void type_character(Ui& ui, LineEdit& s, std::uint8_t code) {
    if (!accepts(ui, s, code)) {
        return;
    }
    // Makes a gap for the new character, which is then stored over the blank. At position
    // max_length there is no gap, so insert mode overwrites there.
    if (s.insert && s.pos != s.max_length && s.pos <= length(s)) {
        if (length(s) + 1 >= s.max_length) {
            s.text.pop_back();  // no room to grow: the last character is lost
        }
        // Still a valid index after the pop_back above: the cursor was within the old text, so pos
        // - 1 is at most the new length.
        s.text.insert(static_cast<std::size_t>(s.pos - 1), 1, ' ');
    }
    char ch = static_cast<char>(code);
    if (ui.editor.upper_case && !ui.editor.numeric_only && ch >= 'a' && ch <= 'z') {
        ch = static_cast<char>(ch - 32);
    }
    if (s.pos > length(s)) {
        s.text.push_back(ch);
    } else {
        s.text[static_cast<std::size_t>(s.pos - 1)] = ch;
    }
    ++s.pos;
}

void backspace(LineEdit& s) {
    if (s.pos > 1) {
        --s.pos;
        s.text.erase(static_cast<std::size_t>(s.pos - 1), 1);
    }
    // Scrolled back so that what comes before the cursor stays in sight.
    if (s.pos > 2 && s.pos == s.left + 1) {
        // With left at 5, deleting from position 7 puts the cursor at 6 and left at 3. A field
        // that does not scroll keeps left at 1, since the test would then need position 2, which
        // it excludes.
        s.left = std::max(1, s.left - 2);
    }
}

// Goes to the start of a word: a character that is no separator and follows one, or position 1. In
// "one two" the cursor goes from 8 to 5, then to 1. The test of j > 1 comes first and keeps j - 1
// within the text.
void word_left(LineEdit& s) {
    if (s.pos > 1) {
        int j = s.pos - 1;
        while (j > 1 && (is_separator(at(s, j)) || !is_separator(at(s, j - 1)))) {
            --j;
        }
        s.pos = j;
    }
}

// The counterpart to the right: in "one two" the cursor goes from 1 to 5, then to 8, one past the
// end.
void word_right(LineEdit& s) {
    if (s.pos <= length(s)) {
        int j = s.pos + 1;
        while (j <= length(s) && (is_separator(at(s, j)) || !is_separator(at(s, j - 1)))) {
            ++j;
        }
        s.pos = j;
    }
}

void insert_color_code(Ui& ui, LineEdit& s) {
    if (ui.color_box_open) {
        return;
    }
    const Text digits = ask_color_sequence(ui);
    // The box ran an edit of its own, which ended by hiding the cursor, and it left other colours
    // behind. This edit's cursor and colours are therefore set again before either early return
    // below.
    set_cursor_visible(ui.screen, true);
    show_mode_cursor(ui, s.insert);
    set_active_colors(ui);
    if (digits.empty() || s.pos == s.max_length) {
        return;
    }
    // Fewer than three digits give a shorter insert, so the cursor moves on by code.size() and not
    // by a fixed 5.
    std::string code(1, '%');
    code.append(digits.view()).push_back('%');
    // Unlike typing, this does not look at how much of max_length is left; only Text::capacity
    // limits the result.
    s.text.insert(static_cast<std::size_t>(s.pos - 1), code);
    if (s.text.size() > Text::capacity) {
        s.text.resize(Text::capacity);
    }
    // Past the code, but never past the end of a text that was cut.
    s.pos = std::min(s.pos + static_cast<int>(code.size()), length(s) + 1);
}

// Returns false once the key ends the edit.
bool handle_key(Ui& ui, LineEdit& s, Key key, const std::string& entry) {
    if (!key.extended) {
        switch (key.code) {
            case kKeyEnter:
                return false;
            case kKeyEscape:
                // The cursor's index is not adjusted to the new text; returning false ends the
                // loop before draw_field could use it.
                s.text = ui.editor.esc_clears ? std::string() : entry;
                return false;
            case kKeyBackspace:
                backspace(s);
                return true;
            case kKeyCtrlP:
                insert_color_code(ui, s);
                return true;
            default:
                if (key.code >= 32) {
                    type_character(ui, s, key.code);
                }
                return true;
        }
    }
    switch (key.code) {
        case scan::kLeft:
            s.pos -= s.pos > 1 ? 1 : 0;
            break;
        case scan::kRight:
            s.pos += s.pos <= length(s) ? 1 : 0;
            break;
        case scan::kHome:
            s.pos = 1;
            break;
        case scan::kEnd:
            s.pos = length(s) + 1;
            break;
        case scan::kInsert:
            s.insert = !s.insert;
            // Lasts only for this edit: edit_line puts back the mode it found.
            ui.editor.insert_mode = s.insert;
            show_mode_cursor(ui, s.insert);
            break;
        case scan::kDelete:
            if (s.pos <= length(s)) {
                s.text.erase(static_cast<std::size_t>(s.pos - 1), 1);
            }
            break;
        case scan::kCtrlLeft:
            word_left(s);
            break;
        case scan::kCtrlRight:
            word_right(s);
            break;
        case scan::kCtrlEnd:
            // Blanks the rest without shortening it: "abcd" with the cursor at 3 becomes "ab" and
            // two blanks, still 4 long.
            for (int i = s.pos; i <= length(s); ++i) {
                s.text[static_cast<std::size_t>(i - 1)] = ' ';
            }
            break;
        default:
            break;
    }
    return true;
}

void show_finished_text(Ui& ui, const LineEdit& s) {
    move_cursor(ui.screen, s.start_column, s.start_row);
    set_colors(ui.screen, ui.editor.idle_fg, ui.editor.idle_bg);
    // The whole field is blanked first, so that no filler or old character remains behind a
    // shorter text.
    write_text(ui.screen, std::string(static_cast<std::size_t>(s.width), ' '));
    move_cursor(ui.screen, s.start_column, s.start_row);
    const Text text(s.text);
    if (ui.editor.show_color_codes) {
        // The width counts visible characters, so the codes take no columns from the text.
        write_color_coded(ui.screen, fit_visible_width(text, static_cast<std::size_t>(s.width)).view());
    } else if (ui.editor.visible_width > 0) {
        write_text(ui.screen, text.view().substr(0, ui.editor.visible_width));
    } else {
        write_text(ui.screen, fit_visible_width(text, static_cast<std::size_t>(s.max_length)).view());
    }
}

}  // namespace

bool line_edit_holds(const LineEdit& edit) {
    const bool in_text = edit.pos >= 1 && edit.pos <= length(edit) + 1 && edit.text.size() <= Text::capacity;
    const bool in_sight =
        !edit.scrolls || (edit.left >= 1 && edit.pos >= edit.left && edit.pos <= edit.left + edit.width - 1);
    return in_text && in_sight;
}

void edit_line(Ui& ui, Text& text, int max_length) {
    set_cursor_visible(ui.screen, true);
    const std::uint8_t colors_at_call = ui.screen.attribute;
    const bool insert_mode_at_call = ui.editor.insert_mode;
    LineEdit s;
    s.text = text.to_string();
    s.max_length = max_length;
    // A visible width of 20 with a max_length of 60 gives a scrolling field of 20 columns. A
    // visible width of 0 gives 60 columns, and one of 60 or more is used as it is; neither
    // scrolls.
    s.width = ui.editor.visible_width > 0 ? ui.editor.visible_width : max_length;
    s.scrolls = ui.editor.visible_width > 0 && ui.editor.visible_width < max_length;
    s.insert = ui.editor.insert_mode;
    s.start_column = cursor_column_in_area(ui.screen);
    s.start_row = cursor_row_in_area(ui.screen);
    // Esc without esc_clears returns this copy, since s.text is changed by the keys.
    const std::string entry = s.text;
    show_mode_cursor(ui, s.insert);
    set_active_colors(ui);
    write_text(ui.screen, std::string(static_cast<std::size_t>(s.width), kFiller));
    draw_field(ui, s);
    // Kept because an edit may run inside another one through the colour box. Without putting it
    // back, current_edit would point to the inner edit's local record after that had ended.
    const LineEdit* outer_edit = ui.current_edit;
    ui.current_edit = &s;
    while (handle_key(ui, s, read_key(ui.keyboard), entry)) {
        draw_field(ui, s);
    }
    ui.current_edit = outer_edit;
    text = Text(s.text);
    show_finished_text(ui, s);
    move_cursor(ui.screen, s.start_column, s.start_row);
    ui.screen.attribute = colors_at_call;
    ui.editor.insert_mode = insert_mode_at_call;
    set_cursor_visible(ui.screen, false);
}

}  // namespace plume
