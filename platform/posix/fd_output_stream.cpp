#include "platform/posix/fd_output_stream.h"

#include <unistd.h>

#include <cerrno>
#include <string>

#include "platform/cp437.h"

namespace plume {

FdOutputStream::FdOutputStream(int fd, StreamText text)
    : fd_(fd), translate_(text == StreamText::Cp437 && ::isatty(fd) == 1) {}

bool FdOutputStream::write(std::string_view bytes, int& error) {
    const std::string translated = translate_ ? cp437_stream_to_utf8(bytes) : std::string();
    std::string_view rest = translate_ ? std::string_view(translated) : bytes;
    while (!rest.empty()) {
        const ssize_t n = ::write(fd_, rest.data(), rest.size());
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            error = errno;
            return false;
        }
        rest.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

}  // namespace plume
