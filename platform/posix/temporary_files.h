// The temporary files beside a target that a replacement writes: their
// names, which no person gives a file by accident and no other user can
// guess, and the sweep of those that earlier runs left. Every name is one
// in the target's folder, held by its descriptor.
#pragma once

#include <string>

#include "platform/posix/system_calls.h"

namespace plume {

// A name for a temporary file beside the target `base`, unique to this
// process and unguessable: ".NAME.HOST.PID.N.plume-tmp", N a random number,
// NAME cut where the whole would be longer than a name may be (255 bytes).
// The host's name keeps a folder that two hosts share (NFS) apart: a lock
// is each client's own there, so a sweep takes only its own host's.
std::string temporary_name(const SystemCalls& calls, const std::string& base);

// The temporary files of earlier runs that are gone: left where SIGKILL
// (a stop timeout, the OOM killer) or a power loss came between their name
// and their rename. Only what a run of this user on this host left goes
// (or an earlier version, which named no host), and all of it.
void remove_stale_temporaries(const SystemCalls& calls, int folder, const std::string& base);

// What came of locking a new named temporary file as its own.
enum class Hold {
    Held,
    Swept,   // another run's sweep holds it or took its name before the lock: try another name
    Failed,  // a call failed (errno tells which way): the name is the new file's, and goes
};

// Locks a new named temporary file as its own, from before anything is
// written, so that another run's sweep passes it over.
Hold hold_as_own(const SystemCalls& calls, int fd, int folder, const std::string& name);

}  // namespace plume
