// The generator's console banner: four lines for an ANSI console driver
// that draw a blue frame with the product title from column 3 to 68 and
// row 2 to 9. Line ends fall between "\e[s" and "\e[u", so they move
// nothing that is drawn.
#pragma once

#include <string>
#include <string_view>

namespace plume {

std::string banner_bytes(std::string_view version);

}  // namespace plume
