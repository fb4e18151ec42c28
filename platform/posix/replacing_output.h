// The usual way of writing a regular file: a new file beside the target,
// renamed over it when it is complete, with the old file's mode, so that a
// reader sees the old file or the new one and a failure leaves the old.
//
// Where the file system can, the new file has no name while it is written
// (O_TMPFILE) and gets one only for the instant before the rename; else it
// is a named temporary file from the start. Either name is removed if a
// signal ends the program, and when the output ends without a commit.
// Every step is done in the target's folder as the walk held it.
#pragma once

#include <memory>

#include "platform/file_system.h"
#include "platform/posix/folder_sync.h"
#include "platform/posix/link_following.h"
#include "platform/posix/system_calls.h"

namespace plume {

// Null with `error` set where no new file can be made beside the target
// (EACCES or EPERM: the folder allows none), or kErrorWouldLoseAttributes
// where the new file cannot be given the old one's.
// The rename's folder goes to `syncs`, which must outlive the output.
std::unique_ptr<OutputFile> open_replacing_output(const SystemCalls& calls, const OutputTarget& target,
                                                  FolderSyncs& syncs, int& error);

}  // namespace plume
