#include "platform/posix/posix_file_system.h"

#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <linux/fs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <string_view>
#include <vector>

#include "platform/path_case.h"
#include "platform/posix/device_output.h"
#include "platform/posix/file_descriptor.h"
#include "platform/posix/file_io.h"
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
        struct stat st {};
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
        struct stat st {};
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

// A folder with the sticky bit (a shared /tmp-like folder) lets only the
// owner of a file, the folder's owner and root rename over it: for anyone
// else the file can only be rewritten in place.
bool sticky_folder_refuses_rename(const SystemCalls& calls, const std::string& path, const struct stat& target) {
    struct stat folder {};
    if (calls.stat(directory_of(path).c_str(), &folder) != 0 || (folder.st_mode & S_ISVTX) == 0) {
        return false;
    }
    const uid_t self = calls.geteuid();
    return self != 0 && target.st_uid != self && folder.st_uid != self;
}

// The group's name, or its number where it has none.
std::string group_name(const SystemCalls& calls, gid_t gid) {
    group entry{};
    group* found = nullptr;
    char buffer[1024];
    if (calls.getgrgid_r(gid, &entry, buffer, sizeof buffer, &found) == 0 && found != nullptr) {
        return found->gr_name;
    }
    return std::to_string(gid);
}

// Whether a new file in the folder can be given this group: root gives
// any, a user the group a new file gets anyway and those it belongs to.
bool can_give_group(const SystemCalls& calls, const std::string& path, gid_t gid) {
    if (calls.geteuid() == 0) {
        return true;
    }
    struct stat folder {};
    const bool inherits = calls.stat(directory_of(path).c_str(), &folder) == 0 && (folder.st_mode & S_ISGID) != 0;
    if (gid == (inherits ? folder.st_gid : calls.getegid())) {
        return true;
    }
    gid_t groups[256];
    const int count = calls.getgroups(256, groups);
    return std::find(groups, groups + std::max(count, 0), gid) != groups + std::max(count, 0);
}

// What a rename over the file would change for its readers: the group that
// reads it where others may not (where a new file could not carry it), or
// its other names, which would keep the old content for ever.
struct RenameLoss {
    int error = 0;  // kErrorWouldLoseGroup or kErrorWouldDropLinks; 0: nothing
    std::string reason;
};

RenameLoss what_a_rename_would_lose(const SystemCalls& calls, const std::string& path, const struct stat& target) {
    if (target.st_nlink > 1) {
        return {.error = kErrorWouldDropLinks, .reason = "keeps its " + std::to_string(target.st_nlink) + " links"};
    }
    const mode_t group_rights = (target.st_mode >> 3) & 07;
    const mode_t other_rights = target.st_mode & 07;
    if ((group_rights & ~other_rights) != 0 && !can_give_group(calls, path, target.st_gid)) {
        return {.error = kErrorWouldLoseGroup, .reason = "keeps its group " + group_name(calls, target.st_gid)};
    }
    return {};
}

constexpr std::string_view kNoNewFileReason = "its folder allows no new file";
constexpr std::string_view kAppendOnlyReason = "its folder is append-only: no file can take another's name";

// A file's or folder's attributes (chattr): 0 where its file system keeps
// none.
int attributes_of(const SystemCalls& calls, const std::string& path) {
    FileDescriptor fd(calls, calls.open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0));
    int flags = 0;
    if (!fd.is_open() || calls.get_attributes(fd.get(), &flags) != 0) {
        return 0;
    }
    return flags;
}

constexpr int kUnchangeable = FS_APPEND_FL | FS_IMMUTABLE_FL;

// Where no rename can replace the target: a rewrite in place for `reason`,
// or, for outputs written whole or not at all, a refusal.
OutputPlan in_place_or_refused(WriteWays ways, std::string_view reason) {
    return ways == WriteWays::WholeOnly ? OutputPlan{.way = OutputWay::None, .error = kErrorNoNewFile}
                                        : OutputPlan{.way = OutputWay::RewriteInPlace, .reason = std::string(reason)};
}

// Whether the folder's file system has the room a write needs: `bytes`
// more (in whole blocks) and, for a new file, an inode. A file system that
// cannot tell is taken to have room.
bool has_room(const SystemCalls& calls, const std::string& path, std::uint64_t bytes, bool new_file) {
    struct statvfs room {};
    if (calls.statvfs(directory_of(path).c_str(), &room) != 0 || room.f_frsize == 0) {
        return true;
    }
    const std::uint64_t blocks = (bytes + room.f_frsize - 1) / room.f_frsize;
    // Root may use what the file system keeps back from users.
    const bool root = calls.geteuid() == 0;
    // A file system that counts no inodes (f_files 0) makes them as it goes.
    const bool inode = !new_file || room.f_files == 0 || (root ? room.f_ffree : room.f_favail) > 0;
    return inode && blocks <= (root ? room.f_bfree : room.f_bavail);
}

// Where the attributes forbid a replacement: a target that may not be
// rewritten (EPERM), or a folder where no file can take another's name
// (rename refused and a temporary file never removed), which leaves the
// target itself. Nothing where the attributes allow a rename.
struct AttributeRule {
    int error = 0;
    bool in_place = false;
    std::string_view reason;
};

AttributeRule rule_of_attributes(const SystemCalls& calls, const std::string& path, bool exists) {
    if (exists && (attributes_of(calls, path) & kUnchangeable) != 0) {
        return {.error = EPERM};
    }
    const int folder = attributes_of(calls, directory_of(path));
    if ((folder & FS_IMMUTABLE_FL) != 0) {
        return exists ? AttributeRule{.in_place = true, .reason = kNoNewFileReason} : AttributeRule{.error = EPERM};
    }
    if ((folder & FS_APPEND_FL) != 0) {
        return {.in_place = true, .reason = kAppendOnlyReason};
    }
    return {};
}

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
    struct stat st {};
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
    struct stat st {};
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
    struct stat first {};
    struct stat second {};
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

// The way a regular file (or a new name) is written, where its file or
// folder decides it: Replace where nothing stands against a rename (the
// folder's own permission is found by trying, or by asking, after this).
// create_output takes it, plan_output tells it.
OutputPlan PosixFileSystem::choose_way(const OutputTarget& target) const {
    if (target.exists && sticky_folder_refuses_rename(calls_, target.path, target.status)) {
        return in_place_or_refused(ways_, kNoNewFileReason);
    }
    if (target.exists) {
        if (const RenameLoss loss = what_a_rename_would_lose(calls_, target.path, target.status); loss.error != 0) {
            // Whole only, the loss itself is the reason to refuse.
            return ways_ == WriteWays::WholeOnly ? OutputPlan{.way = OutputWay::None, .error = loss.error}
                                                 : in_place_or_refused(ways_, loss.reason);
        }
    }
    const AttributeRule rule = rule_of_attributes(calls_, target.path, target.exists);
    if (rule.error != 0) {
        return {.way = OutputWay::None, .error = rule.error};
    }
    if (rule.in_place) {
        return in_place_or_refused(ways_, rule.reason);
    }
    return {.way = OutputWay::Replace};
}

std::unique_ptr<OutputFile> PosixFileSystem::create_output(std::string_view name, int& error) {
    OutputTarget target;
    if (!find_output_target(name, target, error)) {
        return nullptr;
    }
    if (target.exists && !S_ISREG(target.status.st_mode)) {
        return open_device_output(calls_, target.path, error);
    }
    const OutputPlan way = choose_way(target);
    if (way.way == OutputWay::None) {
        error = way.error;
        return nullptr;
    }
    if (way.way == OutputWay::RewriteInPlace) {
        return open_rewriting_output(calls_, target.path, target.exists, error);
    }
    std::unique_ptr<OutputFile> file = open_replacing_output(calls_, target.path, target.exists, target.status, error);
    if (file || (error != EACCES && error != EPERM)) {
        return file;
    }
    if (ways_ == WriteWays::WholeOnly) {
        error = target.exists ? kErrorNoNewFile : error;
        return nullptr;
    }
    // The folder allows no new file: the target itself is written, which
    // fails where the target cannot be written either.
    return open_rewriting_output(calls_, target.path, target.exists, error);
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
        const int fd = S_ISSOCK(target.status.st_mode)
                           ? (errno = ENXIO, -1)
                           : calls_.open(target.path.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0);
        if (fd < 0) {
            return {.way = OutputWay::None, .error = errno};
        }
        calls_.close(fd);
        return {.way = OutputWay::WriteToDevice};
    }
    if (beyond_file_size_limit(calls_, size)) {
        return {.way = OutputWay::None, .error = EFBIG};
    }
    OutputPlan way = choose_way(target);
    if (way.way == OutputWay::Replace) {
        if (calls_.access(directory_of(target.path).c_str(), W_OK | X_OK) == 0) {
            // A replacement holds the whole new file beside the old one.
            return has_room(calls_, target.path, size, true) ? way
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
    // A rewrite needs room only for what the new content adds.
    const std::uint64_t old_size = target.exists ? static_cast<std::uint64_t>(target.status.st_size) : 0;
    if (way.way == OutputWay::RewriteInPlace &&
        !has_room(calls_, target.path, size > old_size ? size - old_size : 0, !target.exists)) {
        return {.way = OutputWay::None, .error = ENOSPC};
    }
    return way;
}

}  // namespace plume
