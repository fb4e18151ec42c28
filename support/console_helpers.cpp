/*
 * Wraps the file, speaker and cursor calls of the platform. Both cursor switches take their scan
 * lines from cursor_lines, so a console and a text screen are given the same shape.
 */
#include "support/console_helpers.h"

namespace plume {

bool file_exists(FileSystem& files, std::string_view name, int& error) {
    return files.exists(name, error);
}

void error_beep(Speaker& speaker) {
    speaker.tone_on(800);
    speaker.delay(150);
    speaker.tone_on(600);
    speaker.delay(100);
    // Without this call nothing would end the 600 Hz tone.
    speaker.tone_off();
}

namespace {

struct CursorLines {
    std::uint8_t start;
    std::uint8_t end;
};

CursorLines cursor_lines(bool visible) {
    // Hiding is a bit in the start value, so the end value is just 0.
    return visible ? CursorLines{6, 7} : CursorLines{kCursorHiddenBit, 0};
}

}  // namespace

void set_cursor_visible(Console& console, bool visible) {
    const CursorLines lines = cursor_lines(visible);
    console.set_cursor_shape(lines.start, lines.end);
}

void set_cursor_visible(TextScreen& screen, bool visible) {
    const CursorLines lines = cursor_lines(visible);
    set_cursor_shape(screen, lines.start, lines.end);
}

}  // namespace plume
