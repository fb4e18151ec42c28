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
#pragma once

#include <sys/stat.h>

#include <string>

#include "platform/posix/system_calls.h"

namespace plume {

// Whether others than its owner may put a name in the folder, as the run's
// user sees it.
bool is_shared_folder(const struct stat& folder, uid_t self);

// Follows every link of `path` to a name without links on the way.
// `exists` tells whether that name exists; `status` is its status then.
// A link that a shared folder holds and its rule does not let be followed
// fails with kErrorUnsafeLink.
bool follow_links(const SystemCalls& calls, std::string& path, bool& exists, struct stat& status, int& error);

}  // namespace plume
