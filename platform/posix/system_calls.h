// The operating system calls of the file system (and what it asks of the
// process: its user, groups, limits and umask), as one record of function
// pointers: the real ones for the programs, and in a test any of them made
// to fail or watched in their order, the way a database tests its I/O layer
// by injecting faults.
#pragma once

#include <dirent.h>
#include <grp.h>
#include <pwd.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/types.h>

#include <cstddef>

namespace plume {

struct SystemCalls {
    // Every name is taken relative to a folder's descriptor (AT_FDCWD: the
    // current folder): a name that the program walked is opened one step
    // at a time from the folder it holds, never by its path again.
    int (*openat)(int directory, const char* path, int flags, mode_t mode);
    int (*close)(int fd);
    ssize_t (*write)(int fd, const void* data, std::size_t size);
    ssize_t (*pread)(int fd, void* data, std::size_t size, off_t offset);
    ssize_t (*pwrite)(int fd, const void* data, std::size_t size, off_t offset);
    int (*fstat)(int fd, struct stat* status);
    // With AT_SYMLINK_NOFOLLOW, the link itself.
    int (*fstatat)(int directory, const char* path, struct stat* status, int flags);
    ssize_t (*readlinkat)(int directory, const char* path, char* buffer, std::size_t size);
    // statx(2): here, whether a file is the root of a mount (a bind mount).
    int (*statx)(int directory, const char* path, int flags, unsigned mask, struct statx* status);
    int (*faccessat)(int directory, const char* path, int mode, int flags);
    int (*fsync)(int fd);
    int (*ftruncate)(int fd, off_t size);
    int (*fallocate)(int fd, int mode, off_t offset, off_t size);
    int (*fchmod)(int fd, mode_t mode);
    int (*fchown)(int fd, uid_t owner, gid_t group);
    int (*linkat)(int from_directory, const char* from, int to_directory, const char* to, int flags);
    int (*renameat)(int from_directory, const char* from, int to_directory, const char* to);
    int (*unlinkat)(int directory, const char* path, int flags);
    int (*flock)(int fd, int operation);
    // Takes the descriptor of a folder opened for reading; closedir closes it.
    DIR* (*fdopendir)(int fd);
    dirent* (*readdir)(DIR* directory);
    int (*closedir)(DIR* directory);
    int (*dup)(int fd);
    // A file's extended attributes (an access ACL among them), read through
    // the name /proc gives a held descriptor, and a new file's.
    ssize_t (*listxattr)(const char* path, char* names, std::size_t size);
    ssize_t (*getxattr)(const char* path, const char* name, void* value, std::size_t size);
    int (*fsetxattr)(int fd, const char* name, const void* value, std::size_t size, int flags);
    int (*fremovexattr)(int fd, const char* name);
    // The file's attributes as chattr sets them (FS_IOC_GETFLAGS and
    // FS_IOC_SETFLAGS).
    int (*get_attributes)(int fd, int* flags);
    int (*set_attributes)(int fd, const int* flags);
    int (*fstatvfs)(int fd, struct statvfs* status);
    // fcntl's F_GETFL and F_SETFL: an open file's status flags.
    int (*get_status_flags)(int fd);
    int (*set_status_flags)(int fd, int flags);
    uid_t (*geteuid)();
    gid_t (*getegid)();
    int (*getgroups)(int size, gid_t* groups);
    int (*getgrgid_r)(gid_t gid, group* entry, char* buffer, std::size_t size, group** found);
    int (*getpwuid_r)(uid_t uid, passwd* entry, char* buffer, std::size_t size, passwd** found);
    int (*kill)(pid_t pid, int signal);
    // getrlimit's RLIMIT_FSIZE.
    int (*get_file_size_limit)(rlimit* limit);
    mode_t (*umask)(mode_t mask);
    pid_t (*getpid)();
    // The host's name, which a temporary's name carries.
    int (*gethostname)(char* name, std::size_t size);
    // getrandom(2): the unguessable part of a temporary's name.
    ssize_t (*getrandom)(void* buffer, std::size_t size, unsigned flags);
    // A wait of so many milliseconds on the monotonic clock.
    void (*sleep_milliseconds)(int milliseconds);
};

const SystemCalls& real_system_calls();

}  // namespace plume
