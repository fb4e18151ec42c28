// A byte stream of the process: standard output or standard error.
#pragma once

#include <string_view>

namespace plume {

class OutputStream {
public:
    virtual ~OutputStream() = default;
    // Writes all bytes; false with errno-style `error` set when that failed.
    virtual bool write(std::string_view bytes, int& error) = 0;
};

}  // namespace plume
