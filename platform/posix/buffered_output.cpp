/*
 * Collects small writes in a block of up to 4096 bytes and sends it when the next write would not
 * fit. The first failure is kept by record(), after which write() and flush() return it without
 * touching the descriptor. Bytes still held at the end go out only if the subclass calls flush().
 */
#include "platform/posix/buffered_output.h"

#include "platform/posix/file_io.h"

namespace plume {

BufferedOutput::BufferedOutput(const SystemCalls& calls, FileDescriptor fd) : calls_(calls), fd_(std::move(fd)) {
    buffer_.reserve(kOutputBufferSize);
}

bool BufferedOutput::write(std::string_view bytes, int& error) {
    if (failed_) {
        error = failure_;
        return false;
    }
    if (buffer_.size() + bytes.size() > kOutputBufferSize && !flush(error)) {
        return false;
    }
    // The buffer is empty by now, so a large block can go straight out without overtaking earlier
    // bytes.
    if (bytes.size() >= kOutputBufferSize) {
        return record(write_all(calls_, fd_.get(), bytes, error), error);
    }
    buffer_.append(bytes);
    return true;
}

bool BufferedOutput::flush(int& error) {
    if (failed_) {
        error = failure_;
        return false;
    }
    const bool ok = write_all(calls_, fd_.get(), buffer_, error);
    buffer_.clear();
    return record(ok, error);
}

bool BufferedOutput::record(bool ok, int error) {
    if (!ok) {
        failed_ = true;
        failure_ = error;
    }
    return ok;
}

}  // namespace plume
