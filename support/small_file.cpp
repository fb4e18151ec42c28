/*
 * Reads a whole file into a string with a single read, after checking its size against the limit.
 * `bytes` is a result only on EX_OK: earlier failures leave its former content, and a failed read
 * leaves it at the file's size.
 */
#include "support/small_file.h"

#include <sysexits.h>

#include <memory>

#include "support/text_helpers.h"

namespace plume {

int read_small_file(FileSystem& files, std::string_view name, const SmallFileKind& kind, std::string& bytes,
                    std::string& problem) {
    const std::string shown = printable(name);
    int error = 0;
    std::unique_ptr<InputFile> file = files.open_input(name, error);
    std::uint64_t size = 0;
    if (!file || !file->size(size, error)) {
        problem = shown + ": " + error_text(error);
        return EX_NOINPUT;
    }
    if (size > kind.max_bytes) {
        problem = shown + ": " + std::string(kind.too_large);
        return EX_DATAERR;
    }
    bytes.resize(static_cast<std::size_t>(size));
    std::size_t got = 0;
    if (!file->read_at(0, bytes.data(), bytes.size(), got, error)) {
        problem = shown + ": cannot read: " + error_text(error);
        return EX_IOERR;
    }
    // Fewer bytes than the size promised may arrive, so the unfilled tail is cut off.
    bytes.resize(got);
    return EX_OK;
}

}  // namespace plume
