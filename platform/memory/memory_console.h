// The console on an in-memory text screen, for tests: banner and status
// panel end up in one 80x25 model that a test reads cell by cell.
#pragma once

#include "platform/console.h"
#include "platform/memory/event_log.h"
#include "platform/text_screen.h"

namespace plume {

class MemoryConsole final : public Console {
public:
    explicit MemoryConsole(TextScreen& screen, EventLog* log = nullptr) : screen_(screen), log_(log) {}
    void clear_screen() override;
    void move_cursor(int column, int row) override;
    void set_text_color(int color) override;
    void write_text(std::string_view text) override;
    void write_line_end() override;
    void set_cursor_shape(std::uint8_t start, std::uint8_t end) override;

private:
    TextScreen& screen_;
    EventLog* log_;
};

}  // namespace plume
