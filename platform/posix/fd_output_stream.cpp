/*
 * Writes straight to a descriptor it does not close, converting code page 437 to UTF-8 first where
 * the constructor chose to.
 */
#include "platform/posix/fd_output_stream.h"

#include <unistd.h>

#include "platform/cp437.h"
#include "platform/posix/file_io.h"

namespace plume {

FdOutputStream::FdOutputStream(int fd, StreamText text)
    : fd_(fd), translate_(text == StreamText::Cp437 && ::isatty(fd) == 1) {}

bool FdOutputStream::write(std::string_view bytes, int& error) {
    if (!translate_) {
        return write_all(real_system_calls(), fd_, bytes, error);
    }
    return write_all(real_system_calls(), fd_, cp437_stream_to_utf8(bytes), error);
}

}  // namespace plume
