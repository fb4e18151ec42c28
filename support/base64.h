// Base64 (RFC 4648, with padding), for bytes carried inside a text such as
// a web page's font.
#pragma once

#include <string>
#include <string_view>

namespace plume {

std::string base64(std::string_view bytes);

}  // namespace plume
