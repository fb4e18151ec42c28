/*
 * Resolves a path one name at a time, from held folder to held folder, until it reaches a last
 * name that is no link or does not exist yet. Names still to be walked wait in a queue; a link
 * puts the names of its target at the front, and ".." steps back through the folders held. The
 * result is an OutputTarget that owns the last folder and, where the name exists, the file.
 * hold_target then copies what an output needs for longer.
 */
#include "platform/posix/link_following.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <deque>
#include <string_view>
#include <vector>

#include "platform/file_system.h"

namespace plume {
namespace {

constexpr int kMaxSymlinkHops = 40;
constexpr std::size_t kLinkTargetLimit = 4096;  // PATH_MAX bounds a link's target
// With O_PATH, O_NOFOLLOW opens a link itself instead of failing, so its status and its text come
// from the same descriptor.
constexpr int kStepFlags = O_PATH | O_NOFOLLOW | O_CLOEXEC;

// The components of a path, in order; empty ones and "." dropped.
void push_components(std::deque<std::string>& pending, std::string_view path) {
    std::deque<std::string> parts;
    while (!path.empty()) {
        const std::size_t slash = path.find('/');
        const std::string_view part = path.substr(0, slash);
        if (!part.empty() && part != ".") {
            parts.emplace_back(part);
        }
        path = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
    }
    // The names go in front, in order: with "c" pending, a link to "a/b" leaves "a", "b", "c".
    pending.insert(pending.begin(), parts.begin(), parts.end());
}

// The text of the path walked so far, with no link in it, for messages.
struct WalkedPath {
    bool absolute = false;
    std::deque<std::string> parts;

    std::string text() const {
        if (parts.empty()) {
            return absolute ? "/" : ".";
        }
        std::string out;
        for (const std::string& part : parts) {
            out += (out.empty() && !absolute ? "" : "/") + part;
        }
        return out;
    }
    std::string with(const std::string& part) const {
        // An empty walk is handled apart, since text() would give "//name" at the root and
        // "./name" at a relative start.
        return parts.empty() ? (absolute ? "/" : "") + part : text() + "/" + part;
    }
};

// The folders held on the way, the start first: ".." goes back to the
// folder that was walked through, not to whatever holds it now.
struct HeldWay {
    std::vector<FileDescriptor> folders;
    WalkedPath walked;

    // Also used in the middle of a walk, where an absolute link drops all folders held and begins
    // again at the root.
    bool start(const SystemCalls& calls, bool absolute, int& error) {
        folders.clear();
        walked = WalkedPath{.absolute = absolute, .parts = {}};
        folders.emplace_back(calls, calls.openat(AT_FDCWD, absolute ? "/" : ".", kStepFlags | O_DIRECTORY, 0));
        return folders.back().is_open() || (error = errno, false);
    }
    int top() const { return folders.back().get(); }
    bool go_up(const SystemCalls& calls, int& error) {
        // Nothing was entered that could be left again: the walk stands at its start, or has
        // already climbed above it.
        const bool above_start = walked.parts.empty() || walked.parts.back() == "..";
        if (!above_start) {
            folders.pop_back();
            walked.parts.pop_back();
            return true;
        }
        if (walked.absolute) {
            return true;  // the root's parent is the root
        }
        FileDescriptor parent(calls, calls.openat(top(), "..", kStepFlags | O_DIRECTORY, 0));
        if (!parent.is_open()) {
            error = errno;
            return false;
        }
        // The start is replaced, not stacked, so a ".." in parts has no folder of its own. After
        // "../a", folders holds the parent and "a", and the next ".." pops just "a".
        folders.back() = std::move(parent);
        walked.parts.emplace_back("..");
        return true;
    }
};

// The kernel's fs.protected_symlinks rule, and root's wider one, asked of
// the folder held, not of its name.
bool may_follow(const SystemCalls& calls, int folder, const struct stat& link) {
    struct stat status = {};
    if (calls.fstat(folder, &status) != 0) {
        return false;
    }
    const uid_t self = calls.geteuid();
    // In a 1777 folder owned by root, user 1000 follows links made by root or by 1000, but not one
    // made by 1001.
    return !is_shared_folder(status, self) || link.st_uid == status.st_uid || link.st_uid == self;
}

// The target of the link held by `link` (an O_PATH descriptor of it).
bool read_link(const SystemCalls& calls, int link, std::string& target, int& error) {
    target.assign(kLinkTargetLimit, '\0');
    // The empty name makes readlinkat read the link that the descriptor holds, so a swap of the
    // name in between has no effect.
    const ssize_t length = calls.readlinkat(link, "", target.data(), target.size());
    if (length < 0) {
        error = errno;
        return false;
    }
    // readlinkat cuts a long target without an error, so a full buffer counts as too long; 4095
    // bytes still pass.
    if (static_cast<std::size_t>(length) >= target.size()) {
        error = ENAMETOOLONG;
        return false;
    }
    target.resize(static_cast<std::size_t>(length));
    return true;
}

// Whether the file held is mounted over its name, asked of statx where the
// kernel tells (Linux 5.8); before that, a file of another device than its
// folder's is one.
bool is_mount_root(const SystemCalls& calls, int file, const struct stat& status, const struct stat& folder) {
    struct statx extended = {};
    // The mask tells whether the kernel reports this bit at all; without it, a cleared bit would
    // prove nothing.
    if (calls.statx(file, "", AT_EMPTY_PATH | AT_SYMLINK_NOFOLLOW, 0, &extended) == 0 &&
        (extended.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT) != 0) {
        return (extended.stx_attributes & STATX_ATTR_MOUNT_ROOT) != 0;
    }
    return status.st_dev != folder.st_dev;
}

// The walk's end: the last name in the folder held last.
bool end_walk(const SystemCalls& calls, HeldWay& way, std::string part, FileDescriptor file, const struct stat& entry,
              OutputTarget& target, int& error) {
    // The path is built before part is moved into the target.
    target.path = way.walked.with(part);
    target.name = std::move(part);
    target.exists = file.is_open();
    target.file = std::move(file);
    target.status = entry;
    // Takes the folder out of the walk, so way must not be used after this.
    target.folder = std::move(way.folders.back());
    if (calls.fstat(target.folder.get(), &target.folder_status) != 0) {
        error = errno;
        return false;
    }
    target.mount_root = target.exists && is_mount_root(calls, target.file.get(), target.status, target.folder_status);
    return true;
}

}  // namespace

bool is_shared_folder(const struct stat& folder, uid_t self) {
    // Mode 1777 is shared for every user, 0775 only for a run as root, and 0755 for none.
    const bool sticky_for_all = (folder.st_mode & S_ISVTX) != 0 && (folder.st_mode & S_IWOTH) != 0;
    return sticky_for_all || (self == 0 && (folder.st_mode & (S_IWGRP | S_IWOTH)) != 0);
}

bool hold_target(const SystemCalls& calls, const OutputTarget& target, HeldTarget& held, int& error) {
    // The duplicate lets held outlive target, whose own descriptor closes with it.
    held = HeldTarget{.folder = FileDescriptor(calls, calls.dup(target.folder.get())),
                      .folder_status = target.folder_status,
                      .name = target.name,
                      .output_name = target.output_name,
                      .existed = target.exists,
                      .walked = target.status};
    return held.folder.is_open() || (error = errno, false);
}

bool is_same_file(const struct stat& opened, const struct stat& walked) {
    // An inode number is unique only within its device, so both must match.
    return opened.st_dev == walked.st_dev && opened.st_ino == walked.st_ino;
}

bool follow_links(const SystemCalls& calls, const std::string& path, OutputTarget& target, int& error) {
    if (path.empty()) {
        error = ENOENT;
        return false;
    }
    HeldWay way;
    if (!way.start(calls, path.front() == '/', error)) {
        return false;
    }
    std::deque<std::string> pending;
    push_components(pending, path);
    int hops = 0;
    while (!pending.empty()) {
        std::string part = std::move(pending.front());
        pending.pop_front();
        if (part == "..") {
            if (!way.go_up(calls, error)) {
                return false;
            }
            continue;
        }
        FileDescriptor step(calls, calls.openat(way.top(), part.c_str(), kStepFlags, 0));
        struct stat entry = {};
        if (!step.is_open()) {
            // Only the last name may be missing: it is the file to be made. This holds for a
            // link's target too, so a dangling link leads to the name it points at.
            if (errno != ENOENT || !pending.empty()) {
                error = errno;
                return false;
            }
            return end_walk(calls, way, std::move(part), FileDescriptor(), entry, target, error);
        }
        if (calls.fstat(step.get(), &entry) != 0) {
            error = errno;
            return false;
        }
        if (S_ISLNK(entry.st_mode)) {
            // Hops count over the whole walk, so a link to itself ends here: 40 are followed and
            // the next one fails.
            if (++hops > kMaxSymlinkHops) {
                error = ELOOP;
                return false;
            }
            if (!may_follow(calls, way.top(), entry)) {
                error = kErrorUnsafeLink;
                return false;
            }
            std::string link_target;
            if (!read_link(calls, step.get(), link_target, error)) {
                return false;
            }
            // A relative target goes on from the folder that holds the link, which is still on top
            // because the link itself was never pushed.
            if (!link_target.empty() && link_target.front() == '/' && !way.start(calls, true, error)) {
                return false;
            }
            push_components(pending, link_target);
            continue;
        }
        if (pending.empty()) {
            if (S_ISDIR(entry.st_mode)) {
                error = EISDIR;
                return false;
            }
            return end_walk(calls, way, std::move(part), std::move(step), entry, target, error);
        }
        if (!S_ISDIR(entry.st_mode)) {
            error = ENOTDIR;
            return false;
        }
        // Folder and name are pushed together, since go_up pops one of each.
        way.folders.push_back(std::move(step));
        way.walked.parts.push_back(std::move(part));
    }
    error = EISDIR;  // the walk ended on a folder: the root, ".", ".." or a link to one
    return false;
}

}  // namespace plume
