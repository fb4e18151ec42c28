#include "platform/posix/system_calls.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cstdio>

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
        .get_attributes = [](int fd, int* flags) { return ::ioctl(fd, FS_IOC_GETFLAGS, flags); },
        .statvfs = ::statvfs,
    };
    return kReal;
}

}  // namespace plume
