// The file-existence test, the error beep and the cursor switch that both
// programs share.
#pragma once

#include <string_view>

#include "platform/console.h"
#include "platform/file_system.h"
#include "platform/speaker.h"
#include "platform/text_screen.h"

namespace plume {

// True when an entry of that name exists, of any kind (a directory too).
// False with `error` 0 when none does, else with why looking failed.
bool file_exists(FileSystem& files, std::string_view name, int& error);

// 800 Hz for 150 ms, 600 Hz for 100 ms, then silence: 250 ms in all.
void error_beep(Speaker& speaker);

// On: an underline in scan lines 6 and 7. Off: the hidden-cursor value.
void set_cursor_visible(Console& console, bool visible);
void set_cursor_visible(TextScreen& screen, bool visible);

}  // namespace plume
