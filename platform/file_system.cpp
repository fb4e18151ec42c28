/*
 * Words an error number for a message: the negative codes of the program's own are matched first,
 * and every other number is taken as an errno value and worded by the C library.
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
        // Here the target already holds the whole new content, unlike kErrorChanged, where nothing
        // was written, so the text must not suggest that the old file is still there.
        case kErrorNotDurable:
            return "the new content is in the file, but the disk did not confirm that it is kept";
        case kErrorWouldDropLinks:
            return "it has other links, which a new file would drop, and it is replaced whole or not at all";
        case kErrorUnsafeLink:
            return "a symbolic link on the way was made by another user in a folder that others may write; it is "
                   "not followed";
        case kErrorSharedHardLink:
            return "it has other links in a folder that others may write, and it may not be replaced";
        case kErrorWouldLoseOwner:
            return "a new file would not keep its owner, and it is replaced whole or not at all";
        case kErrorWouldLoseAttributes:
            return "a new file could not carry its access list or extended attributes, and it is replaced whole or "
                   "not at all";
        case kErrorChanged:
            return "it was replaced by another file while it was opened; nothing was written";
        // A new code needs its own case above: -13, say, would come through here and get the C
        // library's words for a number it does not know.
        default:
            break;
    }
    // strerror may overwrite its buffer at a later call; the returned string holds its own copy.
    return std::strerror(error);
}

}  // namespace plume
