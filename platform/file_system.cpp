#include "platform/file_system.h"

#include <cstring>

namespace plume {

std::string error_text(int error) {
    if (error == kErrorNotRegularFile) {
        return "not a regular file";
    }
    return std::strerror(error);
}

}  // namespace plume
