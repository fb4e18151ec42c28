// A regular file in a folder that allows no new file (or whose rename is
// refused): the one case that cannot be replaced whole, so the target
// itself is rewritten. Only one run at a time rewrites a file: the target
// is locked from the open until the output ends, and a run that cannot
// have the lock within a few seconds gives up with kErrorBusy.
//
// The new bytes are kept until the commit; then room is made for them,
// they are written over the old ones from the start and the file is cut
// to their length, with the signals that end a program held back, so that
// the file is the old content or the new, never a mix. Only the old bytes
// that the new ones overwrite are kept, to be put back if a write fails.
#pragma once

#include <memory>

#include "platform/posix/folder_sync.h"
#include "platform/posix/link_following.h"

#include "platform/file_system.h"
#include "platform/posix/system_calls.h"

namespace plume {

// The name is opened in the folder the walk held, without following a
// link, and must be the file the walk saw (kErrorChanged otherwise); a file
// that has other links by the time it is open, where they may be another
// user's (output_way.h), is refused with kErrorSharedHardLink. A file that
// does not exist yet is made only at the commit, once its bytes are known
// to pass the file-size limit.
// A file that the open creates has its folder synced after the commit.
std::unique_ptr<OutputFile> open_rewriting_output(const SystemCalls& calls, const OutputTarget& target,
                                                  FolderSyncs& syncs, int& error);

}  // namespace plume
