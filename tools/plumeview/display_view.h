// A display file of plume as a caller sees it: the BBS package's codes
// left out (the package acts on them; a caller never sees them), the rest
// drawn into the 80x25 screen model, and that screen written out again for
// a terminal or as plain text.
#pragma once

#include <string>
#include <string_view>

#include "platform/text_screen.h"

namespace plume {

// The file's bytes without a start code line at its start (first or
// second line) and an end code line at its end, of any BBS type.
std::string strip_bbs_codes(std::string_view display);

// The largest display file of plume, with room to spare.
inline constexpr std::size_t kMaxDisplayBytes = std::size_t{64} * 1024;

// Whether the bytes can be a display file of plume: at most 64 KiB, no
// NUL byte, and a blank line first once the package's start code is out.
bool looks_like_display(std::string_view bytes);

// The screen as the display draws it.
TextScreen view_display(std::string_view display);

// The last row that is not blank, 0 for a blank screen; and of a row, the
// last column that is not a plain blank (with `colors_count`, a blank in
// other colours than the screen's own counts too).
int last_shown_row(const TextScreen& screen);
int last_shown_column(const TextScreen& screen, int row, bool colors_count);

// For a UTF-8 terminal: the rows down to the last that is not blank, each
// cut after its last cell that is not a plain blank, in their colours
// (bright as bright), line wrap off while they are written.
std::string screen_for_terminal(const TextScreen& screen);
// Plain UTF-8 text of the same rows, trailing blanks cut.
std::string screen_as_text(const TextScreen& screen);

}  // namespace plume
