// Plume Cells, the web page's own font (page_font/, made by
// tools/make_page_font.py): code page 437 in cells of the PC's proportions,
// half an em wide and an em high. Built into the program, so that a page
// carries it and loads nothing.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace plume {

// The whole font, WOFF2: for the style that the fragments of every display
// share.
std::string_view page_font_woff2();

// The whole font as WOFF with its tables stored as they are (the name
// table, the licence, compressed once when the font was made), for a
// page's font to be cut from.
std::string_view page_font_woff();

// The font cut down to the glyphs of `characters` (ascending, each once)
// and the font's glyph for a missing one: a WOFF file that carries the
// licence, as small as a page that shows only those needs. Empty where
// none of them is in the font.
std::string cut_page_font(const std::vector<char32_t>& characters);

// `characters` (ascending, each once) as a CSS unicode-range, so that the
// faces that two pages' fonts give one family join where a host shows both.
std::string unicode_range_of(const std::vector<char32_t>& characters);

}  // namespace plume
