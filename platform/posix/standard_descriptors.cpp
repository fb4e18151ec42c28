#include "platform/posix/standard_descriptors.h"

#include <fcntl.h>
#include <sys/mman.h>

#include <cerrno>

namespace plume {

bool open_closed_standard_descriptors() {
    for (int fd = 0; fd <= 2; ++fd) {
        if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) {
            continue;
        }
        // The lowest free number: this one, since those below are open.
        // Without /dev/null, an empty file in memory does as well: nothing
        // to read, and what is written goes nowhere that anyone sees.
        if (::open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY) != fd && ::memfd_create("closed", 0) != fd) {
            return false;
        }
    }
    return true;
}

}  // namespace plume
