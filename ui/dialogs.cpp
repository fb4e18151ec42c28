#include "ui/dialogs.h"

#include "ui/line_editor.h"
#include "ui/windows.h"

namespace plume {
namespace {

constexpr int kFrameColor = 3;
constexpr int kFrameStyle = 8;

WindowFrame message_box(std::string_view text, int right_extra) {
    const int h = static_cast<int>(text.size()) / 2 + 3;
    return WindowFrame{40 - h, 12, 40 + h + right_extra, 14, kFrameColor, 0, kFrameStyle, "", true};
}

void write_box_text(Ui& ui, std::string_view text) {
    move_cursor(ui.screen, 2, 1);
    set_colors(ui.screen, 12, 0);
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
    set_text_color(ui.screen, 11);
    write_text(ui.screen, "Yes");
    std::uint8_t code = 0;
    do {
        code = upper_case(ui.keyboard.read_key());
    } while (code != kKeyEnter && code != kKeyEscape && code != 'Y' && code != 'N');
    const bool yes = code == kKeyEnter || code == 'Y';
    if (!yes) {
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
    const ScreenRect area = ui.screen.area;
    const int column = cursor_column_in_area(ui.screen);
    const int row = cursor_row_in_area(ui.screen);
    const LineEditorOptions options = ui.editor;
    ui.editor.visible_width = 0;
    ui.editor.insert_mode = false;
    ui.editor.esc_clears = true;
    ui.editor.active_fg = 15;
    ui.editor.active_bg = 1;
    ui.editor.idle_fg = 3;
    ui.editor.idle_bg = 0;

    ScreenSave save;
    open_window(ui.screen, save, WindowFrame{28, 11, 52, 15, kFrameColor, 0, kFrameStyle, "Color", true});
    move_cursor(ui.screen, 2, 2);
    set_colors(ui.screen, 3, 0);
    write_text(ui.screen, "Enter Sequence:");
    move_cursor(ui.screen, 2, 3);
    set_colors(ui.screen, 9, 0);
    write_text(ui.screen, ">");
    ui.editor.numeric_only = true;
    Text value("070");
    ui.color_box_open = true;
    edit_line(ui, value, 3);
    ui.color_box_open = false;
    restore_screen_area(ui.screen, save);

    set_active_area(ui.screen, area);
    move_cursor(ui.screen, column, row);
    // Every option as it was: the ones this dialog set and all the others.
    ui.editor = options;
    return value;
}

}  // namespace plume
