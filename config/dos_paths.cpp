/*
 * Judges a name by its characters alone, without a file lookup: "C:" matches, "/a:b" does not.
 */
#include "config/dos_paths.h"

namespace plume {

bool is_dos_path(std::string_view name) {
    const bool drive_letter = name.size() >= 2 && name[1] == ':' &&
                              ((name[0] >= 'A' && name[0] <= 'Z') || (name[0] >= 'a' && name[0] <= 'z'));
    return drive_letter || name.find('\\') != std::string_view::npos;
}

}  // namespace plume
