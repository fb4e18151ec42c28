// An input file of a bounded size, for the tools that take one (a source
// of thoughts, a display file): read whole or handed on a block at a time,
// and refused unread when it is larger than any file of its kind, so that
// memory stays bounded by the limit.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "platform/file_system.h"

namespace plume {

struct InputFileKind {
    std::uint64_t max_bytes;
    std::string_view too_large;  // what a larger file is told it is not
};

// EX_OK with the bytes; else the exit status (EX_NOINPUT, EX_DATAERR for a
// file over the limit, EX_IOERR) with `problem` the line that says why,
// the name in it printable.
int read_input_file(FileSystem& files, std::string_view name, const InputFileKind& kind, std::string& bytes,
                    std::string& problem);

// The same file handed to `take` a block at a time, in order, so that a
// reader that keeps only what it needs stays in flat memory.
int read_file_in_blocks(FileSystem& files, std::string_view name, const InputFileKind& kind,
                        const std::function<void(std::string_view)>& take, std::string& problem);

}  // namespace plume
