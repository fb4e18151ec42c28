// PLUME.DAT as bytes: made from thoughts, checked, and read back.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace plume {

// One record per thought, each filled with zero bytes.
std::string make_database_image(const std::vector<std::string>& thoughts);

struct DatabaseReport {
    std::uint64_t records = 0;
    std::uint64_t trailing_bytes = 0;
    std::vector<std::string> defects;  // one line each; none for a sound database
};

DatabaseReport check_database_image(std::string_view bytes);

// The thoughts of every complete record, a length above 70 cut to 70 as
// the generator reads it.
std::vector<std::string> read_database_image(std::string_view bytes);

}  // namespace plume
