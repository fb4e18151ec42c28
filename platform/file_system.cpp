/*
 * Turns an error number into message text. The program's own codes are negative, clear of the
 * positive errno values, and have their wording here; any other number falls through to the C
 * library.
 */
#include "platform/file_system.h"

#include <cstring>

namespace plume {

std::string error_text(int error) {
    switch (error) {
        case kErrorNotRegularFile:
            return "not a regular file";
        case kErrorTooLarge:
            return "too large for a file of its kind";
        case kErrorBusy:
            return "another run is rewriting it";
        case kErrorNoNewFile:
            return "its folder allows no new file, and it is replaced whole or not at all";
        case kErrorWouldLoseGroup:
            return "a new file would not keep the group that reads it, and it is replaced whole or not at all";
        case kErrorNotDurable:
            return "the new content is in the file, but the disk did not confirm that it is kept";
        case kErrorWouldDropLinks:
            return "it has other links, which a new file would drop, and it is replaced whole or not at all";
        default:
            break;
    }
    // Copied into the returned string, since a later strerror call may overwrite the library's
    // buffer.
    return std::strerror(error);
}

}  // namespace plume
