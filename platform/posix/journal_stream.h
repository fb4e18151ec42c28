// Whether a stream is systemd's journal: systemd names the stream it
// connects in JOURNAL_STREAM ("device:inode"), and a stream that was sent
// elsewhere since (a pipe, a file) no longer matches it.
#pragma once

namespace plume {

bool is_journal_stream(int fd);

}  // namespace plume
