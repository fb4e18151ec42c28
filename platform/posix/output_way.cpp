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

constexpr std::string_view kAppendOnlyReason = "its folder is append-only: no file can take another's name";
constexpr std::string_view kDropsSharedLinksReason =
    "its other links are dropped: in a folder that others may write, a file is not written through them";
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
    gid_t groups[256];
    const int count = std::max(calls.getgroups(256, groups), 0);
    return std::find(groups, groups + count, gid) != groups + count;
}

// What a rename over the file would change for its readers and writers:
// its other names (which would keep the old content for ever), the group
// that reads it where others may not, its owner, or its access list and
// other extended attributes, each where a new file could not carry it.
struct RenameLoss {
    int error = 0;  // the refusal of output replaced whole only; 0: nothing lost
    std::string reason;
};

RenameLoss what_a_rename_would_lose(const SystemCalls& calls, const OutputTarget& target, const struct stat& folder) {
    const struct stat& file = target.status;
    if (file.st_nlink > 1) {
        return {.error = kErrorWouldDropLinks, .reason = "keeps its " + std::to_string(file.st_nlink) + " links"};
    }
    const mode_t group_rights = (file.st_mode >> 3) & 07;
    const mode_t other_rights = file.st_mode & 07;
    if ((group_rights & ~other_rights) != 0 && !can_give_group(calls, folder, file.st_gid)) {
        return {.error = kErrorWouldLoseGroup, .reason = "keeps its group " + group_name(calls, file.st_gid)};
    }
    const uid_t self = calls.geteuid();
    if (self != 0 && file.st_uid != self) {
        return {.error = kErrorWouldLoseOwner, .reason = "keeps its owner " + user_name(calls, file.st_uid)};
    }
    std::vector<ExtendedAttribute> attributes;
    int error = 0;
    if (!read_extended_attributes(calls, target.path, attributes, error) || !can_carry_attributes(attributes, self)) {
        return {.error = kErrorWouldLoseAttributes, .reason = "keeps its access list and extended attributes"};
    }
    return {};
}

// A file's or folder's attributes (chattr): 0 where its file system keeps
// none.
int attributes_of(const SystemCalls& calls, const std::string& path) {
    FileDescriptor fd(calls, calls.open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_NOFOLLOW | O_CLOEXEC, 0));
    int flags = 0;
    if (!fd.is_open() || calls.get_attributes(fd.get(), &flags) != 0) {
        return 0;
    }
    return flags;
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

OutputPlan in_place_or_refused(WriteWays ways, std::string_view reason) {
    return ways == WriteWays::WholeOnly ? OutputPlan{.way = OutputWay::None, .error = kErrorNoNewFile}
                                        : OutputPlan{.way = OutputWay::RewriteInPlace, .reason = std::string(reason)};
}

bool has_room(const SystemCalls& calls, const std::string& path, std::uint64_t bytes, bool new_file,
              std::vector<HeldRoom>& held) {
    const std::string folder_path = directory_of(path);
    struct stat folder = {};
    if (calls.stat(folder_path.c_str(), &folder) != 0) {
        return true;
    }
    auto mine = std::find_if(held.begin(), held.end(), [&](const HeldRoom& r) { return r.device == folder.st_dev; });
    if (mine == held.end()) {
        held.push_back({.device = folder.st_dev});
        mine = held.end() - 1;
    }
    const int inodes = mine->inodes + (new_file ? 1 : 0);
    // Each file takes whole blocks: what is held is counted so already.
    std::uint64_t block_size = 1;
    struct statvfs room = {};
    if (calls.statvfs(folder_path.c_str(), &room) == 0 && room.f_frsize != 0) {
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
        FileDescriptor probe(calls, calls.open(folder_path.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600));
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

OutputPlan choose_output_way(const SystemCalls& calls, WriteWays ways, const OutputTarget& target) {
    // The attributes first: an unchangeable file refuses whatever else
    // would decide.
    const AttributeRule rule = rule_of_attributes(calls, target.path, target.exists);
    if (rule.error != 0) {
        return {.way = OutputWay::None, .error = rule.error};
    }
    if (target.exists) {
        struct stat folder = {};
        const bool folder_known = calls.stat(directory_of(target.path).c_str(), &folder) == 0;
        const bool sticky_refuses = folder_known && sticky_folder_refuses_rename(calls, folder, target.status);
        // In a shared folder, a second link may be anyone's file (where
        // fs.protected_hardlinks is off): it is never written through.
        if (folder_known && target.status.st_nlink > 1 && is_shared_folder(folder, calls.geteuid())) {
            return sticky_refuses || rule.in_place
                       ? OutputPlan{.way = OutputWay::None, .error = kErrorSharedHardLink}
                       : OutputPlan{.way = OutputWay::Replace, .reason = std::string(kDropsSharedLinksReason)};
        }
        if (sticky_refuses) {
            return in_place_or_refused(ways, kNoNewFileReason);
        }
        if (const RenameLoss loss = what_a_rename_would_lose(calls, target, folder); loss.error != 0) {
            // Whole only, the loss itself is the reason to refuse.
            return ways == WriteWays::WholeOnly ? OutputPlan{.way = OutputWay::None, .error = loss.error}
                                                : in_place_or_refused(ways, loss.reason);
        }
    }
    if (rule.in_place) {
        return in_place_or_refused(ways, rule.reason);
    }
    return {.way = OutputWay::Replace};
}

}  // namespace plume
