// The version text both programs show.
#pragma once

#include <string_view>

namespace plume {

inline constexpr std::string_view kProductVersion = "2.20";

}  // namespace plume
