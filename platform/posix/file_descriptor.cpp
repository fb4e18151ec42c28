/*
 * Gives up the descriptor number before closing it, so a second close(), or the destructor's, does
 * nothing.
 */
#include "platform/posix/file_descriptor.h"

#include <cerrno>

namespace plume {

bool FileDescriptor::close(int& error) {
    if (fd_ < 0) {
        return true;
    }
    const int fd = fd_;
    // Linux frees the number even when close fails; trying again could close a file opened since.
    fd_ = -1;
    if (calls_->close(fd) != 0) {
        error = errno;
        return false;
    }
    return true;
}

}  // namespace plume
