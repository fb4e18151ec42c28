// The folders whose entries a run changed (a rename over a display, a file
// created in place), made durable together before any line says "wrote":
// a rename is on the disk only once its folder is synced, and one sync
// serves every name that a run put in one folder.
#pragma once

#include <string>
#include <vector>

#include "platform/posix/system_calls.h"

namespace plume {

class FolderSyncs {
public:
    explicit FolderSyncs(const SystemCalls& calls) : calls_(calls) {}
    FolderSyncs(const FolderSyncs&) = delete;
    FolderSyncs& operator=(const FolderSyncs&) = delete;
    // Syncs what is still due, as a last resort, where nobody asked.
    ~FolderSyncs();

    void add(const std::string& folder);
    // Syncs each folder added since the last call, once. False with `error`
    // at the first that the disk did not confirm; the others are synced all
    // the same, and none stays due.
    bool sync_all(int& error);

private:
    const SystemCalls& calls_;
    std::vector<std::string> due_;
};

}  // namespace plume
