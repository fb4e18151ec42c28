/*
 * Passes each console call on to the shared text screen, and notes written text in the event log
 * if one was given.
 */
#include "platform/memory/memory_console.h"

#include <string>

namespace plume {

void MemoryConsole::clear_screen() {
    set_active_area(screen_, ScreenRect{});
    clear_area(screen_);
}

void MemoryConsole::move_cursor(int column, int row) {
    // The plume:: is needed: inside the class the plain name finds this member, not the free
    // function.
    plume::move_cursor(screen_, column, row);
}

void MemoryConsole::set_text_color(int color) {
    plume::set_text_color(screen_, color);
}

void MemoryConsole::write_text(std::string_view text) {
    if (log_ != nullptr) {
        log_->events.push_back("text " + std::string(text));
    }
    plume::write_text(screen_, text);
}

void MemoryConsole::write_line_end() {
    plume::write_line_end(screen_);
}

void MemoryConsole::set_cursor_shape(std::uint8_t start, std::uint8_t end) {
    plume::set_cursor_shape(screen_, start, end);
}

}  // namespace plume
