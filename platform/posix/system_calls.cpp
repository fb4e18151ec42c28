/*
 * Binds the SystemCalls record to the running system, so that code which is handed the record
 * reaches the kernel through the C library. Entries whose signature already matches are plain
 * function addresses; small lambdas without captures, which convert to function pointers, adapt
 * the others. Those fix a request or resource, such as FS_IOC_GETFLAGS or RLIMIT_FSIZE, that the
 * caller then need not name. Results and errno pass through unchanged.
 */
#include "platform/posix/system_calls.h"

#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <linux/fs.h>
#include <pwd.h>
#include <signal.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/random.h>
#include <sys/resource.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>

#include "platform/posix/sleep.h"

namespace plume {
const SystemCalls& real_system_calls() {
    // Designated initializers must keep the order in which SystemCalls declares its fields, and a
    // field left out would be a null pointer. openat needs a lambda because the library's is
    // variadic, which a four-argument pointer cannot hold.
    static constexpr SystemCalls kReal{
        .openat = [](int directory, const char* path, int flags,
                     mode_t mode) { return ::openat(directory, path, flags, mode); },
        .close = ::close,
        .write = ::write,
        .pread = ::pread,
        .pwrite = ::pwrite,
        .fstat = ::fstat,
        .fstatat = ::fstatat,
        .readlinkat = ::readlinkat,
        .statx = ::statx,
        .faccessat = ::faccessat,
        .fsync = ::fsync,
        .ftruncate = ::ftruncate,
        .fallocate = ::fallocate,
        .fchmod = ::fchmod,
        .fchown = ::fchown,
        .linkat = ::linkat,
        .renameat = ::renameat,
        .unlinkat = ::unlinkat,
        .flock = ::flock,
        .fdopendir = ::fdopendir,
        .readdir = ::readdir,
        .closedir = ::closedir,
        .dup = ::dup,
        .listxattr = ::listxattr,
        .getxattr = ::getxattr,
        .fsetxattr = ::fsetxattr,
        .fremovexattr = ::fremovexattr,
        .get_attributes = [](int fd, int* flags) { return ::ioctl(fd, FS_IOC_GETFLAGS, flags); },
        .set_attributes = [](int fd, const int* flags) { return ::ioctl(fd, FS_IOC_SETFLAGS, flags); },
        .fstatvfs = ::fstatvfs,
        .get_status_flags = [](int fd) { return ::fcntl(fd, F_GETFL); },
        .set_status_flags = [](int fd, int flags) { return ::fcntl(fd, F_SETFL, flags); },
        .geteuid = ::geteuid,
        .getegid = ::getegid,
        .getgroups = ::getgroups,
        .getgrgid_r = ::getgrgid_r,
        .getpwuid_r = ::getpwuid_r,
        .kill = ::kill,
        .get_file_size_limit = [](rlimit* limit) { return ::getrlimit(RLIMIT_FSIZE, limit); },
        .umask = ::umask,
        .getpid = ::getpid,
        .gethostname = ::gethostname,
        .getrandom = ::getrandom,
        .sleep_milliseconds = sleep_milliseconds,
    };
    // Static storage keeps the reference valid for objects that store it, as RewritingOutput does.
    return kReal;
}

}  // namespace plume
