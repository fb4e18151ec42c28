/*
 * Opens an existing device or FIFO and wraps it in a buffered output whose commit() flushes, then
 * closes.
 */
#include "platform/posix/device_output.h"

#include <fcntl.h>

#include <cerrno>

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

std::unique_ptr<OutputFile> open_device_output(const SystemCalls& calls, const std::string& path, int& error) {
    // O_NONBLOCK makes a FIFO with no reader fail with ENXIO, and without O_CREAT a missing path
    // fails instead of becoming a regular file.
    const int fd = calls.open(path.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0);
    if (fd < 0) {
        error = errno;
        return nullptr;
    }
    // Only the open must not wait: left non-blocking, a full pipe would fail a write with EAGAIN,
    // which write_all() reports as an error.
    clear_nonblocking(calls, fd);
    return std::make_unique<DeviceOutput>(calls, FileDescriptor(calls, fd));
}

}  // namespace plume
