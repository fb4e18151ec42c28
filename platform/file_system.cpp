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
        default:
            break;
    }
    return std::strerror(error);
}

}  // namespace plume
