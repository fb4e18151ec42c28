#include "platform/posix/device_output.h"

#include <fcntl.h>

#include <cerrno>

#include "platform/file_system.h"
#include "platform/posix/buffered_output.h"
#include "platform/posix/file_io.h"

namespace plume {
namespace {

class DeviceOutput final : public BufferedOutput {
public:
    using BufferedOutput::BufferedOutput;
    bool commit(int& error) override {
        const bool flushed = flush(error);
        int close_error = 0;
        const bool closed = fd_.close(close_error);
        // The flush error came first and is kept; the close error is told only when the flush went
        // well.
        if (flushed && !closed) {
            error = close_error;
        }
        return flushed && closed;
    }
};

}  // namespace

std::unique_ptr<OutputFile> open_device_output(const SystemCalls& calls, const OutputTarget& target, int& error) {
    if (S_ISSOCK(target.status.st_mode)) {
        error = ENXIO;
        return nullptr;
    }
    FileDescriptor fd(calls, calls.openat(target.folder.get(), target.name.c_str(),
                                          O_WRONLY | O_NONBLOCK | O_NOCTTY | O_NOFOLLOW | O_CLOEXEC, 0));
    if (!fd.is_open()) {
        error = errno;
        return nullptr;
    }
    // A regular file put in its place since it was looked at (a link to a
    // file of root's, in a shared folder) is not written from its start.
    struct stat opened = {};
    if (calls.fstat(fd.get(), &opened) != 0 || !is_same_file(opened, target.status)) {
        error = kErrorChanged;
        return nullptr;
    }
    clear_nonblocking(calls, fd.get());
    return std::make_unique<DeviceOutput>(calls, std::move(fd));
}

}  // namespace plume
