#include "platform/posix/output_way.h"

#include <fcntl.h>
#include <grp.h>
#include <linux/fs.h>
#include <pwd.h>

#include <algorithm>
#include <vector>

#include "platform/posix/extended_attributes.h"
#include "platform/posix/file_descriptor.h"
#include "platform/posix/file_io.h"
#include "platform/posix/link_following.h"

namespace plume {
namespace {

constexpr std::string_view kMountPointReason = "it is a mount point: no file can take its name";
constexpr std::string_view kAppendOnlyReason = "its folder is append-only: no file can take another's name";
constexpr std::string_view kDropsSharedLinksReason =
    "its other links are dropped: where another user may have made them, a file is not written through them";
constexpr int kUnchangeable = FS_APPEND_FL | FS_IMMUTABLE_FL;
constexpr std::size_t kNameBufferSize = 1024;

// A folder with the sticky bit (a shared /tmp-like folder) lets only the
// owner of a file, the folder's owner and root rename over it: for anyone
// else the file can only be rewritten in place.
bool sticky_folder_refuses_rename(const SystemCalls& calls, const struct stat& folder, const struct stat& target) {
    const uid_t self = calls.geteuid();
    return (folder.st_mode & S_ISVTX) != 0 && self != 0 && target.st_uid != self && folder.st_uid != self;
}

// The group's name, or its number where it has none.
std::string group_name(const SystemCalls& calls, gid_t gid) {
    group entry{};
    group* found = nullptr;
    char buffer[kNameBufferSize];
    if (calls.getgrgid_r(gid, &entry, buffer, sizeof buffer, &found) == 0 && found != nullptr) {
        return found->gr_name;
    }
    return std::to_string(gid);
}

// The user's name, or its number where it has none.
std::string user_name(const SystemCalls& calls, uid_t uid) {
    passwd entry{};
    passwd* found = nullptr;
    char buffer[kNameBufferSize];
    if (calls.getpwuid_r(uid, &entry, buffer, sizeof buffer, &found) == 0 && found != nullptr) {
        return found->pw_name;
    }
    return std::to_string(uid);
}

// Whether a new file in the folder can be given this group: root gives
// any, a user the group a new file gets anyway and those it belongs to.
bool can_give_group(const SystemCalls& calls, const struct stat& folder, gid_t gid) {
    if (calls.geteuid() == 0) {
        return true;
    }
    if (gid == ((folder.st_mode & S_ISGID) != 0 ? folder.st_gid : calls.getegid())) {
        return true;
    }
    // As many groups as the user is in (up to 65,536 on Linux), asked first.
    std::vector<gid_t> groups(static_cast<std::size_t>(std::max(calls.getgroups(0, nullptr), 0)));
    const int count = groups.empty() ? 0 : std::max(calls.getgroups(static_cast<int>(groups.size()), groups.data()), 0);
    return std::find(groups.begin(), groups.begin() + count, gid) != groups.begin() + count;
}

// What a rename over the file would change for its readers and writers:
// its other names (which would keep the old content for ever), the group
// that reads it where others may not, its owner, or its access list and
// other extended attributes, each where a new file could not carry it.
struct RenameLoss {
    int error = 0;  // the refusal of output replaced whole only; 0: nothing lost
    std::string reason;
};

// Whether the file's owner would lose access where it goes to the run's
// user: root reads and writes whatever it owns or not, and an owner whose
// rights others have too keeps them.
bool owner_would_lose_access(const struct stat& file) {
    const mode_t owner_rights = (file.st_mode >> 6) & 06;
    const mode_t other_rights = file.st_mode & 06;
    return file.st_uid != 0 && (owner_rights & ~other_rights) != 0;
}

// What a rename would lose besides the other links.
RenameLoss what_else_a_rename_would_lose(const SystemCalls& calls, const OutputTarget& target, const TriedWay& tried) {
    const struct stat& file = target.status;
    const mode_t group_rights = (file.st_mode >> 3) & 07;
    const mode_t other_rights = file.st_mode & 07;
    if ((group_rights & ~other_rights) != 0 && !can_give_group(calls, target.folder_status, file.st_gid)) {
        return {.error = kErrorWouldLoseGroup, .reason = "keeps its group " + group_name(calls, file.st_gid)};
    }
    const uid_t self = calls.geteuid();
    if (self != 0 && file.st_uid != self && owner_would_lose_access(file)) {
        return {.error = kErrorWouldLoseOwner, .reason = "keeps its owner " + user_name(calls, file.st_uid)};
    }
    std::vector<ExtendedAttribute> attributes;
    int error = 0;
    if (tried.attributes_refused || !read_extended_attributes(calls, target.file.get(), attributes, error) ||
        !can_carry_attributes(attributes, self)) {
        return {.error = kErrorWouldLoseAttributes, .reason = "keeps its access list and extended attributes"};
    }
    return {};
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

AttributeRule rule_of_attributes(const SystemCalls& calls, const OutputTarget& target) {
    if (target.exists && (target.attributes & kUnchangeable) != 0) {
        return {.error = EPERM};
    }
    const int folder = attributes_of(calls, target.folder.get(), ".", target.folder_status);
    if ((folder & FS_IMMUTABLE_FL) != 0) {
        return target.exists ? AttributeRule{.in_place = true, .reason = kNoNewFileReason}
                             : AttributeRule{.error = EPERM};
    }
    if ((folder & FS_APPEND_FL) != 0) {
        return {.in_place = true, .reason = kAppendOnlyReason};
    }
    return {};
}

// Whether the folder lets the run's user make a new file: 0, or the errno.
int folder_refuses_new_file(const SystemCalls& calls, const OutputTarget& target, const TriedWay& tried) {
    if (tried.new_file_refused) {
        return EACCES;
    }
    return calls.faccessat(target.folder.get(), ".", W_OK | X_OK, 0) == 0 ? 0 : errno;
}

// The way where the file and the attributes leave a choice: Replace, or in
// place for a reason; the folder's permission is asked after this.
OutputPlan way_of_file(const SystemCalls& calls, WriteWays ways, const OutputTarget& target, const AttributeRule& rule,
                       const TriedWay& tried) {
    if (!target.exists) {
        return rule.in_place ? in_place_or_refused(ways, rule.reason) : OutputPlan{.way = OutputWay::Replace};
    }
    const bool sticky_refuses = sticky_folder_refuses_rename(calls, target.folder_status, target.status);
    // What a rename would lose is asked first: a file that may not be
    // written through its links is replaced only where nothing else goes.
    const RenameLoss loss = what_else_a_rename_would_lose(calls, target, tried);
    if (guards_links(calls, target.folder_status, target.status)) {
        return sticky_refuses || rule.in_place || loss.error != 0 || folder_refuses_new_file(calls, target, tried) != 0
                   ? OutputPlan{.way = OutputWay::None, .error = kErrorSharedHardLink}
                   : OutputPlan{.way = OutputWay::Replace, .reason = std::string(kDropsSharedLinksReason)};
    }
    if (target.mount_root) {
        return in_place_or_refused(ways, kMountPointReason);
    }
    if (target.status.st_nlink > 1) {
        const std::string links = "keeps its " + std::to_string(target.status.st_nlink) + " links";
        return ways == WriteWays::WholeOnly ? OutputPlan{.way = OutputWay::None, .error = kErrorWouldDropLinks}
                                            : in_place_or_refused(ways, links);
    }
    if (sticky_refuses) {
        return in_place_or_refused(ways, kNoNewFileReason);
    }
    if (loss.error != 0) {
        // Whole only, the loss itself is the reason to refuse.
        return ways == WriteWays::WholeOnly ? OutputPlan{.way = OutputWay::None, .error = loss.error}
                                            : in_place_or_refused(ways, loss.reason);
    }
    return rule.in_place ? in_place_or_refused(ways, rule.reason) : OutputPlan{.way = OutputWay::Replace};
}

}  // namespace

int attributes_of(const SystemCalls& calls, int folder, const char* name, const struct stat& expected) {
    FileDescriptor fd(calls, calls.openat(folder, name, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_NOFOLLOW | O_CLOEXEC, 0));
    struct stat opened = {};
    int flags = 0;
    if (!fd.is_open() || calls.fstat(fd.get(), &opened) != 0 || !is_same_file(opened, expected) ||
        calls.get_attributes(fd.get(), &flags) != 0) {
        return 0;
    }
    return flags;
}

bool guards_links(const SystemCalls& calls, const struct stat& folder, const struct stat& file) {
    return file.st_nlink > 1 && (is_shared_folder(folder, calls.geteuid()) || file.st_uid != folder.st_uid);
}

OutputPlan in_place_or_refused(WriteWays ways, std::string_view reason) {
    return ways == WriteWays::WholeOnly ? OutputPlan{.way = OutputWay::None, .error = kErrorNoNewFile}
                                        : OutputPlan{.way = OutputWay::RewriteInPlace, .reason = std::string(reason)};
}

bool has_room(const SystemCalls& calls, const OutputTarget& target, std::uint64_t bytes, bool new_file,
              std::vector<HeldRoom>& held) {
    const struct stat& folder = target.folder_status;
    auto mine = std::find_if(held.begin(), held.end(), [&](const HeldRoom& r) { return r.device == folder.st_dev; });
    if (mine == held.end()) {
        held.push_back({.device = folder.st_dev});
        mine = held.end() - 1;
    }
    const int inodes = mine->inodes + (new_file ? 1 : 0);
    // Each file takes whole blocks: what is held is counted so already.
    std::uint64_t block_size = 1;
    struct statvfs room = {};
    if (calls.fstatvfs(target.folder.get(), &room) == 0 && room.f_frsize != 0) {
        block_size = room.f_frsize;
        const std::uint64_t blocks = mine->bytes / block_size + (bytes + block_size - 1) / block_size;
        // Root may use what the file system keeps back from users.
        const bool root = calls.geteuid() == 0;
        // A file system that counts no inodes (f_files 0) makes them as it goes.
        const bool inodes_free = inodes == 0 || room.f_files == 0 ||
                                 (root ? room.f_ffree : room.f_favail) >= static_cast<fsfilcnt_t>(inodes);
        if (!inodes_free || blocks > (root ? room.f_bfree : room.f_bavail)) {
            return false;
        }
    }
    const std::uint64_t all_bytes = mine->bytes + (bytes + block_size - 1) / block_size * block_size;
    if (all_bytes > 0 || inodes > 0) {
        FileDescriptor probe(calls, calls.openat(target.folder.get(), ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600));
        const bool made = probe.is_open() || (errno != ENOSPC && errno != EDQUOT);
        const bool reserved = !probe.is_open() || all_bytes == 0 ||
                              calls.fallocate(probe.get(), 0, 0, static_cast<off_t>(all_bytes)) == 0 ||
                              (errno != ENOSPC && errno != EDQUOT);
        if (!made || !reserved) {
            return false;
        }
    }
    mine->bytes = all_bytes;
    mine->inodes = inodes;
    return true;
}

OutputPlan choose_output_way(const SystemCalls& calls, WriteWays ways, const OutputTarget& target,
                             const TriedWay& tried) {
    // A file that its owner made read-only is not replaced behind its back;
    // an output replaced whole needs only its folder (a rename over it).
    if (target.exists && ways == WriteWays::WholeOrInPlace &&
        calls.faccessat(target.folder.get(), target.name.c_str(), W_OK, 0) != 0) {
        return {.way = OutputWay::None, .error = errno};
    }
    // The attributes first: an unchangeable file refuses whatever else
    // would decide.
    const AttributeRule rule = rule_of_attributes(calls, target);
    if (rule.error != 0) {
        return {.way = OutputWay::None, .error = rule.error};
    }
    OutputPlan way = way_of_file(calls, ways, target, rule, tried);
    if (way.way == OutputWay::Replace) {
        // A folder that allows no new file leaves the target itself, where
        // there is one; where only a new file beside it was refused, the
        // name itself may still be made in place.
        const int refused = folder_refuses_new_file(calls, target, tried);
        if (refused != 0) {
            const bool name_may_be_made = tried.new_file_refused && ways == WriteWays::WholeOrInPlace;
            if ((refused != EACCES && refused != EPERM) || (!target.exists && !name_may_be_made)) {
                return {.way = OutputWay::None, .error = refused};
            }
            way = in_place_or_refused(ways, kNoNewFileReason);
        }
    }
    if (way.way != OutputWay::RewriteInPlace) {
        return way;
    }
    // A rewrite reads the bytes it overwrites, to put them back on a
    // failure; a file made in place needs the folder's leave.
    const int refused = calls.faccessat(target.folder.get(), target.exists ? target.name.c_str() : ".",
                                        target.exists ? R_OK | W_OK : W_OK | X_OK, 0) == 0
                            ? 0
                            : errno;
    return refused == 0 ? way : OutputPlan{.way = OutputWay::None, .error = refused};
}

}  // namespace plume
