/*
 * Reads a size-limited file through one 64 KiB buffer, handing each piece to a callback;
 * read_input_file uses the same loop with a callback that appends to a string. The limit is
 * checked before the first read, so a file over it causes no callback. A read error can follow
 * blocks already handed over, so under any status but EX_OK the gathered data may be partial.
 */
#include "support/input_file.h"

#include <sysexits.h>

#include <algorithm>
#include <memory>

#include "support/text_helpers.h"

namespace plume {

namespace {

constexpr std::size_t kBlockBytes = std::size_t{64} * 1024;

}  // namespace

int read_file_in_blocks(FileSystem& files, std::string_view name, const InputFileKind& kind,
                        const std::function<void(std::string_view)>& take, std::string& problem) {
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
    // The size taken first is the most that is read, should the file grow.
    std::string block(kBlockBytes, '\0');
    for (std::uint64_t offset = 0; offset < size;) {
        // A file of 150,000 bytes is asked for as 65,536, 65,536 and 18,928 bytes.
        const auto wanted = static_cast<std::size_t>(std::min<std::uint64_t>(kBlockBytes, size - offset));
        std::size_t got = 0;
        if (!file->read_at(offset, block.data(), wanted, got, error)) {
            problem = shown + ": cannot read: " + error_text(error);
            return EX_IOERR;
        }
        // The view points into `block`, which the next read overwrites, so `take` must copy what
        // it keeps.
        take(std::string_view(block.data(), got));
        if (got < wanted) {
            break;  // it shrank: what was there is what there is
        }
        offset += got;
    }
    return EX_OK;
}

int read_input_file(FileSystem& files, std::string_view name, const InputFileKind& kind, std::string& bytes,
                    std::string& problem) {
    bytes.clear();
    const auto keep = [&bytes](std::string_view block) { bytes.append(block); };
    return read_file_in_blocks(files, name, kind, keep, problem);
}

}  // namespace plume
