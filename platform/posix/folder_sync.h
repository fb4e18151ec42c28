// The folders whose entries a run changed (a rename over a display, a file
// created in place), made durable together before any line says "wrote":
// a rename is on the disk only once its folder is synced, and one sync
// serves every name that a run put in one folder, however it was named.
#pragma once

#include <sys/stat.h>

#include <string>
#include <vector>

#include "platform/posix/file_descriptor.h"
#include "platform/posix/system_calls.h"

namespace plume {

class FolderSyncs {
public:
    explicit FolderSyncs(const SystemCalls& calls) : calls_(calls) {}
    FolderSyncs(const FolderSyncs&) = delete;
    FolderSyncs& operator=(const FolderSyncs&) = delete;

    // The folder that `folder` holds (a descriptor of its own is taken),
    // known by its device and inode, for the output named `name` (as the
    // program named it).
    void add(int folder, const struct stat& status, const std::string& name);
    // Syncs each folder added since the last call, once. False with `error`
    // and `failed` (the name of the first output in it) at the first that
    // the disk did not confirm; the others are synced all the same, and
    // none stays due.
    bool sync_all(int& error, std::string& failed);

private:
    struct Due {
        FileDescriptor folder;
        dev_t device = 0;
        ino_t inode = 0;
        std::string name;
    };
    const SystemCalls& calls_;
    std::vector<Due> due_;
};

}  // namespace plume
