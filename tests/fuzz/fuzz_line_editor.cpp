// The line editor fed any key codes on the memory backends: no crash, its
// bounds held before every key (the cursor within the text and the field,
// the text within 255 characters), the options and the screen's area
// restored.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "platform/memory/memory_keyboard.h"
#include "platform/memory/memory_speaker.h"
#include "ui/line_editor.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 3) {
        return 0;
    }
    plume::TextScreen screen;
    plume::MemoryKeyboard keyboard;
    plume::MemorySpeaker speaker;
    plume::Ui ui{screen, keyboard, speaker, {}, {}};
    ui.editor.visible_width = data[0] % 2 ? 35 : 0;
    ui.editor.upper_case = (data[1] & 1) != 0;
    ui.editor.numeric_only = (data[1] & 2) != 0;
    ui.editor.esc_clears = (data[1] & 4) != 0;
    ui.editor.insert_mode = (data[1] & 8) != 0;
    ui.editor.show_color_codes = (data[1] & 16) != 0;
    ui.editor.active_fg = 15;
    ui.editor.active_bg = 1;
    const int max_length = data[2] % 80;
    keyboard.on_key([&ui](int) {
        if (ui.current_edit != nullptr && !plume::line_edit_holds(*ui.current_edit)) {
            std::abort();
        }
    });
    for (std::size_t i = 3; i < size; ++i) {
        keyboard.press(data[i]);
    }
    keyboard.press(plume::kKeyEnter);
    const plume::LineEditorOptions before = ui.editor;
    plume::set_active_area(screen, plume::ScreenRect{11, 12, 69, 17});
    plume::move_cursor(screen, 24, 2);
    plume::Text text("C:\\BBS\\PLUME.ANS");
    plume::edit_line(ui, text, max_length);
    if (ui.editor.insert_mode != before.insert_mode || ui.editor.visible_width != before.visible_width ||
        screen.area.left != 11 || plume::is_cursor_visible(screen)) {
        std::abort();
    }
    return 0;
}
