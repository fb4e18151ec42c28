// The small steps every way of writing a file shares: a held file's name
// in /proc, and whole writes and reads that go on after a signal or a
// short count.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/posix/system_calls.h"

namespace plume {

// The name /proc gives an open descriptor: a held file reached without
// walking its path again.
std::string descriptor_path(int fd);

// All of the bytes, at the file's position or at `offset`.
bool write_all(const SystemCalls& calls, int fd, std::string_view bytes, int& error);
bool write_all_at(const SystemCalls& calls, int fd, std::string_view bytes, std::uint64_t offset, int& error);
// Up to `count` bytes at `offset`; `got` falls short only at the file's end.
bool read_at(const SystemCalls& calls, int fd, std::uint64_t offset, void* buffer, std::size_t count, std::size_t& got,
             int& error);

// True where `size` bytes would pass the process's file-size limit.
bool beyond_file_size_limit(const SystemCalls& calls, std::uint64_t size);

// What a new file's mode is under the process's umask.
mode_t creation_mode(const SystemCalls& calls);

// Writes and reads that wait, whatever the file was opened with (a FIFO or
// a device is opened without waiting, so that the open never hangs).
void clear_nonblocking(const SystemCalls& calls, int fd);

}  // namespace plume
