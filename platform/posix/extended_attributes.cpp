/*
 * Carries extended attributes from an old file to the new one that takes its name, in three steps:
 * read them into a vector, decide whether the run's user may set them, and set them on the new
 * file. Reads go by the descriptor's name in /proc, because the calls that take a descriptor
 * refuse one opened with O_PATH; setting uses the descriptor itself, which must therefore be a
 * real open of the file. The vector is the only thing the steps share.
 */
#include "platform/posix/extended_attributes.h"

#include <algorithm>
#include <cerrno>
#include <string_view>

#include "platform/posix/file_io.h"

namespace plume {
namespace {

constexpr std::string_view kAccessAcl = "system.posix_acl_access";
constexpr std::string_view kSecurityLabel = "security.selinux";
constexpr int kReadAttempts = 4;  // the list may grow between its size and its read

// ENOTSUP comes from a file system without attributes, ENOSYS from a kernel without the call; both
// count as having none.
bool is_unsupported(int error) {
    return error == ENOTSUP || error == ENOSYS;
}

// The bytes of a call that tells its size when given none, read again
// where they grew in between.
template <typename Call>
bool read_sized(Call call, std::string& bytes, int& error) {
    // ERANGE from the second call means the data outgrew the buffer, so the size is asked again;
    // after four such rounds ERANGE itself is reported.
    for (int attempt = 0; attempt < kReadAttempts; ++attempt) {
        const ssize_t size = call(nullptr, 0);
        if (size < 0) {
            error = errno;
            return false;
        }
        bytes.assign(static_cast<std::size_t>(size), '\0');
        const ssize_t got = call(bytes.data(), bytes.size());
        if (got >= 0) {
            // The data may also have shrunk: 20 bytes announced and 12 read leaves 12, without
            // padding at the end.
            bytes.resize(static_cast<std::size_t>(got));
            return true;
        }
        if (errno != ERANGE) {
            error = errno;
            return false;
        }
    }
    error = ERANGE;
    return false;
}

}  // namespace

bool read_extended_attributes(const SystemCalls& calls, int fd, std::vector<ExtendedAttribute>& attributes,
                              int& error) {
    attributes.clear();
    const std::string path = descriptor_path(fd);
    std::string names;
    int list_error = 0;
    if (!read_sized([&](char* out, std::size_t size) { return calls.listxattr(path.c_str(), out, size); }, names,
                    list_error)) {
        if (is_unsupported(list_error)) {
            return true;
        }
        error = list_error;
        return false;
    }
    for (std::size_t start = 0; start < names.size();) {
        // The list holds names that each end in a NUL. For "user.a\0user.b\0", the first name
        // spans 0 to 6 and the next starts at 7; min() bounds a last name that has no NUL.
        const std::size_t end = std::min(names.find('\0', start), names.size());
        ExtendedAttribute attribute{.name = names.substr(start, end - start), .value = {}};
        start = end + 1;
        int value_error = 0;
        if (!read_sized(
                [&](char* out, std::size_t size) {
                    return calls.getxattr(path.c_str(), attribute.name.c_str(), out, size);
                },
                attribute.value, value_error)) {
            if (value_error == ENODATA) {
                continue;  // removed since the list was read
            }
            // Attributes read before the failure stay in the vector, so only the return value
            // tells whether it is complete.
            error = value_error;
            return false;
        }
        attributes.push_back(std::move(attribute));
    }
    return true;
}

bool can_carry_attributes(const std::vector<ExtendedAttribute>& attributes, uid_t self) {
    // An empty list passes for any user. For a user other than root, one "trusted." name is enough
    // to make the answer false.
    return self == 0 || std::all_of(attributes.begin(), attributes.end(), [](const ExtendedAttribute& attribute) {
               const std::string_view name = attribute.name;
               return name == kAccessAcl || name == kSecurityLabel || name.starts_with("user.");
           });
}

bool give_extended_attributes(const SystemCalls& calls, int fd, const std::vector<ExtendedAttribute>& attributes,
                              int& error) {
    bool has_acl = false;
    for (const ExtendedAttribute& attribute : attributes) {
        has_acl = has_acl || attribute.name == kAccessAcl;
        // Flags of 0 create the attribute or replace it, so an inherited ACL gives way to the old
        // file's.
        if (calls.fsetxattr(fd, attribute.name.c_str(), attribute.value.data(), attribute.value.size(), 0) != 0) {
            // The module's own label of the new file stands where it keeps
            // the old one from being copied.
            if (attribute.name == kSecurityLabel) {
                continue;
            }
            error = errno;
            return false;
        }
    }
    // ENODATA means that the new file inherited no ACL, which is the state wanted here. The
    // removal is skipped where the loop has just set one.
    if (!has_acl && calls.fremovexattr(fd, std::string(kAccessAcl).c_str()) != 0 && errno != ENODATA &&
        !is_unsupported(errno)) {
        error = errno;
        return false;
    }
    return true;
}

}  // namespace plume
