#include "platform/posix/system_calls.h"

#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <linux/fs.h>
#include <linux/openat2.h>
#include <pwd.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>

#include "platform/posix/sleep.h"

namespace plume {
namespace {

// A name opened with O_NOFOLLOW is one that the program walked itself,
// every link on the way checked (follow_links): no step of it may be a link
// now, or a folder on the way was swapped for one after the walk, and the
// kernel's own link protections may be off. A kernel or a sandbox without
// openat2 (ENOSYS, or EPERM from a seccomp filter) still has the last step
// unfollowed.
int open_name(const char* path, int flags, mode_t mode) {
    if ((flags & O_NOFOLLOW) == 0) {
        return ::open(path, flags, mode);
    }
    open_how how = {};
    how.flags = static_cast<std::uint64_t>(static_cast<unsigned>(flags));
    how.mode = (flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE ? mode : 0;  // else EINVAL
    how.resolve = RESOLVE_NO_SYMLINKS;
    const long fd = ::syscall(SYS_openat2, AT_FDCWD, path, &how, sizeof how);
    if (fd >= 0 || (errno != ENOSYS && errno != EPERM)) {
        return static_cast<int>(fd);
    }
    return ::open(path, flags, mode);
}

}  // namespace

const SystemCalls& real_system_calls() {
    static constexpr SystemCalls kReal{
        .open = open_name,
        .close = ::close,
        .write = ::write,
        .pread = ::pread,
        .pwrite = ::pwrite,
        .fstat = ::fstat,
        .lstat = ::lstat,
        .stat = ::stat,
        .readlink = ::readlink,
        .access = ::access,
        .fsync = ::fsync,
        .ftruncate = ::ftruncate,
        .fallocate = ::fallocate,
        .fchmod = ::fchmod,
        .fchown = ::fchown,
        .linkat = ::linkat,
        .rename = std::rename,
        .unlink = ::unlink,
        .flock = ::flock,
        .opendir = ::opendir,
        .readdir = ::readdir,
        .closedir = ::closedir,
        .dup = ::dup,
        .llistxattr = ::llistxattr,
        .lgetxattr = ::lgetxattr,
        .fsetxattr = ::fsetxattr,
        .fremovexattr = ::fremovexattr,
        .get_attributes = [](int fd, int* flags) { return ::ioctl(fd, FS_IOC_GETFLAGS, flags); },
        .statvfs = ::statvfs,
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
        .sleep_milliseconds = sleep_milliseconds,
    };
    return kReal;
}

}  // namespace plume
