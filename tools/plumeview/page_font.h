// Plume Cells, the web page's own font (page_font/PlumeCells.woff2, made
// by tools/make_page_font.py): code page 437 in cells of the PC's
// proportions, half an em wide and an em high. Built into the program, so
// that a page carries it and loads nothing.
#pragma once

#include <string_view>

namespace plume {

// The font's bytes, WOFF2.
std::string_view page_font_woff2();

}  // namespace plume
