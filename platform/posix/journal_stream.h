// Whether a stream is systemd's journal: systemd names the stream it
// connects in JOURNAL_STREAM ("device:inode"), and a stream that was sent
// elsewhere since (a pipe, a file) no longer matches it.
#pragma once

#include "platform/posix/system_calls.h"

namespace plume {

// `named`: JOURNAL_STREAM's value, or null where it is not set.
bool is_journal_stream(const SystemCalls& calls, int fd, const char* named);

}  // namespace plume
