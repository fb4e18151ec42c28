#include "platform/posix/system_calls.h"

#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <linux/fs.h>
#include <pwd.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cstdio>

#include "platform/posix/sleep.h"

namespace plume {

const SystemCalls& real_system_calls() {
    static constexpr SystemCalls kReal{
        .open = [](const char* path, int flags, mode_t mode) { return ::open(path, flags, mode); },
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
