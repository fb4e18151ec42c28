#include "platform/posix/folder_sync.h"

#include <fcntl.h>

#include <algorithm>
#include <cerrno>

#include "platform/posix/file_descriptor.h"

namespace plume {
namespace {

bool sync_folder(const SystemCalls& calls, const std::string& folder, int& error) {
    FileDescriptor fd(calls, calls.open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOCTTY | O_CLOEXEC, 0));
    if (!fd.is_open()) {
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

FolderSyncs::~FolderSyncs() {
    int ignored = 0;
    sync_all(ignored);
}

void FolderSyncs::add(const std::string& folder) {
    if (std::find(due_.begin(), due_.end(), folder) == due_.end()) {
        due_.push_back(folder);
    }
}

bool FolderSyncs::sync_all(int& error) {
    bool synced = true;
    for (const std::string& folder : due_) {
        int failure = 0;
        if (!sync_folder(calls_, folder, failure) && synced) {
            synced = false;
            error = failure;
        }
    }
    due_.clear();
    return synced;
}

}  // namespace plume
