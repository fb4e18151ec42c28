#include "platform/posix/folder_sync.h"

#include <fcntl.h>

#include <algorithm>
#include <cerrno>

namespace plume {
namespace {

bool sync_folder(const SystemCalls& calls, int folder, int& error) {
    FileDescriptor fd(calls, calls.openat(folder, ".", O_RDONLY | O_DIRECTORY | O_NOCTTY | O_CLOEXEC, 0));
    if (!fd.is_open()) {
        // A folder that the run may write but not read (mode 0300) cannot
        // be opened for its sync: as SQLite does, its names are left to the
        // file's own sync, which journaling file systems order before them.
        if (errno == EACCES) {
            return true;
        }
        error = errno;
        return false;
    }
    // A file system that cannot sync a folder (EINVAL) keeps its names
    // by other means: there is nothing more to ask of it.
    if (calls.fsync(fd.get()) != 0 && errno != EINVAL) {
        error = errno;
        return false;
    }
    return true;
}

}  // namespace

void FolderSyncs::add(int folder, const struct stat& status, const std::string& name) {
    if (std::any_of(due_.begin(), due_.end(),
                    [&](const Due& due) { return due.device == status.st_dev && due.inode == status.st_ino; })) {
        return;
    }
    // A folder that no descriptor could be kept for is told as unsynced.
    due_.push_back(Due{.folder = FileDescriptor(calls_, calls_.dup(folder)),
                       .device = status.st_dev,
                       .inode = status.st_ino,
                       .name = name});
}

bool FolderSyncs::sync_all(int& error, std::string& failed) {
    bool synced = true;
    for (const Due& due : due_) {
        int failure = 0;
        if (!due.folder.is_open()) {
            failure = EBADF;
        }
        if ((failure != 0 || !sync_folder(calls_, due.folder.get(), failure)) && synced) {
            synced = false;
            error = failure;
            failed = due.name;
        }
    }
    due_.clear();
    return synced;
}

}  // namespace plume
