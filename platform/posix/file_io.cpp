/*
 * Wraps raw reads and writes in loops that hide signals and short counts, and answers small
 * questions about limits, modes and flags. The loops go on after EINTR, advance by what the kernel
 * took, and put any other errno in the caller's error. A failure does not undo the bytes already
 * transferred.
 */
#include "platform/posix/file_io.h"

#include <fcntl.h>
#include <sys/resource.h>

#include <cerrno>

namespace plume {

std::string descriptor_path(int fd) {
    return "/proc/self/fd/" + std::to_string(fd);
}

bool write_all(const SystemCalls& calls, int fd, std::string_view bytes, int& error) {
    while (!bytes.empty()) {
        const ssize_t written = calls.write(fd, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            error = errno;
            return false;
        }
        // After 4 of 10 bytes, the next call starts at the fifth with 6 left.
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

bool write_all_at(const SystemCalls& calls, int fd, std::string_view bytes, std::uint64_t offset, int& error) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = calls.pwrite(fd, bytes.data() + done, bytes.size() - done, static_cast<off_t>(offset + done));
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            error = errno;
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

bool read_at(const SystemCalls& calls, int fd, std::uint64_t offset, void* buffer, std::size_t count, std::size_t& got,
             int& error) {
    got = 0;
    auto* out = static_cast<char*>(buffer);
    while (got < count) {
        const ssize_t n = calls.pread(fd, out + got, count - got, static_cast<off_t>(offset + got));
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            error = errno;
            return false;
        }
        // Zero bytes mean the file's end: the result is true, with got below count.
        if (n == 0) {
            break;
        }
        got += static_cast<std::size_t>(n);
    }
    return true;
}

bool beyond_file_size_limit(const SystemCalls& calls, std::uint64_t size) {
    rlimit limit{};
    // A size equal to the limit still fits; a failed query counts as no limit.
    return calls.get_file_size_limit(&limit) == 0 && limit.rlim_cur != RLIM_INFINITY && size > limit.rlim_cur;
}

mode_t creation_mode(const SystemCalls& calls) {
    // The umask can be read only by setting it, so it is put back at once. A mask of 022 gives
    // 0644.
    const mode_t mask = calls.umask(0);
    calls.umask(mask);
    return static_cast<mode_t>(0666 & ~mask);
}

void clear_nonblocking(const SystemCalls& calls, int fd) {
    const int flags = calls.get_status_flags(fd);
    if (flags >= 0 && (flags & O_NONBLOCK) != 0) {
        calls.set_status_flags(fd, flags & ~O_NONBLOCK);
    }
}

}  // namespace plume
