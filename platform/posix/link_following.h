// The name that a write reaches: every symbolic link on the way followed
// by the program itself, each only where the kernel's own protections
// would follow it whatever its sysctls say (fs.protected_symlinks), so that
// another user of a shared folder cannot point a display anywhere.
//
// A folder is shared where others may put names in it: a sticky folder
// that everyone may write, and, for a run as root, any folder that its
// group or others may write. A link there is followed only where it was
// made by the folder's owner or by the user who runs the program (root's
// own, for root).
//
// The walk goes one name at a time, each opened from the folder that holds
// it without following a link (O_PATH | O_NOFOLLOW), so that it needs
// neither openat2 nor any kernel setting. It ends holding the last folder:
// every later step of a write (its temporary's open, name, lock, sweep and
// rename, a rewrite's open, the folder's sync) is done relative to that
// descriptor, and a folder swapped for a link after the walk is never
// reached.
#pragma once

#include <sys/stat.h>

#include <string>

#include "platform/posix/file_descriptor.h"
#include "platform/posix/system_calls.h"

namespace plume {

// A name as a write reaches it: links followed, its folder held.
struct OutputTarget {
    std::string output_name;  // as the program named it
    std::string path;         // as walked, without links
    FileDescriptor folder;    // O_PATH: the folder that holds `name`
    struct stat folder_status = {};
    std::string name;     // the last step, a name in `folder`
    FileDescriptor file;  // O_PATH, where the name exists: what the walk saw
    bool exists = false;
    struct stat status = {};
    bool mount_root = false;  // a file mounted over the name (a bind mount): no rename takes it
    int attributes = 0;       // the file's attributes (chattr), as read once for the way to write it
};

// What an output keeps of its target for its life: the folder (by a
// descriptor of its own), the name in it, and what the walk saw there.
struct HeldTarget {
    FileDescriptor folder;
    struct stat folder_status = {};
    std::string name;
    std::string output_name;
    bool existed = false;
    struct stat walked = {};
};
bool hold_target(const SystemCalls& calls, const OutputTarget& target, HeldTarget& held, int& error);

// Whether others than its owner may put a name in the folder, as the run's
// user sees it.
bool is_shared_folder(const struct stat& folder, uid_t self);

// Follows every link of `path` to a name without links on the way, and
// holds its folder. A link that a shared folder holds and its rule does not
// let be followed fails with kErrorUnsafeLink; a name that is a folder
// with EISDIR, a missing folder on the way with ENOENT.
bool follow_links(const SystemCalls& calls, const std::string& path, OutputTarget& target, int& error);

// Whether `opened` is the file that the walk saw (device and inode).
bool is_same_file(const struct stat& opened, const struct stat& walked);

}  // namespace plume
