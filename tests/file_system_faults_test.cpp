// The file system's guarantees, through its seam: every operating system
// call watched in order, and any one of them made to fail, so that each
// guarantee turns a test red when the code that keeps it is gone.
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/posix/file_descriptor.h"
#include "platform/posix/journal_stream.h"
#include "platform/posix/posix_file_system.h"
#include "test_support.h"

namespace plume {
namespace {

using test::write_whole;

using test::in_child;
using test::list_dir;
using test::read_file_bytes;
using test::ScratchDir;
using test::write_file_bytes;

using test::kNobody;

// What the watched calls do: each call's name goes to the log, and the
// call named in `fail` fails with `error` on its `nth` time. A pwrite
// named in `partial` writes half its bytes, then raises `signal_after`
// (0: none) before it returns.
struct Watch {
    std::vector<std::string> log;
    std::string fail;
    int error = 0;
    int nth = 1;
    int seen = 0;
    bool partial = false;
    int signal_after = 0;
    std::size_t bytes_read = 0;
    std::string only_path;  // where set, an fstatat of another path never fails, and this one always does
    long free_blocks = -1;  // where set, what statvfs tells of the folder's file system
    long free_inodes = -1;
    long file_size_limit = -1;  // where set, the process's RLIMIT_FSIZE
    int umask = -1;             // where set, the process's umask
    pid_t pid = 0;              // where set, the process's PID
    std::vector<pid_t> alive;   // where `pid` is set, the other processes that live
    int waits = 0;              // the lock's waits, counted and not slept
    std::vector<int> status_flags_set;
    std::vector<int> open_flags;  // of every open, in order
    int signal_in_link = 0;       // where set, raised once a link is made, before linkat returns
    int swept_at_lock = 0;        // where set, the nth flock first removes the name of a new named file
    std::string last_named;       // the last file opened with O_CREAT | O_EXCL, in `last_named_in`
    int last_named_in = AT_FDCWD;
    bool first_random_zero = false;  // where set, the first random number is 0
    const char* host = nullptr;      // where set, the host's name
    int device_moved = 0;            // added to st_dev of a character device opened for writing
    bool inodes_uncounted = false;   // where set with free_inodes, f_files is 0, as btrfs has it
    long users_blocks = -1;          // where set, the blocks statvfs leaves to users (f_bavail) alone
    bool as_user = false;            // where set, the process is `euid` with `egid` and `groups`
    uid_t euid = 0;
    gid_t egid = 0;
    std::vector<gid_t> groups;
    std::string refused;  // where set, every call of this name fails with `refused_error`, besides `fail`
    int refused_error = 0;
};
Watch g_watch;  // the seam's calls are plain functions: they reach their test through this

bool fails(const char* name) {
    g_watch.log.emplace_back(name);
    if (g_watch.refused == name) {
        errno = g_watch.refused_error;
        return true;
    }
    if (g_watch.fail == name && ++g_watch.seen == g_watch.nth) {
        errno = g_watch.error;
        return true;
    }
    return false;
}

const char* open_kind(int flags) {
    if ((flags & O_TMPFILE) == O_TMPFILE) {
        return "open unnamed";
    }
    return (flags & O_EXCL) != 0 ? "open named" : "open";
}

SystemCalls watched_calls() {
    SystemCalls calls = real_system_calls();
    calls.openat = [](int directory, const char* path, int flags, mode_t mode) {
        g_watch.open_flags.push_back(flags);
        if ((flags & O_EXCL) != 0) {
            g_watch.last_named = path;
            g_watch.last_named_in = directory;
        }
        return fails(open_kind(flags)) ? -1 : ::openat(directory, path, flags, mode);
    };
    calls.write = [](int fd, const void* data, std::size_t size) -> ssize_t {
        return fails("write") ? -1 : ::write(fd, data, size);
    };
    calls.pread = [](int fd, void* data, std::size_t size, off_t offset) -> ssize_t {
        if (fails("pread")) {
            return -1;
        }
        const ssize_t n = ::pread(fd, data, size, offset);
        g_watch.bytes_read += n > 0 ? static_cast<std::size_t>(n) : 0;
        return n;
    };
    calls.pwrite = [](int fd, const void* data, std::size_t size, off_t offset) -> ssize_t {
        if (fails("pwrite")) {
            return -1;
        }
        if (g_watch.partial && size > 1) {
            g_watch.partial = false;
            const ssize_t n = ::pwrite(fd, data, size / 2, offset);
            if (g_watch.signal_after != 0) {
                std::raise(g_watch.signal_after);
            }
            return n;
        }
        return ::pwrite(fd, data, size, offset);
    };
    calls.fsync = [](int fd) { return fails("fsync") ? -1 : ::fsync(fd); };
    calls.ftruncate = [](int fd, off_t size) { return fails("ftruncate") ? -1 : ::ftruncate(fd, size); };
    calls.fallocate = [](int fd, int mode, off_t offset, off_t size) {
        return fails("fallocate") ? -1 : ::fallocate(fd, mode, offset, size);
    };
    calls.linkat = [](int from_dir, const char* from, int to_dir, const char* to, int flags) {
        if (fails("linkat")) {
            return -1;
        }
        const int result = ::linkat(from_dir, from, to_dir, to, flags);
        if (g_watch.signal_in_link != 0) {
            std::raise(g_watch.signal_in_link);
        }
        return result;
    };
    calls.renameat = [](int from_dir, const char* from, int to_dir, const char* to) {
        return fails("rename") ? -1 : ::renameat(from_dir, from, to_dir, to);
    };
    calls.close = [](int fd) { return fails("close") ? -1 : ::close(fd); };
    calls.unlinkat = [](int directory, const char* path, int flags) {
        return fails("unlink") ? -1 : ::unlinkat(directory, path, flags);
    };
    calls.fstatat = [](int directory, const char* path, struct stat* status, int flags) {
        if (!g_watch.only_path.empty()) {
            g_watch.seen = 0;
            if (std::string_view(path) != g_watch.only_path) {
                return ::fstatat(directory, path, status, flags);
            }
        }
        return fails("fstatat") ? -1 : ::fstatat(directory, path, status, flags);
    };
    calls.flock = [](int fd, int operation) {
        if (g_watch.swept_at_lock > 0) {
            --g_watch.swept_at_lock;
            if (g_watch.swept_at_lock == 0 && !g_watch.last_named.empty()) {
                // as another run's sweep would, before this lock
                ::unlinkat(g_watch.last_named_in, g_watch.last_named.c_str(), 0);
            }
        }
        return fails("flock") ? -1 : ::flock(fd, operation);
    };
    calls.fdopendir = [](int fd) { return fails("opendir") ? nullptr : ::fdopendir(fd); };
    calls.closedir = [](DIR* directory) {
        const bool fail = fails("closedir");
        const int result = ::closedir(directory);  // the stream goes whatever the answer
        return fail ? -1 : result;
    };
    calls.fstat = [](int fd, struct stat* status) {
        if (fails("fstat")) {
            return -1;
        }
        const int result = ::fstat(fd, status);
        // Another device of the same inode number, once the walk has seen
        // the one it names: what a name put to another file meanwhile gives.
        if (result == 0 && S_ISCHR(status->st_mode) && (::fcntl(fd, F_GETFL) & O_PATH) == 0) {
            status->st_dev += static_cast<dev_t>(g_watch.device_moved);
        }
        return result;
    };
    calls.readlinkat = [](int directory, const char* path, char* buffer, std::size_t size) -> ssize_t {
        return fails("readlink") ? -1 : ::readlinkat(directory, path, buffer, size);
    };
    calls.statx = [](int directory, const char* path, int flags, unsigned mask, struct statx* status) {
        return fails("statx") ? -1 : ::statx(directory, path, flags, mask, status);
    };
    calls.faccessat = [](int directory, const char* path, int mode, int flags) {
        return fails("access") ? -1 : ::faccessat(directory, path, mode, flags);
    };
    calls.fchmod = [](int fd, mode_t mode) { return fails("fchmod") ? -1 : ::fchmod(fd, mode); };
    calls.fchown = [](int fd, uid_t owner, gid_t group) { return fails("fchown") ? -1 : ::fchown(fd, owner, group); };
    calls.dup = [](int fd) { return fails("dup") ? -1 : ::dup(fd); };
    calls.listxattr = [](const char* path, char* names, std::size_t size) -> ssize_t {
        return fails("listxattr") ? -1 : ::listxattr(path, names, size);
    };
    calls.getxattr = [](const char* path, const char* name, void* value, std::size_t size) -> ssize_t {
        return fails("getxattr") ? -1 : ::getxattr(path, name, value, size);
    };
    calls.fsetxattr = [](int fd, const char* name, const void* value, std::size_t size, int flags) {
        return fails("fsetxattr") ? -1 : ::fsetxattr(fd, name, value, size, flags);
    };
    calls.fremovexattr = [](int fd, const char* name) { return fails("fremovexattr") ? -1 : ::fremovexattr(fd, name); };
    calls.get_attributes = [](int fd, int* flags) {
        return fails("get attributes") ? -1 : real_system_calls().get_attributes(fd, flags);
    };
    calls.set_attributes = [](int fd, const int* flags) {
        return fails("set attributes") ? -1 : real_system_calls().set_attributes(fd, flags);
    };
    calls.getgrgid_r = [](gid_t gid, group* entry, char* buffer, std::size_t size, group** found) {
        if (fails("getgrgid_r")) {
            *found = nullptr;
            return errno;
        }
        return ::getgrgid_r(gid, entry, buffer, size, found);
    };
    calls.getpwuid_r = [](uid_t uid, passwd* entry, char* buffer, std::size_t size, passwd** found) {
        if (fails("getpwuid_r")) {
            *found = nullptr;
            return errno;
        }
        return ::getpwuid_r(uid, entry, buffer, size, found);
    };
    // readdir_r is deprecated; readdir is safe for a stream of one thread.
    // cppcheck-suppress readdirCalled
    calls.readdir = [](DIR* directory) { return fails("readdir") ? nullptr : ::readdir(directory); };
    calls.fstatvfs = [](int fd, struct statvfs* room) {
        if (fails("statvfs")) {
            return -1;
        }
        const int result = ::fstatvfs(fd, room);
        if (result == 0 && g_watch.free_blocks >= 0) {
            room->f_bavail = room->f_bfree = static_cast<fsblkcnt_t>(g_watch.free_blocks);
        }
        if (result == 0 && g_watch.users_blocks >= 0) {
            room->f_bavail = static_cast<fsblkcnt_t>(g_watch.users_blocks);
        }
        if (result == 0 && g_watch.free_inodes >= 0) {
            room->f_files = g_watch.inodes_uncounted ? 0 : 1000;
            room->f_favail = room->f_ffree = static_cast<fsfilcnt_t>(g_watch.free_inodes);
        }
        return result;
    };
    calls.get_file_size_limit = [](rlimit* limit) {
        if (fails("file size limit")) {
            return -1;
        }
        const int result = ::getrlimit(RLIMIT_FSIZE, limit);
        if (result == 0 && g_watch.file_size_limit >= 0) {
            limit->rlim_cur = static_cast<rlim_t>(g_watch.file_size_limit);
        }
        return result;
    };
    calls.umask = [](mode_t mask) {
        const mode_t old = ::umask(mask);
        return g_watch.umask >= 0 ? static_cast<mode_t>(g_watch.umask) : old;
    };
    calls.getpid = [] { return g_watch.pid != 0 ? g_watch.pid : ::getpid(); };
    calls.gethostname = [](char* name, std::size_t size) {
        if (g_watch.host == nullptr) {
            return ::gethostname(name, size);
        }
        std::snprintf(name, size, "%s", g_watch.host);
        return 0;
    };
    calls.getrandom = [](void* buffer, std::size_t size, unsigned flags) -> ssize_t {
        if (g_watch.first_random_zero) {
            g_watch.first_random_zero = false;
            std::memset(buffer, 0, size);
            return static_cast<ssize_t>(size);
        }
        return ::getrandom(buffer, size, flags);
    };
    calls.geteuid = [] { return g_watch.as_user ? g_watch.euid : ::geteuid(); };
    calls.getegid = [] { return g_watch.as_user ? g_watch.egid : ::getegid(); };
    calls.getgroups = [](int size, gid_t* groups) {
        if (fails("getgroups")) {
            return -1;
        }
        if (!g_watch.as_user) {
            return ::getgroups(size, groups);
        }
        // As the call answers: the count to a size of 0, EINVAL to one too small.
        const auto count = static_cast<int>(g_watch.groups.size());
        if (size == 0) {
            return count;
        }
        if (size < count) {
            errno = EINVAL;
            return -1;
        }
        std::copy_n(g_watch.groups.begin(), count, groups);
        return count;
    };
    calls.kill = [](pid_t pid, int signal) {
        if (g_watch.pid == 0) {
            return ::kill(pid, signal);
        }
        const bool lives =
            pid == g_watch.pid || std::find(g_watch.alive.begin(), g_watch.alive.end(), pid) != g_watch.alive.end();
        errno = lives ? 0 : ESRCH;
        return lives ? 0 : -1;
    };
    calls.sleep_milliseconds = [](int) { ++g_watch.waits; };
    calls.get_status_flags = [](int fd) { return fails("get status flags") ? -1 : ::fcntl(fd, F_GETFL); };
    calls.set_status_flags = [](int fd, int flags) {
        g_watch.status_flags_set.push_back(flags);
        return fails("set status flags") ? -1 : ::fcntl(fd, F_SETFL, flags);
    };
    return calls;
}

const SystemCalls kWatched = watched_calls();

// Every member of the seam, by the name its watched call logs: those that
// can fail fail through `fails`; the rest tell who and where the process
// is, or wait. A member added to the seam and not here fails to compile.
struct SeamMember {
    const char* logged;  // the name in the log; empty for a member that cannot fail
    const char* member;
};
constexpr SeamMember kSeamMembers[] = {
    {"open", "openat"},  // also "open named" and "open unnamed", by its flags
    {"close", "close"},
    {"write", "write"},
    {"pread", "pread"},
    {"pwrite", "pwrite"},
    {"fstat", "fstat"},
    {"fstatat", "fstatat"},
    {"readlink", "readlinkat"},
    {"statx", "statx"},
    {"access", "faccessat"},
    {"fsync", "fsync"},
    {"ftruncate", "ftruncate"},
    {"fallocate", "fallocate"},
    {"fchmod", "fchmod"},
    {"fchown", "fchown"},
    {"linkat", "linkat"},
    {"rename", "renameat"},
    {"unlink", "unlinkat"},
    {"flock", "flock"},
    {"opendir", "fdopendir"},
    {"readdir", "readdir"},
    {"closedir", "closedir"},
    {"dup", "dup"},
    {"listxattr", "listxattr"},
    {"getxattr", "getxattr"},
    {"fsetxattr", "fsetxattr"},
    {"fremovexattr", "fremovexattr"},
    {"get attributes", "get_attributes"},
    {"set attributes", "set_attributes"},
    {"statvfs", "fstatvfs"},
    {"get status flags", "get_status_flags"},
    {"set status flags", "set_status_flags"},
    {"", "geteuid"},
    {"", "getegid"},
    {"getgroups", "getgroups"},
    {"getgrgid_r", "getgrgid_r"},
    {"getpwuid_r", "getpwuid_r"},
    {"", "kill"},
    {"file size limit", "get_file_size_limit"},
    {"", "umask"},
    {"", "getpid"},
    {"", "gethostname"},
    {"", "getrandom"},
    {"", "sleep_milliseconds"},
};
static_assert(sizeof(SystemCalls) == std::size(kSeamMembers) * sizeof(void (*)()),
              "a member of SystemCalls is missing from kSeamMembers: add it, and make its watched call fail");

void watch(Watch watch = {}) {
    g_watch = std::move(watch);
}

std::size_t position_in_log(const std::string& call) {
    return static_cast<std::size_t>(std::find(g_watch.log.begin(), g_watch.log.end(), call) - g_watch.log.begin());
}

// "Not found" is what a lookup found, never what it failed to find: an I/O
// error in the entry's status or in listing its folder is told as itself.
TEST(FileSystemFaults, ALookupThatFailsIsNoAbsence) {
    struct Case {
        const char* fail;
        int error;
        const char* name;  // the name looked up; the folder holds PLUME.CFG
        bool found;
        int reported;
    };
    const Case cases[] = {
        {"", 0, "PLUME.CFG", true, 0},
        {"", 0, "plume.cfg", true, 0},  // found by listing the folder
        {"", 0, "PLUME.DAT", false, 0},
        {"fstatat", EIO, "PLUME.CFG", false, EIO},
        {"fstatat", ENOENT, "PLUME.DAT", false, 0},
        {"opendir", EIO, "plume.cfg", false, EIO},
        {"opendir", EACCES, "PLUME.DAT", false, EACCES},
        {"readdir", EIO, "PLUME.DAT", false, EIO},
    };
    for (const Case& c : cases) {
        ScratchDir dir;
        write_file_bytes(dir.file("PLUME.CFG"), "x");
        PosixFileSystem files(NameMatching::IgnoringCase, kWatched);
        // An lstat fails for the file itself, whichever lookup asks.
        const bool of_the_file = std::string_view(c.fail) == "fstatat";
        watch(Watch{.fail = c.fail, .error = c.error, .only_path = of_the_file ? dir.file(c.name) : ""});
        int error = -1;
        EXPECT_EQ(files.exists(dir.file(c.name), error), c.found) << c.fail << " " << c.name;
        EXPECT_EQ(error, c.reported) << c.fail << " " << c.name;
    }
}

// --check's plan holds the room a write needs: a replacement the whole new
// file and an inode, a rewrite in place what the new content adds.
TEST(FileSystemFaults, ThePlanNeedsTheRoomTheWriteNeeds) {
    struct Case {
        const char* name;
        long free_blocks;
        long free_inodes;
        std::size_t size;
        OutputWay way;
        bool two_links;  // rewritten in place
    };
    const Case cases[] = {
        {"room", 100, 100, 1000, OutputWay::Replace, false},
        {"no block", 0, 100, 1000, OutputWay::None, false},
        {"no inode", 100, 0, 1000, OutputWay::None, false},
        {"one block, a small file", 1, 100, 100, OutputWay::Replace, false},
        {"in place, no inode", 100, 0, 1000, OutputWay::RewriteInPlace, true},
        {"in place, shorter, no block", 0, 100, 3, OutputWay::RewriteInPlace, true},
        {"in place, longer, no block", 0, 100, 100000, OutputWay::None, true},
    };
    for (const Case& c : cases) {
        ScratchDir dir;
        write_file_bytes(dir.file("plume.ans"), "old, and longer than three");
        if (c.two_links) {
            ASSERT_EQ(::link(dir.file("plume.ans").c_str(), dir.file("node2.ans").c_str()), 0);
        }
        PosixFileSystem files(NameMatching::Exact, kWatched);
        watch(Watch{.free_blocks = c.free_blocks, .free_inodes = c.free_inodes});
        const OutputPlan plan = files.plan_output(dir.file("plume.ans"), c.size);
        EXPECT_EQ(plan.way, c.way) << c.name;
        EXPECT_EQ(plan.error, c.way == OutputWay::None ? ENOSPC : 0) << c.name;
    }
}

// The inodes a plan counts: a file system that counts none (f_files 0,
// btrfs) makes them as it goes; one inode left serves one new display but
// not a second on the same file system, which the run would meet; a quota
// met at the probe's unnamed file is no room either.
TEST(FileSystemFaults, ThePlanCountsTheInodesOfEveryNewDisplay) {
    struct Case {
        const char* name;
        const char* fail;  // at the probe
        long free_inodes;
        int error;
        OutputWay first;
        OutputWay second;
        bool uncounted;
    };
    const Case cases[] = {
        {"no inode counted", "", 0, 0, OutputWay::Replace, OutputWay::Replace, true},
        {"one inode left", "", 1, 0, OutputWay::Replace, OutputWay::None, false},
        {"two inodes left", "", 2, 0, OutputWay::Replace, OutputWay::Replace, false},
        {"a quota at the probe", "open unnamed", 100, EDQUOT, OutputWay::None, OutputWay::None, false},
    };
    for (const Case& c : cases) {
        ScratchDir dir;
        PosixFileSystem files(NameMatching::Exact, kWatched);
        Watch w{.fail = c.fail, .error = c.error, .free_blocks = 100, .free_inodes = c.free_inodes};
        w.inodes_uncounted = c.uncounted;
        w.refused = c.fail;
        w.refused_error = c.error;
        watch(w);
        const OutputPlan first = files.plan_output(dir.file("plume.ans"), 100);
        const OutputPlan second = files.plan_output(dir.file("plume.asc"), 100);
        EXPECT_EQ(first.way, c.first) << c.name;
        EXPECT_EQ(second.way, c.second) << c.name;
        EXPECT_EQ(second.error, c.second == OutputWay::None ? ENOSPC : 0) << c.name;
        EXPECT_EQ(list_dir(dir.path()), std::vector<std::string>{}) << c.name;
    }
}

// Root may use the blocks a file system keeps back from users; a user may
// not: the plan asks f_bavail for a user and f_bfree for root.
TEST(FileSystemFaults, RootsReserveIsRootsAlone) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "a display of another user needs root to make";
    }
    constexpr uid_t kUser = 1000;
    for (const bool root : {true, false}) {
        ScratchDir dir;
        write_file_bytes(dir.file("plume.ans"), "old");
        ASSERT_EQ(::chown(dir.file("plume.ans").c_str(), kUser, kUser), 0);
        PosixFileSystem files(NameMatching::Exact, kWatched);
        watch(Watch{.free_blocks = 100, .users_blocks = 0, .as_user = !root, .euid = kUser, .egid = kUser});
        const OutputPlan plan = files.plan_output(dir.file("plume.ans"), 1000);
        EXPECT_EQ(plan.way, root ? OutputWay::Replace : OutputWay::None) << root;
        EXPECT_EQ(plan.error, root ? 0 : ENOSPC) << root;
    }
}

// The group that reads a display where others may not is kept by a new
// file wherever the run's user can give it: root gives any, a user its own
// group, one it belongs to besides, and a setgid folder's; else the file is
// rewritten in place. The process's user and groups through the seam.
TEST(FileSystemFaults, TheGroupRuleKnowsWhichGroupsAUserCanGive) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "a file of another user and group needs root to make";
    }
    constexpr uid_t kUser = 1000;
    constexpr gid_t kReaders = 100;
    constexpr gid_t kOwn = 1000;
    struct Case {
        const char* name;
        std::vector<gid_t> groups;
        gid_t egid;
        bool root;
        bool setgid_folder;
        bool replaced;
    };
    const Case cases[] = {
        {"root gives any group", {}, kOwn, true, false, true},
        {"the user's own group", {}, kReaders, false, false, true},
        {"a group the user belongs to besides", {kOwn, kReaders}, kOwn, false, false, true},
        {"a setgid folder's group", {kOwn}, kOwn, false, true, true},
        {"a group the user cannot give", {kOwn}, kOwn, false, false, false},
    };
    for (const Case& c : cases) {
        ScratchDir dir;
        ASSERT_EQ(::chown(dir.path().c_str(), kUser, kReaders), 0);
        ASSERT_EQ(::chmod(dir.path().c_str(), c.setgid_folder ? 02775 : 0775), 0);
        write_file_bytes(dir.file("plume.ans"), "old");
        ASSERT_EQ(::chown(dir.file("plume.ans").c_str(), kUser, kReaders), 0);
        ASSERT_EQ(::chmod(dir.file("plume.ans").c_str(), 0640), 0);
        PosixFileSystem files(NameMatching::Exact, kWatched);
        watch(Watch{.as_user = !c.root, .euid = kUser, .egid = c.egid, .groups = c.groups});
        const OutputPlan plan = files.plan_output(dir.file("plume.ans"), 3);
        EXPECT_EQ(plan.way, c.replaced ? OutputWay::Replace : OutputWay::RewriteInPlace) << c.name;
        EXPECT_EQ(plan.reason.rfind("keeps its group ", 0) == 0, !c.replaced) << c.name << ": " << plan.reason;
    }
}

// A lookup through a component that is a regular file finds nothing: it
// is an absence (ENOTDIR), not a failure to look.
TEST(FileSystemFaults, AFileOnTheWayIsAnAbsence) {
    ScratchDir dir;
    write_file_bytes(dir.file("file"), "a file, not a folder");
    for (const NameMatching matching : {NameMatching::Exact, NameMatching::IgnoringCase}) {
        PosixFileSystem files(matching, kWatched);
        watch();
        int error = -1;
        EXPECT_FALSE(files.exists(dir.file("file/plume.cfg"), error));
        EXPECT_EQ(error, 0) << (matching == NameMatching::Exact ? "exact" : "ignoring case");
    }
}

// The two ways a new file is made beside the target: unnamed until it is
// complete, or named from the start where the file system has no unnamed
// files. Any step that fails leaves the old file and nothing beside it.
TEST(FileSystemFaults, AReplacementThatFailsAnywhereLeavesTheOldFileAlone) {
    struct Case {
        const char* fail;
        int nth;
    };
    const Case cases[] = {{"write", 1}, {"fsync", 1}, {"linkat", 1}, {"close", 1}, {"rename", 1}};
    for (const bool named : {false, true}) {
        for (const Case& c : cases) {
            if (named && std::string(c.fail) == "linkat") {
                continue;  // a named file needs no link
            }
            const std::string what = std::string(named ? "named: " : "unnamed: ") + c.fail;
            ScratchDir dir;
            write_file_bytes(dir.file("plume.ans"), "old");
            PosixFileSystem files(NameMatching::Exact, kWatched);
            Watch w{.fail = c.fail, .error = EIO, .nth = c.nth};
            if (named) {
                w.fail = "open unnamed";
                w.error = EOPNOTSUPP;
            }
            watch(w);
            int error = 0;
            auto file = files.create_output(dir.file("plume.ans"), error);
            ASSERT_TRUE(file) << what;
            g_watch.fail = c.fail;
            g_watch.error = EIO;
            g_watch.seen = 0;
            EXPECT_FALSE(file->write(std::string(5000, 'n'), error) && file->commit(error)) << what;
            EXPECT_EQ(error, EIO) << what;
            file.reset();
            EXPECT_EQ(read_file_bytes(dir.file("plume.ans")), "old") << what;
            EXPECT_EQ(list_dir(dir.path()), std::vector<std::string>{"plume.ans"}) << what;
        }
    }
}

// Each call of the seam fails in turn, at each of its first times, in each
// way of writing (a replacement through an unnamed file or a named one, a
// rewrite in place, a file made anew): the file is then the old one or
// the new one, whole, with nothing left beside it; success means the new
// one; and a failed write, sync, link, rename or cut is never success.
TEST(FileSystemFaults, EveryCallOfTheSeamFailsInTurn) {
    struct Way {
        const char* name;
        const char* refused;  // how the way is chosen: a call that always fails
        int refused_error;
        bool exists;
    };
    const Way ways[] = {
        {"replaced through an unnamed file", "", 0, true},
        {"replaced through a named file", "open unnamed", EOPNOTSUPP, true},
        {"rewritten in place", "open unnamed", EACCES, true},
        {"made anew", "", 0, false},
    };
    const std::set<std::string> must_tell = {"write", "pwrite", "fsync", "linkat", "rename", "ftruncate"};
    constexpr int kMostTimes = 3;  // of each call
    const std::string old_bytes(3000, 'o');
    const std::string new_bytes(5000, 'n');
    for (const Way& way : ways) {
        const auto run = [&](const std::string& fail, int nth, std::string& what) {
            ScratchDir dir;
            if (way.exists) {
                write_file_bytes(dir.file("plume.ans"), old_bytes);
            }
            PosixFileSystem files(NameMatching::Exact, kWatched);
            watch(Watch{
                .fail = fail, .error = EIO, .nth = nth, .refused = way.refused, .refused_error = way.refused_error});
            int error = 0;
            auto file = files.create_output(dir.file("plume.ans"), error);
            std::string unsynced;
            const bool ok =
                file && file->write(new_bytes, error) && file->commit(error) && files.sync_folders(error, unsynced);
            file.reset();
            const bool failed = !fail.empty() && g_watch.seen >= nth;
            what = std::string(way.name) + ", " + (fail.empty() ? "nothing" : fail + " #" + std::to_string(nth)) +
                   " failing" + (failed ? "" : " (not reached)");
            const bool present = std::filesystem::exists(dir.file("plume.ans"));
            const std::string bytes = present ? read_file_bytes(dir.file("plume.ans")) : std::string();
            EXPECT_TRUE(bytes == new_bytes || (way.exists ? bytes == old_bytes : !present)) << what << ": torn";
            EXPECT_EQ(list_dir(dir.path()),
                      present ? std::vector<std::string>{"plume.ans"} : std::vector<std::string>{})
                << what << ": something left beside it";
            if (ok) {
                EXPECT_EQ(bytes, new_bytes) << what << ": success, and the old file";
            }
            if (failed && must_tell.count(fail) == 1) {
                EXPECT_FALSE(ok) << what << ": told as success";
            }
            return std::vector<std::string>(g_watch.log);
        };
        std::string what;
        const std::vector<std::string> calls = run("", 1, what);
        std::map<std::string, int> times;
        for (const std::string& call : calls) {
            ++times[call];
        }
        for (const auto& [logged, count] : times) {
            const std::string call = logged;  // a lambda takes no structured binding before C++20's clang 16
            ASSERT_TRUE(std::any_of(std::begin(kSeamMembers), std::end(kSeamMembers), [&](const SeamMember& m) {
                return call.rfind(m.logged, 0) == 0 && *m.logged;
            })) << call;
            for (int nth = 1; nth <= std::min(count, kMostTimes); ++nth) {
                run(call, nth, what);
            }
        }
        EXPECT_GT(times.size(), 5u) << way.name << ": the way made hardly a call";
    }
}

// Durable before it is visible: the new file reaches the disk before it
// takes the old one's name.
TEST(FileSystemFaults, TheNewFileIsSyncedBeforeTheRename) {
    ScratchDir dir;
    write_file_bytes(dir.file("plume.ans"), "old");
    PosixFileSystem files(NameMatching::Exact, kWatched);
    watch();
    int error = 0;
    ASSERT_TRUE(write_whole(files, dir.file("plume.ans"), "new", error)) << error;
    ASSERT_LT(position_in_log("rename"), g_watch.log.size());
    EXPECT_LT(position_in_log("fsync"), position_in_log("rename"));
    EXPECT_EQ(read_file_bytes(dir.file("plume.ans")), "new");
}

// Each flush starts the buffer anew: blocks that cross its size come out
// once each, in order.
TEST(FileSystemFaults, BufferedBlocksComeOutOnceEach) {
    ScratchDir dir;
    PosixFileSystem files(NameMatching::Exact, kWatched);
    watch();
    int error = 0;
    auto file = files.create_output(dir.file("out"), error);
    ASSERT_TRUE(file);
    std::string expected;
    for (char ch : {'a', 'b', 'c', 'd'}) {
        const std::string block(3000, ch);
        ASSERT_TRUE(file->write(block, error));
        expected += block;
    }
    ASSERT_TRUE(file->commit(error));
    EXPECT_EQ(read_file_bytes(dir.file("out")), expected);
}

// A folder that allows no new file: the target is rewritten in place.
Watch in_place(Watch w = {}) {
    if (w.fail.empty()) {
        w.fail = "open unnamed";
        w.error = EACCES;
    }
    return w;
}

struct RewriteCase {
    const char* fail;
    int error;
    bool partial;
};

TEST(FileSystemFaults, AFailedRewriteInPlacePutsTheOldBytesBack) {
    const RewriteCase cases[] = {
        {"pwrite", EIO, false},                               // nothing written
        {"pwrite", ENOSPC, true},                             // half written, then the disk is full
        {"ftruncate", EIO, false},                            // written, not cut
        {"fallocate", ENOSPC, false}, {"fsync", EIO, false},  // written, maybe not on the disk
        {"fsync", ENOSPC, false},     {"fsync", EINTR, false},
    };
    for (const std::string& old : {std::string("old, and longer than the new bytes"), std::string("old")}) {
        for (const RewriteCase& c : cases) {
            const std::string what =
                std::string(c.fail) + (c.partial ? " part way" : "") + ", old of " + std::to_string(old.size());
            ScratchDir dir;
            write_file_bytes(dir.file("plume.ans"), old);
            PosixFileSystem files(NameMatching::Exact, kWatched);
            watch(in_place());
            int error = 0;
            auto file = files.create_output(dir.file("plume.ans"), error);
            ASSERT_TRUE(file) << what;
            ASSERT_TRUE(file->write("the new display, eighteen", error));
            g_watch.fail = c.fail;
            g_watch.error = c.error;
            g_watch.partial = c.partial;
            g_watch.seen = 0;
            if (c.partial) {
                g_watch.fail = "pwrite";
                g_watch.nth = 2;  // the first writes half
            }
            EXPECT_FALSE(file->commit(error)) << what;
            EXPECT_EQ(error, c.error) << what;
            file.reset();
            EXPECT_EQ(read_file_bytes(dir.file("plume.ans")), old) << what;
            EXPECT_EQ(list_dir(dir.path()), std::vector<std::string>{"plume.ans"}) << what;
        }
    }
    // Past the cut, which cannot be undone, the failure says that the new
    // content is there.
    ScratchDir dir;
    write_file_bytes(dir.file("plume.ans"), "old, and longer than the new bytes");
    PosixFileSystem files(NameMatching::Exact, kWatched);
    watch(in_place());
    int error = 0;
    auto file = files.create_output(dir.file("plume.ans"), error);
    ASSERT_TRUE(file && file->write("new", error));
    g_watch.fail = "fsync";
    g_watch.error = EIO;
    g_watch.nth = 2;
    g_watch.seen = 0;
    EXPECT_FALSE(file->commit(error));
    EXPECT_EQ(error, kErrorNotDurable);
    EXPECT_EQ(read_file_bytes(dir.file("plume.ans")), "new");
    EXPECT_LT(position_in_log("fsync"), position_in_log("ftruncate"));  // on the disk before the cut
}

// However large the old file, only the bytes the new ones overwrite are
// read, and the rest goes at the commit.
TEST(FileSystemFaults, ARewriteReadsOnlyWhatItOverwrites) {
    ScratchDir dir;
    write_file_bytes(dir.file("plume.ans"), "old");
    constexpr off_t kHuge = off_t{1} << 40;  // 1 TiB, sparse
    if (::truncate(dir.file("plume.ans").c_str(), kHuge) != 0) {
        GTEST_SKIP() << "this file system holds no sparse file of 1 TiB";
    }
    PosixFileSystem files(NameMatching::Exact, kWatched);
    watch(in_place());
    int error = 0;
    ASSERT_TRUE(write_whole(files, dir.file("plume.ans"), "new", error)) << error_text(error);
    EXPECT_LE(g_watch.bytes_read, 3u);
    EXPECT_EQ(read_file_bytes(dir.file("plume.ans")), "new");
}

// A signal in the middle of the rewrite waits for its end: the file is
// then the new content whole, never the new bytes over the old tail.
TEST(FileSystemFaults, ASignalDuringARewriteActsAfterIt) {
    for (int signal_number : {SIGTERM, SIGINT, SIGHUP, SIGQUIT, SIGALRM, SIGUSR1}) {
        ScratchDir dir;
        const std::string old(200, 'o');
        write_file_bytes(dir.file("plume.ans"), old);
        const std::string fresh(120, 'n');
        const int end = in_child([&] {
            std::signal(signal_number, SIG_DFL);
            PosixFileSystem files(NameMatching::Exact, kWatched);
            watch(in_place());
            int error = 0;
            auto file = files.create_output(dir.file("plume.ans"), error);
            if (!file || !file->write(fresh, error)) {
                return 2;
            }
            g_watch.partial = true;
            g_watch.signal_after = signal_number;
            return file->commit(error) ? 0 : 3;
        });
        EXPECT_EQ(end, 128 + signal_number) << signal_number;
        EXPECT_EQ(read_file_bytes(dir.file("plume.ans")), fresh) << signal_number;
    }
}

// Two rewrites of one file never meet: the second waits for the first,
// and gives up after a bounded time with its reason.
TEST(FileSystemFaults, OneRewriteOfAFileAtATime) {
    ScratchDir dir;
    write_file_bytes(dir.file("plume.ans"), "old");
    PosixFileSystem files(NameMatching::Exact, kWatched);
    watch(in_place());
    int error = 0;
    auto first = files.create_output(dir.file("plume.ans"), error);
    ASSERT_TRUE(first);
    g_watch.seen = 0;
    EXPECT_EQ(files.create_output(dir.file("plume.ans"), error), nullptr);
    EXPECT_EQ(error, kErrorBusy);
    EXPECT_EQ(error_text(error), "another run is rewriting it");
    EXPECT_EQ(g_watch.waits, 300) << "3 s in waits of 10 ms";
    ASSERT_TRUE(first->write("first", error) && first->commit(error));
    first.reset();
    g_watch.seen = 0;
    ASSERT_TRUE(write_whole(files, dir.file("plume.ans"), "second", error)) << error_text(error);
    EXPECT_EQ(read_file_bytes(dir.file("plume.ans")), "second");
}

// A named temporary file goes with a signal that ends the program; one
// that SIGKILL leaves, which no handler sees, goes with the next run of the
// same user on the same host: the round trip of a name and its sweep.
TEST(FileSystemFaults, ANamedTemporaryFileGoesWithASignalOrTheNextRun) {
    for (const int signal_number : {SIGTERM, SIGKILL}) {
        ScratchDir dir;
        write_file_bytes(dir.file("plume.ans"), "old");
        const int end = in_child([&] {
            PosixFileSystem files(NameMatching::Exact, kWatched);
            watch(Watch{.fail = "open unnamed", .error = EOPNOTSUPP});
            int error = 0;
            auto file = files.create_output(dir.file("plume.ans"), error);
            if (!file || !file->write("half", error) || list_dir(dir.path()).size() != 2) {
                return 2;  // the named file is there while it is written
            }
            std::raise(signal_number);
            return 0;
        });
        EXPECT_EQ(end, 128 + signal_number);
        EXPECT_EQ(read_file_bytes(dir.file("plume.ans")), "old");
        const std::vector<std::string> left = list_dir(dir.path());
        if (signal_number == SIGTERM) {
            EXPECT_EQ(left, std::vector<std::string>{"plume.ans"});
            continue;
        }
        ASSERT_EQ(left.size(), 2u);
        EXPECT_EQ(left[0].rfind(".plume.ans.", 0), 0u) << left[0];
        PosixFileSystem files(NameMatching::Exact, kWatched);
        watch();
        int error = 0;
        ASSERT_TRUE(write_whole(files, dir.file("plume.ans"), "new", error)) << error_text(error);
        EXPECT_EQ(list_dir(dir.path()), std::vector<std::string>{"plume.ans"});
        EXPECT_EQ(read_file_bytes(dir.file("plume.ans")), "new");
    }
}

// Permission rules as an unprivileged user, where root would pass them by.
TEST(FileSystemFaults, PermissionsBindAnUnprivilegedUser) {
    ScratchDir dir;
    ASSERT_EQ(::chmod(dir.path().c_str(), 0777), 0);
    write_file_bytes(dir.file("readonly.ans"), "kept");
    ASSERT_EQ(::chmod(dir.file("readonly.ans").c_str(), 0444), 0);
    if (::geteuid() == 0) {
        ASSERT_EQ(::chown(dir.file("readonly.ans").c_str(), kNobody, kNobody), 0);
    }
    // A file its owner made read-only is not replaced behind its back.
    const int refused = in_child(
        [&] {
            PosixFileSystem files(NameMatching::Exact);
            int error = 0;
            return files.create_output(dir.file("readonly.ans"), error) == nullptr && error == EACCES ? 0 : 1;
        },
        true);
    EXPECT_EQ(refused, 0);
    EXPECT_EQ(read_file_bytes(dir.file("readonly.ans")), "kept");
}

// A shared sticky folder (mode 1777) lets a user write another user's
// display but not rename over it: it is rewritten in place. The folder's
// own owner could rename over it, but a new file would be that user's, and
// only root gives a file away: where the old owner would lose access by
// that (its rights beyond others'), it is rewritten in place too; root,
// who reads and writes whatever it owns, loses nothing.
TEST(FileSystemFaults, InAStickyFolderAnotherUsersDisplayIsRewrittenInPlace) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "a file of another user needs root to make";
    }
    struct Case {
        uid_t folder_owner;
        uid_t file_owner;
        mode_t mode;
        const char* reason;  // nullptr: replaced, and the file is nobody's now
    };
    const Case cases[] = {
        {0, 0, 0666, "its folder allows no new file"},
        {kNobody, test::kSecondUser, 0664, "keeps its owner "},
        {kNobody, 0, 0666, nullptr},
    };
    for (const Case& c : cases) {
        const std::string what = c.reason != nullptr ? c.reason : "replaced";
        ScratchDir dir;
        ASSERT_EQ(::chmod(dir.path().c_str(), 01777), 0);
        ASSERT_EQ(::chown(dir.path().c_str(), c.folder_owner, c.folder_owner), 0);
        write_file_bytes(dir.file("plume.ans"), "old display of another");
        ASSERT_EQ(::chown(dir.file("plume.ans").c_str(), c.file_owner, kNobody), 0);
        ASSERT_EQ(::chmod(dir.file("plume.ans").c_str(), c.mode), 0);
        struct stat before = {};
        ASSERT_EQ(::stat(dir.file("plume.ans").c_str(), &before), 0);
        const int end = in_child(
            [&] {
                PosixFileSystem files(NameMatching::Exact);
                const OutputPlan plan = files.plan_output(dir.file("plume.ans"), 3);
                if (plan.way != (c.reason != nullptr ? OutputWay::RewriteInPlace : OutputWay::Replace) ||
                    plan.reason.rfind(c.reason != nullptr ? c.reason : "", 0) != 0) {
                    return 1;
                }
                int error = 0;
                return write_whole(files, dir.file("plume.ans"), "new", error) ? 0 : 2;
            },
            true);
        EXPECT_EQ(end, 0) << what;
        EXPECT_EQ(read_file_bytes(dir.file("plume.ans")), "new") << what;
        struct stat after = {};
        ASSERT_EQ(::stat(dir.file("plume.ans").c_str(), &after), 0);
        EXPECT_EQ(after.st_ino == before.st_ino, c.reason != nullptr) << what;
        EXPECT_EQ(after.st_uid, c.reason != nullptr ? c.file_owner : kNobody) << what;
        EXPECT_EQ(list_dir(dir.path()), std::vector<std::string>{"plume.ans"}) << what;
    }
}

// What the file system asks of the process, through the seam: its
// file-size limit and its umask.
TEST(FileSystemFaults, TheProcessLimitAndUmaskHold) {
    ScratchDir dir;
    PosixFileSystem files(NameMatching::Exact, kWatched);
    watch(Watch{.file_size_limit = 100});
    EXPECT_EQ(files.plan_output(dir.file("plume.ans"), 101).error, EFBIG);
    EXPECT_EQ(files.plan_output(dir.file("plume.ans"), 100).error, 0);
    for (const bool named : {false, true}) {
        ScratchDir fresh;
        watch(Watch{.fail = named ? "open unnamed" : "", .error = EOPNOTSUPP, .umask = 027});
        int error = 0;
        ASSERT_TRUE(write_whole(files, fresh.file("plume.ans"), "new", error)) << error_text(error);
        struct stat status = {};
        ASSERT_EQ(::stat(fresh.file("plume.ans").c_str(), &status), 0);
        EXPECT_EQ(status.st_mode & 07777, 0640U) << (named ? "named" : "unnamed");
    }
}

// A named temporary file: a name already taken is passed over, and what
// earlier runs on this host left is removed only where no run holds its
// lock, whatever its number: a PID that lives again after a reboot keeps
// nothing. Another host's temporary in a folder that both mount stays,
// lock or no lock (a lock is each client's own on a network file system);
// one of an earlier version, which named no host, goes.
TEST(FileSystemFaults, TemporaryNamesAreTheRunsOwn) {
    ScratchDir dir;
    const std::string taken = ".plume.ans.node1.4242.0.plume-tmp";
    const std::string at_work = ".plume.ans.node1.778.3.plume-tmp";
    const std::string other_host = ".plume.ans.node2.777.0.plume-tmp";
    const std::string other_host_dotted = ".plume.ans.node1.example.org.777.0.plume-tmp";
    write_file_bytes(dir.file("plume.ans"), "old");
    write_file_bytes(dir.file(taken), "another run's, taken");
    write_file_bytes(dir.file(".plume.ans.node1.777.0.plume-tmp"), "left by a run, its number alive again");
    write_file_bytes(dir.file(".plume.ans.776.1.plume-tmp"), "left by an earlier version");
    write_file_bytes(dir.file(at_work), "a run at work");
    write_file_bytes(dir.file(other_host), "another host's run at work");
    write_file_bytes(dir.file(other_host_dotted), "a host of a longer name");
    const FileDescriptor taken_lock(real_system_calls(), ::open(dir.file(taken).c_str(), O_RDONLY));
    const FileDescriptor work_lock(real_system_calls(), ::open(dir.file(at_work).c_str(), O_RDONLY));
    ASSERT_EQ(::flock(taken_lock.get(), LOCK_EX), 0);
    ASSERT_EQ(::flock(work_lock.get(), LOCK_EX), 0);
    PosixFileSystem files(NameMatching::Exact, kWatched);
    Watch w{.fail = "open unnamed", .error = EOPNOTSUPP, .pid = 4242, .alive = {777, 778}};
    w.first_random_zero = true;  // the first name is the taken one
    w.host = "node1";
    watch(w);
    int error = 0;
    ASSERT_TRUE(write_whole(files, dir.file("plume.ans"), "new", error)) << error_text(error);
    EXPECT_EQ(read_file_bytes(dir.file("plume.ans")), "new");
    EXPECT_EQ(read_file_bytes(dir.file(taken)), "another run's, taken");
    EXPECT_EQ(list_dir(dir.path()),
              (std::vector<std::string>{taken, at_work, other_host_dotted, other_host, "plume.ans"}));
    EXPECT_EQ(std::count(g_watch.log.begin(), g_watch.log.end(), "open named"), 2);
}

// Where the folder that holds a link cannot be asked who may write it,
// the link is not followed: the display is refused as a link that may be
// unsafe, and nothing is written where it points.
TEST(FileSystemFaults, ALinkWhoseFolderCannotBeAskedIsNotFollowed) {
    ScratchDir dir;
    write_file_bytes(dir.file("real.ans"), "old");
    ASSERT_EQ(::symlink("real.ans", dir.file("plume.ans").c_str()), 0);
    PosixFileSystem files(NameMatching::Exact, kWatched);
    watch();
    ASSERT_TRUE(files.plan_output(dir.file("plume.ans"), 3).way == OutputWay::Replace);
    // The folder's fstat is the one just before the link is read.
    const std::size_t link_read = position_in_log("readlink");
    ASSERT_LT(link_read, g_watch.log.size());
    ASSERT_EQ(g_watch.log[link_read - 1], "fstat");
    const auto nth = static_cast<int>(std::count(g_watch.log.begin(), g_watch.log.begin() + link_read, "fstat"));
    watch(Watch{.fail = "fstat", .error = EIO, .nth = nth});
    EXPECT_EQ(files.plan_output(dir.file("plume.ans"), 3).error, kErrorUnsafeLink);
    watch(Watch{.fail = "fstat", .error = EIO, .nth = nth});
    int error = 0;
    EXPECT_FALSE(write_whole(files, dir.file("plume.ans"), "new", error));
    EXPECT_EQ(error, kErrorUnsafeLink) << error_text(error);
    EXPECT_EQ(read_file_bytes(dir.file("real.ans")), "old");
}

// What the system answers where a call has nothing to do, or is to be
// asked again, each at the call that meets it: a folder sync that the file
// system cannot make (EINVAL) is no failure; O_TMPFILE refused with EINVAL
// leaves a named temporary; an attribute's list that grew between its size
// and its read (ERANGE) is read again; an attribute removed meanwhile
// (ENODATA) is not copied; and an attribute that the new file cannot be
// given (EACCES) leaves the old file to be rewritten in place, its inode
// kept. Each run writes the display whole and leaves nothing beside it.
TEST(FileSystemFaults, AnswersThatAreNoFailure) {
    struct Case {
        const char* name;
        const char* fail;
        int error;
        bool replaced;  // else rewritten in place
    };
    const Case cases[] = {
        {"a folder sync the file system cannot make", "fsync", EINVAL, true},
        {"O_TMPFILE refused with EINVAL", "open unnamed", EINVAL, true},
        {"the attributes' list grew before its read", "listxattr", ERANGE, true},
        {"an attribute removed before its read", "getxattr", ENODATA, true},
        {"an attribute the new file cannot be given", "fsetxattr", EACCES, false},
    };
    for (const Case& c : cases) {
        ScratchDir dir;
        write_file_bytes(dir.file("plume.ans"), "old");
        if (::setxattr(dir.file("plume.ans").c_str(), "user.plume", "kept", 4, 0) != 0) {
            GTEST_SKIP() << "the scratch folder's file system keeps no user attributes";
        }
        struct stat before = {};
        ASSERT_EQ(::stat(dir.file("plume.ans").c_str(), &before), 0);
        PosixFileSystem files(NameMatching::Exact, kWatched);
        // The folder's sync is the second fsync of a replacement, and a
        // list's read the second call after the one that asks its size.
        const std::string_view fail = c.fail;
        watch(Watch{.fail = c.fail, .error = c.error, .nth = fail == "fsync" || fail == "listxattr" ? 2 : 1});
        int error = 0;
        EXPECT_TRUE(write_whole(files, dir.file("plume.ans"), "new", error)) << c.name << ": " << error_text(error);
        std::string unsynced;
        EXPECT_TRUE(files.sync_folders(error, unsynced)) << c.name << ": " << error_text(error);
        EXPECT_GE(g_watch.seen, g_watch.nth) << c.name << ": not reached";
        EXPECT_EQ(read_file_bytes(dir.file("plume.ans")), "new") << c.name;
        struct stat after = {};
        ASSERT_EQ(::stat(dir.file("plume.ans").c_str(), &after), 0);
        EXPECT_EQ(after.st_ino != before.st_ino, c.replaced) << c.name;
        EXPECT_EQ(list_dir(dir.path()), std::vector<std::string>{"plume.ans"}) << c.name;
        char value[8] = {};
        const ssize_t size = ::getxattr(dir.file("plume.ans").c_str(), "user.plume", value, sizeof value);
        if (std::string_view(c.fail) != "getxattr") {
            EXPECT_EQ(std::string(value, static_cast<std::size_t>(std::max<ssize_t>(size, 0))), "kept") << c.name;
        }
    }
}

// A device is written only where the file opened is the one the walk saw,
// its device number as well as its inode: the same inode number on
// another file system is another file.
TEST(FileSystemFaults, ADeviceIsTheOneTheWalkSawByDeviceAndInode) {
    for (const int moved : {0, 1}) {
        PosixFileSystem files(NameMatching::Exact, kWatched);
        Watch w;
        w.device_moved = moved;
        watch(w);
        int error = 0;
        const auto file = files.create_output("/dev/null", error);
        EXPECT_EQ(file != nullptr, moved == 0) << moved;
        EXPECT_EQ(error, moved == 0 ? 0 : kErrorChanged) << moved;
    }
}

// Another user who guesses the run's PID and plants the names of its first
// hundred attempts (".plume.ans.PID.0.plume-tmp" to ".99") in a shared
// folder stops no run: the number in a temporary's name is random.
TEST(FileSystemFaults, PlantedTemporaryNamesStopNoRun) {
    for (const bool named : {false, true}) {
        ScratchDir dir;
        write_file_bytes(dir.file("plume.ans"), "old");
        std::vector<std::string> planted;
        for (int n = 0; n < 100; ++n) {
            planted.push_back(".plume.ans.node1.4242." + std::to_string(n) + ".plume-tmp");
            ASSERT_EQ(::symlink("elsewhere", dir.file(planted.back()).c_str()), 0);
        }
        PosixFileSystem files(NameMatching::Exact, kWatched);
        Watch w{.fail = named ? "open unnamed" : "", .error = EOPNOTSUPP, .pid = 4242};
        w.host = "node1";
        watch(w);
        int error = 0;
        EXPECT_TRUE(write_whole(files, dir.file("plume.ans"), "new", error)) << named << ": " << error_text(error);
        EXPECT_EQ(read_file_bytes(dir.file("plume.ans")), "new") << named;
        planted.emplace_back("plume.ans");
        std::sort(planted.begin(), planted.end());
        EXPECT_EQ(list_dir(dir.path()), planted) << named;
    }
}

// A named temporary file that a sweep of another run took between its
// creation and its lock, or whose lock that sweep holds (EWOULDBLOCK), is
// not written as the run's own: the run passes to the next name, and the
// one it passed over is the sweep's to remove.
TEST(FileSystemFaults, ATemporarySweptBeforeItsLockIsPassedOver) {
    for (const bool locked : {false, true}) {
        ScratchDir dir;
        write_file_bytes(dir.file("plume.ans"), "old");
        PosixFileSystem files(NameMatching::Exact, kWatched);
        if (locked) {
            watch(Watch{.fail = "flock", .error = EWOULDBLOCK, .pid = 4242});
            g_watch.refused = "open unnamed";
            g_watch.refused_error = EOPNOTSUPP;
        } else {
            watch(Watch{.fail = "open unnamed", .error = EOPNOTSUPP, .pid = 4242, .swept_at_lock = 1});
        }
        int error = 0;
        ASSERT_TRUE(write_whole(files, dir.file("plume.ans"), "new", error)) << error_text(error);
        EXPECT_EQ(read_file_bytes(dir.file("plume.ans")), "new");
        EXPECT_EQ(list_dir(dir.path()).size(), locked ? 2u : 1u) << locked;
        EXPECT_EQ(std::count(g_watch.log.begin(), g_watch.log.end(), "open named"), 2) << locked;
    }
}

// A FIFO is opened without waiting for a reader, then written waiting: the
// open's O_NONBLOCK does not stay on it, so a full pipe is no lost write.
TEST(FileSystemFaults, AFifoIsWrittenWaiting) {
    ScratchDir dir;
    const std::string fifo = dir.file("plume.ans");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const FileDescriptor reader(real_system_calls(), ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK));
    ASSERT_TRUE(reader.is_open());
    PosixFileSystem files(NameMatching::Exact, kWatched);
    watch();
    int error = 0;
    auto file = files.create_output(fifo, error);
    ASSERT_TRUE(file) << error_text(error);
    ASSERT_EQ(g_watch.status_flags_set.size(), 1U);
    EXPECT_EQ(g_watch.status_flags_set[0] & O_NONBLOCK, 0);
    EXPECT_EQ(g_watch.status_flags_set[0] & O_ACCMODE, O_WRONLY);
}

// An existing target rewritten in place is opened without O_CREAT (which
// a sticky folder refuses for another user's file, whatever this machine's
// fs.protected_regular), and its new bytes are on the disk before the old
// tail is cut, and the cut after it.
TEST(FileSystemFaults, ARewriteOpensWithoutCreatingAndSyncsAroundTheCut) {
    ScratchDir dir;
    write_file_bytes(dir.file("plume.ans"), "old, and longer than the new bytes");
    PosixFileSystem files(NameMatching::Exact, kWatched);
    watch(in_place());
    int error = 0;
    ASSERT_TRUE(write_whole(files, dir.file("plume.ans"), "new", error)) << error_text(error);
    EXPECT_EQ(read_file_bytes(dir.file("plume.ans")), "new");
    ASSERT_FALSE(g_watch.open_flags.empty());
    EXPECT_EQ(g_watch.open_flags.back() & (O_CREAT | O_ACCMODE), O_RDWR);
    std::vector<std::string> syncs_and_cut;
    std::copy_if(g_watch.log.begin(), g_watch.log.end(), std::back_inserter(syncs_and_cut),
                 [](const std::string& call) { return call == "fsync" || call == "ftruncate"; });
    EXPECT_EQ(syncs_and_cut, (std::vector<std::string>{"fsync", "ftruncate", "fsync"}));
}

// Calls that fail for a moment or for a reason the code answers: an
// interrupted write is written again, a temporary name that another file
// took meanwhile is passed for the next (a named one:
// TemporaryNamesAreTheRunsOwn), and a device whose close fails is no
// display written.
TEST(FileSystemFaults, InterruptionsAndTakenNamesAreAnsweredAndAFailedCloseTold) {
    struct Case {
        const char* name;
        bool in_place;
        const char* fail;
        int error;
    };
    const Case cases[] = {
        {"a write interrupted", false, "write", EINTR},
        {"a pwrite of a rewrite interrupted", true, "pwrite", EINTR},
        {"a temporary name taken at the link", false, "linkat", EEXIST},
    };
    for (const Case& c : cases) {
        ScratchDir dir;
        write_file_bytes(dir.file("plume.ans"), "old");
        PosixFileSystem files(NameMatching::Exact, kWatched);
        watch(c.in_place ? in_place() : Watch{});
        int error = 0;
        auto file = files.create_output(dir.file("plume.ans"), error);
        ASSERT_TRUE(file) << c.name << ": " << error_text(error);
        g_watch.fail = c.fail;
        g_watch.error = c.error;
        g_watch.seen = 0;
        EXPECT_TRUE(file->write(std::string(5000, 'n'), error) && file->commit(error))
            << c.name << ": " << error_text(error);
        file.reset();
        EXPECT_EQ(g_watch.seen, std::count(g_watch.log.begin(), g_watch.log.end(), c.fail)) << c.name;
        EXPECT_GE(g_watch.seen, 2) << c.name << ": failed once, then made again";
        EXPECT_EQ(read_file_bytes(dir.file("plume.ans")), std::string(5000, 'n')) << c.name;
        EXPECT_EQ(list_dir(dir.path()), std::vector<std::string>{"plume.ans"}) << c.name;
    }
    PosixFileSystem files(NameMatching::Exact, kWatched);
    watch();
    int error = 0;
    auto device = files.create_output("/dev/null", error);
    ASSERT_TRUE(device) << error_text(error);
    ASSERT_TRUE(device->write("display", error));
    g_watch.fail = "close";
    g_watch.error = EIO;
    EXPECT_FALSE(device->commit(error));
    EXPECT_EQ(error, EIO);
}

// A signal while the unnamed file is given its temporary name (just after
// the link is made) takes that name away with it: the folder holds the old
// display alone.
TEST(FileSystemFaults, ASignalInTheLinkLeavesNoTemporaryName) {
    ScratchDir dir;
    write_file_bytes(dir.file("plume.ans"), "old");
    const int end = in_child([&] {
        PosixFileSystem files(NameMatching::Exact, kWatched);
        watch();
        int error = 0;
        auto file = files.create_output(dir.file("plume.ans"), error);
        if (!file || !file->write("new", error)) {
            return 2;
        }
        g_watch.signal_in_link = SIGTERM;
        return file->commit(error) ? 0 : 3;
    });
    EXPECT_EQ(end, 128 + SIGTERM);
    EXPECT_EQ(list_dir(dir.path()), std::vector<std::string>{"plume.ans"});
    EXPECT_EQ(read_file_bytes(dir.file("plume.ans")), "old");
}

// Where root runs it, a replacement of another user's display gives the
// new file that user and group.
TEST(FileSystemFaults, AReplacementKeepsAnotherUsersOwnership) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "a file of another user needs root to make";
    }
    ScratchDir dir;
    write_file_bytes(dir.file("plume.ans"), "nobody's");
    ASSERT_EQ(::chown(dir.file("plume.ans").c_str(), kNobody, kNobody), 0);
    struct stat before = {};
    ASSERT_EQ(::stat(dir.file("plume.ans").c_str(), &before), 0);
    PosixFileSystem files(NameMatching::Exact);
    int error = 0;
    ASSERT_TRUE(write_whole(files, dir.file("plume.ans"), "new", error)) << error_text(error);
    struct stat after = {};
    ASSERT_EQ(::stat(dir.file("plume.ans").c_str(), &after), 0);
    EXPECT_NE(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_uid, kNobody);
    EXPECT_EQ(after.st_gid, kNobody);
}

// The journal is the stream systemd named, by device and inode both, and
// nothing else: a name with anything after the numbers is no name.
TEST(FileSystemFaults, TheJournalIsTheStreamNamed) {
    ScratchDir dir;
    write_file_bytes(dir.file("stream"), "");
    const FileDescriptor stream(real_system_calls(), ::open(dir.file("stream").c_str(), O_WRONLY));
    const int fd = stream.get();
    struct stat status = {};
    ASSERT_EQ(::fstat(fd, &status), 0);
    const std::string device = std::to_string(status.st_dev);
    const std::string inode = std::to_string(status.st_ino);
    struct Case {
        std::string named;
        bool journal;
    };
    const Case cases[] = {
        {device + ":" + inode, true},
        {std::to_string(status.st_dev + 1) + ":" + inode, false},
        {device + ":" + std::to_string(status.st_ino + 1), false},
        {device + ":" + inode + "x", false},
        {device + ":" + inode + ":1", false},
        {device + ":", false},
        {":" + inode, false},
        {"", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(is_journal_stream(real_system_calls(), fd, c.named.c_str()), c.journal) << c.named;
    }
    EXPECT_FALSE(is_journal_stream(real_system_calls(), fd, nullptr));
}

}  // namespace
}  // namespace plume
