/*
 * Shows small modal boxes that share one pattern: open_window saves the cells beneath and draws
 * the box, the box waits for a key, a delay or an edit, and restore_screen_area puts the cells
 * back. The colour-sequence box runs edit_line while an outer edit_line is still in progress, so
 * it also saves and restores the active area, the cursor and the editor's options.
 */
#include "ui/dialogs.h"

#include "ui/line_editor.h"
#include "ui/windows.h"

namespace plume {
namespace {

// Centred on column 40, rows 12 to 14, as wide as the text needs.
WindowFrame message_box(std::string_view text, int right_extra) {
    // A text of 20 characters gives a half of 13 and thus columns 27 to 53. Beyond 73 characters
    // the left edge would fall before column 1.
    const int half = static_cast<int>(text.size()) / 2 + 3;
    return standard_window(40 - half, 12, 40 + half + right_extra, 14, "");
}

void write_box_text(Ui& ui, std::string_view text) {
    move_cursor(ui.screen, 2, 1);
    set_colors(ui.screen, pc::kLightRed, pc::kBlack);
    write_text(ui.screen, text);
}

std::uint8_t upper_case(std::uint8_t code) {
    return code >= 'a' && code <= 'z' ? code - 32 : code;
}

}  // namespace

bool ask_yes_no(Ui& ui, std::string_view question) {
    ScreenSave save;
    open_window(ui.screen, save, message_box(question, 1));
    write_box_text(ui, question);
    const int answer_column = cursor_column_in_area(ui.screen);
    set_text_color(ui.screen, pc::kLightCyan);
    write_text(ui.screen, "Yes");
    std::uint8_t code = 0;
    do {
        code = upper_case(ui.keyboard.read_code());
    } while (code != kKeyEnter && code != kKeyEscape && code != 'Y' && code != 'N');
    const bool yes = code == kKeyEnter || code == 'Y';
    if (!yes) {
        // The answer is written over the "Yes"; the blank after "No" wipes out the "s".
        move_cursor(ui.screen, answer_column, 1);
        write_text(ui.screen, "No ");
    }
    restore_screen_area(ui.screen, save);
    return yes;
}

void show_timed_message(Ui& ui, std::string_view text, int milliseconds) {
    ScreenSave save;
    open_window(ui.screen, save, message_box(text, 0));
    write_box_text(ui, text);
    ui.speaker.delay(milliseconds);
    restore_screen_area(ui.screen, save);
}

Text ask_color_sequence(Ui& ui) {
    // Taken before open_window, which makes the box the active area; the cursor's place is
    // relative to the area in force now.
    const ScreenRect area = ui.screen.area;
    const int column = cursor_column_in_area(ui.screen);
    const int row = cursor_row_in_area(ui.screen);
    const LineEditorOptions options = ui.editor;
    // With 0 here, edit_line makes the field as wide as the maximum length passed below, 3
    // columns.
    ui.editor.visible_width = 0;
    ui.editor.insert_mode = false;
    ui.editor.esc_clears = true;
    ui.editor.active_fg = pc::kWhite;
    ui.editor.active_bg = pc::kBlue;
    ui.editor.idle_fg = pc::kCyan;
    ui.editor.idle_bg = pc::kBlack;

    ScreenSave save;
    open_window(ui.screen, save, standard_window(28, 11, 52, 15, "Color"));
    move_cursor(ui.screen, 2, 2);
    set_colors(ui.screen, pc::kCyan, pc::kBlack);
    write_text(ui.screen, "Enter Sequence:");
    move_cursor(ui.screen, 2, 3);
    set_colors(ui.screen, pc::kLightBlue, pc::kBlack);
    write_text(ui.screen, ">");
    ui.editor.numeric_only = true;
    Text value("070");
    ui.color_box_open = true;
    edit_line(ui, value, 3);
    ui.color_box_open = false;
    restore_screen_area(ui.screen, save);

    // The area goes back before the cursor, whose saved column and row count from that area's
    // corner. The colours are not put back here; insert_color_code sets them again.
    set_active_area(ui.screen, area);
    move_cursor(ui.screen, column, row);
    // Every option as it was: the ones this dialog set and all the others.
    ui.editor = options;
    return value;
}

}  // namespace plume
