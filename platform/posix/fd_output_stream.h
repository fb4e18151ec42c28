// Standard output or standard error of the process. Code page 437 text is
// shown as UTF-8 on a terminal and goes unchanged to a file or a pipe; raw
// text goes unchanged everywhere.
#pragma once

#include "platform/output_stream.h"

namespace plume {

enum class StreamText { Cp437, Raw };

class FdOutputStream final : public OutputStream {
public:
    explicit FdOutputStream(int fd, StreamText text = StreamText::Cp437);
    bool write(std::string_view bytes, int& error) override;

private:
    int fd_;
    bool translate_;
};

}  // namespace plume
