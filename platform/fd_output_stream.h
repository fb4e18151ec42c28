// Standard output or standard error of the process. On a terminal, code
// page 437 is shown as UTF-8; to a file or a pipe the bytes go unchanged.
#pragma once

#include "platform/output_stream.h"

namespace plume {

class FdOutputStream final : public OutputStream {
public:
    explicit FdOutputStream(int fd);
    bool write(std::string_view bytes, int& error) override;

private:
    int fd_;
    bool translate_;
};

}  // namespace plume
