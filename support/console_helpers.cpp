#include "support/console_helpers.h"

#include "platform/text_screen.h"

namespace plume {

bool file_exists(FileSystem& files, std::string_view name) { return files.exists(name); }

void error_beep(Speaker& speaker) {
    speaker.tone_on(800);
    speaker.delay(150);
    speaker.tone_on(600);
    speaker.delay(100);
    speaker.tone_off();
}

void set_cursor_visible(Console& console, bool visible) {
    if (visible) {
        console.set_cursor_shape(6, 7);
    } else {
        console.set_cursor_shape(kCursorHiddenBit, 0);
    }
}

}  // namespace plume
