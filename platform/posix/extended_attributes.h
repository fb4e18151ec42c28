// A file's extended attributes, its access ACL among them: what a new file
// that takes its name must carry so that the same users may read and write
// it, and what else a sysop or a security module put there.
#pragma once

#include <string>
#include <vector>

#include "platform/posix/system_calls.h"

namespace plume {

struct ExtendedAttribute {
    std::string name;
    std::string value;
};

// The attributes of the file that `fd` holds (O_PATH will do), read through
// the name /proc gives it, so that no name is walked again; none where its
// file system keeps none. False with `error` where they cannot be read.
bool read_extended_attributes(const SystemCalls& calls, int fd, std::vector<ExtendedAttribute>& attributes, int& error);

// Whether a new file of the run's user can be given every one of them:
// root can give any; a user only the access ACL and the user namespace
// (a security module labels a new file itself).
bool can_carry_attributes(const std::vector<ExtendedAttribute>& attributes, uid_t self);

// Gives the new file the old one's attributes, and takes away an access
// ACL that it inherited from its folder where the old file had none.
// False with `error` where one cannot be given.
bool give_extended_attributes(const SystemCalls& calls, int fd, const std::vector<ExtendedAttribute>& attributes,
                              int& error);

}  // namespace plume
