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
#include "platform/posix/output_way.h"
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
        if (calls_.fstatat(AT_FDCWD, path.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
            return true;
        }
        note_failure(errno);
        return false;
    }
    bool list_entries(const std::string& directory, std::vector<std::string>& names) override {
        const int fd = calls_.openat(AT_FDCWD, directory.empty() ? "." : directory.c_str(),
                                     O_RDONLY | O_DIRECTORY | O_NONBLOCK | O_CLOEXEC, 0);
        DIR* dir = fd >= 0 ? calls_.fdopendir(fd) : nullptr;
        if (dir == nullptr) {
            note_failure(errno);
            if (fd >= 0) {
                calls_.close(fd);
            }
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
    if (calls_.fstatat(AT_FDCWD, path.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
        return true;
    }
    error = is_absence(errno) ? lookup.failure() : errno;
    return false;
}

std::unique_ptr<InputFile> PosixFileSystem::open_input(std::string_view name, int& error) {
    const std::string path = path_of(name);
    // Non-blocking, so that a FIFO without a writer is refused, not waited on.
    FileDescriptor fd(calls_, calls_.openat(AT_FDCWD, path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0));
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
    if (a.empty() || b.empty() || calls_.fstatat(AT_FDCWD, path_of(a).c_str(), &first, 0) != 0 ||
        calls_.fstatat(AT_FDCWD, path_of(b).c_str(), &second, 0) != 0) {
        return false;
    }
    return first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

// The output target of a name: letter case resolved, links followed and
// its folder held.
bool PosixFileSystem::find_output_target(std::string_view name, OutputTarget& target, int& error) const {
    if (name.empty()) {
        error = ENOENT;
        return false;
    }
    target.output_name = std::string(name);
    return follow_links(calls_, path_of(name), target, error);
}

// The one decision of how a name is written, which plan_output prints and
// create_output carries out: a special file in place, else the rule of
// output_way.h.
OutputPlan PosixFileSystem::decide_output(std::string_view name, OutputTarget& target, const TriedWay& tried) const {
    int error = 0;
    if (!find_output_target(name, target, error)) {
        return {.way = OutputWay::None, .error = error};
    }
    if (target.exists && !S_ISREG(target.status.st_mode)) {
        constexpr unsigned kMemoryDevices = 1;  // Linux's major number of /dev/null, /dev/zero, /dev/full
        constexpr unsigned kNullDevice = 3;
        const bool null_device = S_ISCHR(target.status.st_mode) && major(target.status.st_rdev) == kMemoryDevices &&
                                 minor(target.status.st_rdev) == kNullDevice;
        return {.way = OutputWay::WriteToDevice, .room_unknown = !null_device && !S_ISFIFO(target.status.st_mode)};
    }
    if (target.exists) {
        target.attributes = attributes_of(calls_, target.folder.get(), target.name.c_str(), target.status);
    }
    return choose_output_way(calls_, ways_, target, tried);
}

std::unique_ptr<OutputFile> PosixFileSystem::create_output(std::string_view name, int& error) {
    TriedWay tried;
    for (;;) {
        OutputTarget target;
        const OutputPlan plan = decide_output(name, target, tried);
        switch (plan.way) {
            case OutputWay::None:
                error = plan.error;
                return nullptr;
            case OutputWay::WriteToDevice:
                return open_device_output(calls_, target, error);
            case OutputWay::RewriteInPlace:
                return open_rewriting_output(calls_, target, syncs_, error);
            case OutputWay::Replace:
                break;
        }
        std::unique_ptr<OutputFile> file = open_replacing_output(calls_, target, syncs_, error);
        // What a look could not tell, found by trying, decides anew by the
        // same rule: a folder that refused the new file, an attribute that
        // it could not be given.
        const bool refused = error == EACCES || error == EPERM;
        if (file || (!refused && error != kErrorWouldLoseAttributes) ||
            (refused ? tried.new_file_refused : tried.attributes_refused)) {
            return file;
        }
        (refused ? tried.new_file_refused : tried.attributes_refused) = true;
    }
}

bool PosixFileSystem::sync_folders(int& error, std::string& failed) {
    return syncs_.sync_all(error, failed);
}

std::string PosixFileSystem::resolved_name(std::string_view name) {
    return path_of(name);
}

OutputPlan PosixFileSystem::plan_output(std::string_view name, std::uint64_t size) {
    OutputTarget target;
    OutputPlan way = decide_output(name, target, {});
    int error = 0;
    switch (way.way) {
        case OutputWay::None:
            return way;
        case OutputWay::WriteToDevice:
            // Opened as a run opens it, without waiting: a FIFO with no
            // reader and a socket refuse (ENXIO), and so would the run.
            return open_device_output(calls_, target, error) ? way : OutputPlan{.way = OutputWay::None, .error = error};
        case OutputWay::Replace:
        case OutputWay::RewriteInPlace:
            break;
    }
    if (beyond_file_size_limit(calls_, size)) {
        return {.way = OutputWay::None, .error = EFBIG};
    }
    // A replacement holds the whole new file beside the old one; a rewrite
    // needs room only for what the new content adds.
    const std::uint64_t old_size = target.exists ? static_cast<std::uint64_t>(target.status.st_size) : 0;
    const bool room = way.way == OutputWay::Replace
                          ? has_room(calls_, target, size, true, held_)
                          : has_room(calls_, target, size > old_size ? size - old_size : 0, !target.exists, held_);
    return room ? way : OutputPlan{.way = OutputWay::None, .error = ENOSPC};
}

}  // namespace plume
