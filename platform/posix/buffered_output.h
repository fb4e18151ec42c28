// The buffer in front of a file being written: bytes go out in blocks, the
// first failure stays the answer to every later write, and the subclasses
// decide what completing and abandoning mean.
#pragma once

#include <string>

#include "platform/file_system.h"
#include "platform/posix/file_descriptor.h"

namespace plume {

inline constexpr std::size_t kOutputBufferSize = 4096;

class BufferedOutput : public OutputFile {
public:
    BufferedOutput(const SystemCalls& calls, FileDescriptor fd);
    bool write(std::string_view bytes, int& error) override;

protected:
    // Writes out what is buffered, and empties the buffer either way.
    bool flush(int& error);

    const SystemCalls& calls_;
    FileDescriptor fd_;

private:
    bool record(bool ok, int error);

    std::string buffer_;
    bool failed_ = false;
    int failure_ = 0;
};

}  // namespace plume
