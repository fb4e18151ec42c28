/*
 * Parses the named pair and compares both numbers with the device and inode that fstat gives for
 * the descriptor; a value that is absent or malformed, or a failed fstat, answers false.
 */
#include "platform/posix/journal_stream.h"

#include <sys/stat.h>

#include <charconv>
#include <cstdint>
#include <string_view>

namespace plume {
namespace {

// "device:inode", both decimal, and nothing else.
bool parse_stream_name(std::string_view named, std::uintmax_t& device, std::uintmax_t& inode) {
    const char* const first = named.data();
    const char* const end = first + named.size();  // from_chars reads no further
    const auto [after_device, device_error] = std::from_chars(first, end, device);
    // The end is checked before the character is read, since "12" alone leaves after_device there.
    if (device_error != std::errc() || after_device == end || *after_device != ':') {
        return false;
    }
    const auto [after_inode, inode_error] = std::from_chars(after_device + 1, end, inode);
    // Text after the inode fails: "8:123x" stops at the x.
    return inode_error == std::errc() && after_inode == end;
}

}  // namespace

bool is_journal_stream(const SystemCalls& calls, int fd, const char* named) {
    std::uintmax_t device = 0;
    std::uintmax_t inode = 0;
    // The null check comes first because a string_view cannot be made from null.
    if (named == nullptr || !parse_stream_name(named, device, inode)) {
        return false;
    }
    struct stat st = {};
    return calls.fstat(fd, &st) == 0 && static_cast<std::uintmax_t>(st.st_dev) == device &&
           static_cast<std::uintmax_t>(st.st_ino) == inode;
}

}  // namespace plume
