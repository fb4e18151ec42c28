#include "platform/posix/posix_file_system.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <string_view>
#include <vector>

#include "platform/path_case.h"
#include "platform/posix/device_output.h"
#include "platform/posix/file_descriptor.h"
#include "platform/posix/file_io.h"
#include "platform/posix/link_following.h"
#include "platform/posix/replacing_output.h"
#include "platform/posix/rewriting_output.h"

namespace plume {
namespace {

// What no lookup can find, as against a lookup that failed.
bool is_absence(int error) {
    return error == ENOENT || error == ENOTDIR;
}

class PosixLookup final : public DirectoryLookup {
public:
    explicit PosixLookup(const SystemCalls& calls) : calls_(calls) {}
    bool has_entry(const std::string& path) override {
        struct stat st = {};
        if (calls_.lstat(path.c_str(), &st) == 0) {
            return true;
        }
        note_failure(errno);
        return false;
    }
    bool list_entries(const std::string& directory, std::vector<std::string>& names) override {
        DIR* dir = calls_.opendir(directory.empty() ? "." : directory.c_str());
        if (dir == nullptr) {
            note_failure(errno);
            return false;
        }
        // readdir_r is deprecated; readdir is safe for a stream of one thread.
        // Its end and its failure differ only in errno.
        errno = 0;
        while (const dirent* entry = calls_.readdir(dir)) {
            names.emplace_back(entry->d_name);
        }
        note_failure(errno);
        calls_.closedir(dir);
        return true;
    }
    // The first failure that was no absence, or 0.
    int failure() const { return failure_; }

private:
    void note_failure(int error) {
        if (failure_ == 0 && error != 0 && !is_absence(error)) {
            failure_ = error;
        }
    }

    const SystemCalls& calls_;
    int failure_ = 0;
};

class PosixInputFile final : public InputFile {
public:
    PosixInputFile(const SystemCalls& calls, FileDescriptor fd) : calls_(calls), fd_(std::move(fd)) {}

    bool size(std::uint64_t& bytes, int& error) override {
        struct stat st = {};
        if (calls_.fstat(fd_.get(), &st) != 0) {
            error = errno;
            return false;
        }
        bytes = static_cast<std::uint64_t>(st.st_size);
        return true;
    }

    bool read_at(std::uint64_t offset, void* buffer, std::size_t count, std::size_t& got, int& error) override {
        return plume::read_at(calls_, fd_.get(), offset, buffer, count, got, error);
    }

private:
    const SystemCalls& calls_;
    FileDescriptor fd_;
};

}  // namespace

std::string PosixFileSystem::path_of(std::string_view name) const {
    if (matching_ == NameMatching::Exact) {
        return std::string(name);
    }
    PosixLookup lookup(calls_);
    return resolve_name_ignoring_case(name, lookup);
}

bool PosixFileSystem::exists(std::string_view name, int& error) {
    error = 0;
    if (name.empty()) {
        return false;
    }
    PosixLookup lookup(calls_);
    const std::string path =
        matching_ == NameMatching::Exact ? std::string(name) : resolve_name_ignoring_case(name, lookup);
    struct stat st = {};
    if (calls_.lstat(path.c_str(), &st) == 0) {
        return true;
    }
    error = is_absence(errno) ? lookup.failure() : errno;
    return false;
}

std::unique_ptr<InputFile> PosixFileSystem::open_input(std::string_view name, int& error) {
    const std::string path = path_of(name);
    // Non-blocking, so that a FIFO without a writer is refused, not waited on.
    FileDescriptor fd(calls_, calls_.open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0));
    if (!fd.is_open()) {
        error = errno;
        return nullptr;
    }
    struct stat st = {};
    if (calls_.fstat(fd.get(), &st) != 0) {
        error = errno;
        return nullptr;
    }
    if (!S_ISREG(st.st_mode)) {
        error = S_ISDIR(st.st_mode) ? EISDIR : kErrorNotRegularFile;
        return nullptr;
    }
    clear_nonblocking(calls_, fd.get());
    return std::make_unique<PosixInputFile>(calls_, std::move(fd));
}

bool PosixFileSystem::same_file(std::string_view a, std::string_view b) {
    struct stat first = {};
    struct stat second = {};
    if (a.empty() || b.empty() || calls_.stat(path_of(a).c_str(), &first) != 0 ||
        calls_.stat(path_of(b).c_str(), &second) != 0) {
        return false;
    }
    return first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

// The output target of a name: letter case resolved and links followed,
// and what of it forbids a write.
bool PosixFileSystem::find_output_target(std::string_view name, OutputTarget& target, int& error) const {
    if (name.empty()) {
        error = ENOENT;
        return false;
    }
    target.path = path_of(name);
    if (!follow_links(calls_, target.path, target.exists, target.status, error)) {
        return false;
    }
    if (target.exists && S_ISDIR(target.status.st_mode)) {
        error = EISDIR;
        return false;
    }
    // A file that its owner made read-only is not replaced behind its back;
    // an output replaced whole needs only its folder (a rename over it).
    if (target.exists && ways_ == WriteWays::WholeOrInPlace && calls_.access(target.path.c_str(), W_OK) != 0) {
        error = errno;
        return false;
    }
    return true;
}

std::unique_ptr<OutputFile> PosixFileSystem::create_output(std::string_view name, int& error) {
    OutputTarget target;
    if (!find_output_target(name, target, error)) {
        return nullptr;
    }
    if (target.exists && !S_ISREG(target.status.st_mode)) {
        return open_device_output(calls_, target.path, target.status, error);
    }
    const OutputPlan way = choose_output_way(calls_, ways_, target);
    if (way.way == OutputWay::None) {
        error = way.error;
        return nullptr;
    }
    if (way.way == OutputWay::RewriteInPlace) {
        return open_rewriting_output(calls_, target, syncs_, error);
    }
    std::unique_ptr<OutputFile> file =
        open_replacing_output(calls_, target.path, target.exists, target.status, syncs_, error);
    if (file || (error != EACCES && error != EPERM && error != kErrorWouldLoseAttributes)) {
        return file;
    }
    if (ways_ == WriteWays::WholeOnly) {
        error = target.exists && error != kErrorWouldLoseAttributes ? kErrorNoNewFile : error;
        return nullptr;
    }
    // The folder allows no new file, or a new one could not carry the old
    // one's attributes: the target itself is written, which fails where
    // the target cannot be written either.
    return open_rewriting_output(calls_, target, syncs_, error);
}

bool PosixFileSystem::sync_folders(int& error) {
    return syncs_.sync_all(error);
}

std::string PosixFileSystem::resolved_name(std::string_view name) {
    return path_of(name);
}

OutputPlan PosixFileSystem::plan_output(std::string_view name, std::uint64_t size) {
    OutputTarget target;
    int error = 0;
    if (!find_output_target(name, target, error)) {
        return {.way = OutputWay::None, .error = error};
    }
    if (target.exists && !S_ISREG(target.status.st_mode)) {
        // Opened as a run opens it, without waiting: a FIFO with no reader
        // and a socket refuse (ENXIO), and so would the run.
        const FileDescriptor fd(
            calls_,
            S_ISSOCK(target.status.st_mode)
                ? (errno = ENXIO, -1)
                : calls_.open(target.path.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_NOFOLLOW | O_CLOEXEC, 0));
        if (!fd.is_open()) {
            return {.way = OutputWay::None, .error = errno};
        }
        constexpr unsigned kMemoryDevices = 1;  // Linux's major number of /dev/null, /dev/zero, /dev/full
        constexpr unsigned kNullDevice = 3;
        const bool null_device = S_ISCHR(target.status.st_mode) && major(target.status.st_rdev) == kMemoryDevices &&
                                 minor(target.status.st_rdev) == kNullDevice;
        return {.way = OutputWay::WriteToDevice, .room_unknown = !null_device && !S_ISFIFO(target.status.st_mode)};
    }
    if (beyond_file_size_limit(calls_, size)) {
        return {.way = OutputWay::None, .error = EFBIG};
    }
    OutputPlan way = choose_output_way(calls_, ways_, target);
    if (way.way == OutputWay::Replace) {
        if (calls_.access(directory_of(target.path).c_str(), W_OK | X_OK) == 0) {
            // A replacement holds the whole new file beside the old one.
            return has_room(calls_, target.path, size, true, held_)
                       ? way
                       : OutputPlan{.way = OutputWay::None, .error = ENOSPC};
        }
        // As create_output does: a folder that allows no new file leaves
        // the target itself, where there is one.
        const int refused = errno;
        if ((refused != EACCES && refused != EPERM) || !target.exists) {
            return {.way = OutputWay::None, .error = refused};
        }
        way = in_place_or_refused(ways_, kNoNewFileReason);
    }
    // A rewrite reads the bytes it overwrites, to put them back on a failure.
    if (way.way == OutputWay::RewriteInPlace && target.exists && calls_.access(target.path.c_str(), R_OK | W_OK) != 0) {
        return {.way = OutputWay::None, .error = errno};
    }
    // A rewrite needs room only for what the new content adds.
    const std::uint64_t old_size = target.exists ? static_cast<std::uint64_t>(target.status.st_size) : 0;
    if (way.way == OutputWay::RewriteInPlace &&
        !has_room(calls_, target.path, size > old_size ? size - old_size : 0, !target.exists, held_)) {
        return {.way = OutputWay::None, .error = ENOSPC};
    }
    return way;
}

}  // namespace plume
