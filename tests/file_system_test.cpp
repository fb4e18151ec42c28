#include <fcntl.h>
#include <grp.h>
#include <linux/fs.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <string>
#include <vector>

#include "platform/memory/memory_file_system.h"
#include "platform/posix/posix_file_system.h"
#include "test_support.h"

namespace plume {
namespace {

using test::set_attributes;
using test::write_whole;

using test::list_dir;
using test::read_file_bytes;
using test::ScratchDir;
using test::write_file_bytes;

// Each component is matched on its own, and from the first one that matches nothing the rest stays
// as the caller spelled it. So /HOME/BBS/NEW/FILE.TXT takes home and bbs from the directories,
// then keeps NEW/FILE.TXT, which is the name a new file would get.
TEST(NameResolution, ExactWinsThenCaseInsensitivePerComponent) {
    MemoryFileSystem files;
    files.add_directory("/home");
    files.add_directory("/home/bbs");
    files.add_directory("/home/bbs/text");
    files.add_file("/home/bbs/text/plume.ans", "old");
    files.add_file("PLUME.CFG", "upper");
    files.add_file("plume.cfg", "lower");
    EXPECT_EQ(files.resolved_name("/HOME/BBS/TEXT/PLUME.ANS"), "/home/bbs/text/plume.ans");
    EXPECT_EQ(files.resolved_name("plume.cfg"), "plume.cfg");
    EXPECT_EQ(files.resolved_name("PLUME.CFG"), "PLUME.CFG");
    EXPECT_EQ(files.resolved_name("Plume.Cfg"), "PLUME.CFG");  // first in byte order
    EXPECT_EQ(files.resolved_name("/HOME/BBS/NEW/FILE.TXT"), "/home/bbs/NEW/FILE.TXT");
    EXPECT_EQ(files.resolved_name("/home/bbs/text/NEW.ANS"), "/home/bbs/text/NEW.ANS");
}

// Of several names that match, the first in byte order, in whatever order
// the directory lists them.
TEST(NameResolution, TheMatchDoesNotDependOnTheListingOrder) {
    for (const bool reverse : {false, true}) {
        MemoryFileSystem files;
        files.add_file("plume.Cfg", "c");
        files.add_file("PLUME.cfg", "b");
        files.add_file("Plume.cfg", "a");
        files.list_in_reverse(reverse);
        // None of the three names equals PLUME.CFG exactly, so byte order decides. PLUME.cfg wins
        // at its second byte, since 'L' (0x4C) sorts before 'l' (0x6C), and plume.Cfg is last
        // because 'p' sorts after 'P'.
        EXPECT_EQ(files.resolved_name("PLUME.CFG"), "PLUME.cfg") << reverse;
    }
}

TEST(PosixFileSystem, ResolvesCaseOnDisk) {
    ScratchDir dir;
    ASSERT_EQ(::mkdir(dir.file("Text").c_str(), 0755), 0);
    write_file_bytes(dir.file("Text/plume.ans"), "old");
    PosixFileSystem files;
    std::string upper = dir.path() + "/TEXT/PLUME.ANS";
    int error = -1;
    EXPECT_TRUE(files.exists(upper, error));
    ASSERT_TRUE(write_whole(files, upper, "new", error));
    EXPECT_EQ(read_file_bytes(dir.file("Text/plume.ans")), "new");
    // One entry proves that the write landed on the existing file. Had the name been used as
    // given, PLUME.ANS would stand beside plume.ans.
    EXPECT_EQ(list_dir(dir.file("Text")), std::vector<std::string>{"plume.ans"});
    EXPECT_TRUE(files.exists(dir.path() + "/text", error));  // a directory counts
    // A missing name is an answer and not a failure: exists returns false and error is 0, so a
    // caller can tell it from a lookup that went wrong.
    EXPECT_FALSE(files.exists(dir.path() + "/missing", error));
    EXPECT_EQ(error, 0);
    EXPECT_FALSE(files.exists(dir.path() + "/missing/deeper", error));  // a missing folder too
    EXPECT_EQ(error, 0);
}

TEST(PosixFileSystem, ReplacesWholeAndKeepsTheMode) {
    ScratchDir dir;
    const std::string target = dir.file("plume.ans");
    write_file_bytes(target, "old contents");
    ASSERT_EQ(::chmod(target.c_str(), 0640), 0);
    PosixFileSystem files;
    int error = 0;
    auto file = files.create_output(target, error);
    ASSERT_TRUE(file);
    ASSERT_TRUE(file->write("new", error));
    EXPECT_EQ(read_file_bytes(target), "old contents");  // nothing shows before it is complete
    ASSERT_TRUE(file->commit(error));
    file.reset();
    EXPECT_EQ(read_file_bytes(target), "new");
    struct stat st = {};
    ASSERT_EQ(::stat(target.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(list_dir(dir.path()), std::vector<std::string>{"plume.ans"});
}

TEST(PosixFileSystem, AbandonedOutputLeavesOldFileAndNoTemporary) {
    ScratchDir dir;
    const std::string target = dir.file("plume.asc");
    write_file_bytes(target, "old");
    PosixFileSystem files;
    int error = 0;
    {
        // The scope ends without a commit, so the destructor has to drop what was written. Both
        // checks come after the brace because only then has the clean-up run.
        auto file = files.create_output(target, error);
        ASSERT_TRUE(file);
        ASSERT_TRUE(file->write(std::string(10000, 'x'), error));
    }
    EXPECT_EQ(read_file_bytes(target), "old");
    EXPECT_EQ(list_dir(dir.path()), std::vector<std::string>{"plume.asc"});
}

TEST(PosixFileSystem, NewFileGetsTheUsualMode) {
    ScratchDir dir;
    const mode_t old_mask = ::umask(022);
    PosixFileSystem files;
    int error = 0;
    ASSERT_TRUE(write_whole(files, dir.file("new.ans"), "x", error));
    ::umask(old_mask);
    struct stat st = {};
    ASSERT_EQ(::stat(dir.file("new.ans").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0644u);
}

TEST(PosixFileSystem, SymbolicLinkReplacesItsTarget) {
    ScratchDir dir;
    ASSERT_EQ(::mkdir(dir.file("real").c_str(), 0755), 0);
    write_file_bytes(dir.file("real/plume.ans"), "old");
    ASSERT_EQ(::symlink("real/plume.ans", dir.file("link.ans").c_str()), 0);
    PosixFileSystem files;
    int error = 0;
    ASSERT_TRUE(write_whole(files, dir.file("link.ans"), "new", error));
    struct stat st = {};
    ASSERT_EQ(::lstat(dir.file("link.ans").c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    EXPECT_EQ(read_file_bytes(dir.file("real/plume.ans")), "new");
    EXPECT_EQ(list_dir(dir.file("real")), std::vector<std::string>{"plume.ans"});
}

// The walk of a display's name, component by component from the folder it
// holds: "." and ".." as the kernel takes them (".." back to the folder
// walked through), the sysop's usual layout of a linked text folder, a
// chain of links up to the kernel's 40 and one more, and a relative start
// that climbs above the current folder. Each writes the file it names and
// nothing else.
TEST(PosixFileSystem, TheWalkReachesTheFileItsNameNames) {
    ScratchDir dir;
    ASSERT_EQ(::mkdir(dir.file("real").c_str(), 0755), 0);
    ASSERT_EQ(::mkdir(dir.file("a").c_str(), 0755), 0);
    ASSERT_EQ(::mkdir(dir.file("t").c_str(), 0755), 0);
    ASSERT_EQ(::mkdir(dir.file("t/u").c_str(), 0755), 0);
    ASSERT_EQ(::symlink("real", dir.file("text").c_str()), 0);  // text -> real
    ASSERT_EQ(::symlink("../real", dir.file("a/up").c_str()), 0);
    // A chain of links to real/chain.ans: link1 -> link2 -> ... -> link40 -> the file.
    constexpr int kKernelHops = 40;
    for (int hop = 1; hop <= kKernelHops + 1; ++hop) {
        const std::string next = hop == kKernelHops + 1 ? "real/chain.ans" : "link" + std::to_string(hop + 1);
        ASSERT_EQ(::symlink(next.c_str(), dir.file("link" + std::to_string(hop)).c_str()), 0);
    }
    struct Case {
        std::string name;
        std::string written;  // the file that holds "new" after it; empty: refused
        int error;
    };
    const Case cases[] = {
        {dir.file("a/./../real/dots.ans"), dir.file("real/dots.ans"), 0},
        {dir.file("text/plume.ans"), dir.file("real/plume.ans"), 0},
        {dir.file("a/up/../t/back.ans"), dir.file("t/back.ans"), 0},  // ".." of a link's target: the folder walked
        {dir.file("link2"), dir.file("real/chain.ans"), 0},           // 40 links
        {dir.file("link1"), "", ELOOP},                               // 41
        {dir.file("t/u/../../real/./up.ans"), dir.file("real/up.ans"), 0},
        {dir.file("real/"), "", EISDIR},
        {dir.file("text/.."), "", EISDIR},
    };
    for (const Case& c : cases) {
        PosixFileSystem files(NameMatching::Exact);
        int error = 0;
        EXPECT_EQ(write_whole(files, c.name, "new", error), c.error == 0) << c.name;
        EXPECT_EQ(error, c.error) << c.name;
        if (!c.written.empty()) {
            EXPECT_EQ(read_file_bytes(c.written), "new") << c.name;
        }
    }
    EXPECT_EQ(list_dir(dir.file("real")), (std::vector<std::string>{"chain.ans", "dots.ans", "plume.ans", "up.ans"}));
    EXPECT_EQ(list_dir(dir.file("t")), (std::vector<std::string>{"back.ans", "u"}));
    // From the current folder, above it too: a relative name as PLUME.CFG holds one.
    const int end = test::in_child([&] {
        if (::chdir(dir.file("t/u").c_str()) != 0) {
            return 1;
        }
        PosixFileSystem files(NameMatching::Exact);
        int error = 0;
        return write_whole(files, "../../real/relative.ans", "new", error) ? 0 : 2;
    });
    EXPECT_EQ(end, 0);
    EXPECT_EQ(read_file_bytes(dir.file("real/relative.ans")), "new");
}

TEST(PosixFileSystem, CharacterDeviceIsWrittenInPlace) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "making a device node needs root";
    }
    ScratchDir dir;
    const std::string device = dir.file("null");
    ASSERT_EQ(::mknod(device.c_str(), S_IFCHR | 0666, makedev(1, 3)), 0);
    ASSERT_EQ(::symlink("null", dir.file("link").c_str()), 0);
    PosixFileSystem files;
    for (const std::string& name : {device, dir.file("link")}) {
        int error = 0;
        ASSERT_TRUE(write_whole(files, name, "display", error)) << name;
        struct stat st = {};
        ASSERT_EQ(::stat(device.c_str(), &st), 0);
        EXPECT_TRUE(S_ISCHR(st.st_mode));
    }
    EXPECT_EQ(list_dir(dir.path()), (std::vector<std::string>{"link", "null"}));
}

// A FIFO without a reader and a socket refuse a writer at once; the plan
// says so as the run finds it, where a reader makes a FIFO writable.
TEST(PosixFileSystem, FifoWithoutReaderFailsInsteadOfHanging) {
    ScratchDir dir;
    ASSERT_EQ(::mkfifo(dir.file("pipe").c_str(), 0666), 0);
    struct Closed {
        int fd;
        explicit Closed(int descriptor) : fd(descriptor) {}
        Closed(const Closed&) = delete;  // one close of one descriptor
        Closed& operator=(const Closed&) = delete;
        ~Closed() {
            if (fd >= 0) {
                ::close(fd);
            }
        }
    };
    const Closed listener{::socket(AF_UNIX, SOCK_STREAM, 0)};
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string socket_path = dir.file("socket");
    ASSERT_LT(socket_path.size(), sizeof address.sun_path);
    socket_path.copy(address.sun_path, socket_path.size());
    ASSERT_EQ(::bind(listener.fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    PosixFileSystem files;
    for (const char* name : {"pipe", "socket"}) {
        int error = 0;
        EXPECT_EQ(files.create_output(dir.file(name), error), nullptr) << name;
        EXPECT_EQ(error, ENXIO) << name;
        const OutputPlan plan = files.plan_output(dir.file(name), 10);
        EXPECT_EQ(plan.way, OutputWay::None) << name;
        EXPECT_EQ(plan.error, ENXIO) << name;
    }
    const Closed reader{::open(dir.file("pipe").c_str(), O_RDONLY | O_NONBLOCK)};
    ASSERT_GE(reader.fd, 0);
    EXPECT_EQ(files.plan_output(dir.file("pipe"), 10).way, OutputWay::WriteToDevice);
}

TEST(PosixFileSystem, CreationFailures) {
    ScratchDir dir;
    ASSERT_EQ(::mkdir(dir.file("adir").c_str(), 0755), 0);
    PosixFileSystem files;
    // A name and the errno that create_output must report for it. The 300-byte name is over the
    // 255 bytes that common Linux file systems allow for one component.
    struct Case {
        std::string name;
        int error;
    };
    const Case cases[] = {
        {dir.file("adir"), EISDIR},
        {dir.file("missing/plume.ans"), ENOENT},
        {"", ENOENT},
        {dir.file(std::string(300, 'n')), ENAMETOOLONG},
    };
    for (const Case& c : cases) {
        int error = 0;
        EXPECT_EQ(files.create_output(c.name, error), nullptr) << c.name;
        EXPECT_EQ(error, c.error) << c.name;
    }
    // A failed creation must leave nothing behind, so the folder still holds just the directory
    // the test made.
    EXPECT_EQ(list_dir(dir.path()), std::vector<std::string>{"adir"});
}

// As a user (nobody, where the tests run as root, who may write into any
// directory): a folder that allows no new file leaves the file itself.
TEST(PosixFileSystem, ReadOnlyDirectoryFallsBackToWritingInPlace) {
    ScratchDir dir;
    // The child runs as another user, so the scratch folder is opened to everybody to let it reach
    // the folder inside.
    ASSERT_EQ(::chmod(dir.path().c_str(), 0777), 0);
    ASSERT_EQ(::mkdir(dir.file("ro").c_str(), 0755), 0);
    // These 28 bytes outlast the 3 new ones: a rewrite that did not cut the file would leave "new"
    // followed by 25 old bytes.
    write_file_bytes(dir.file("ro/plume.ans"), "old, and longer than the new");
    ASSERT_EQ(::chmod(dir.file("ro/plume.ans").c_str(), 0666), 0);
    // This comes after the file is made, because a user other than root could not create it in a
    // folder without write permission. The file itself is 0666, so the child can still open it for
    // writing.
    ASSERT_EQ(::chmod(dir.file("ro").c_str(), 0555), 0);
    const int end = test::in_child(
        [&] {
            PosixFileSystem files;
            int error = 0;
            if (!write_whole(files, dir.file("ro/plume.ans"), "new", error)) {
                return 1;
            }
            // Writing in place has no temporary file to throw away, so the bytes must be held back
            // until commit. The output is dropped without one, and the check after the child
            // expects "new" to be untouched.
            auto abandoned = files.create_output(dir.file("ro/plume.ans"), error);
            if (!abandoned || !abandoned->write("never completed", error)) {
                return 2;
            }
            abandoned.reset();
            // With no old file to rewrite and no right to add one, neither way is open, and the
            // folder's EACCES is reported.
            return files.create_output(dir.file("ro/other.ans"), error) == nullptr && error == EACCES ? 0 : 3;
        },
        true);
    EXPECT_EQ(end, 0);
    // Cut to its length, and nothing written before a commit.
    EXPECT_EQ(read_file_bytes(dir.file("ro/plume.ans")), "new");
    EXPECT_EQ(list_dir(dir.file("ro")), std::vector<std::string>{"plume.ans"});
    ::chmod(dir.file("ro").c_str(), 0755);
}

// A rename never changes who reads a display: where a new file could not
// carry the group that reads the old one, or an owner who would lose access
// by it, or the old one has more names, plume's way rewrites it in place
// and says why; plumeview's (whole or not at all) refuses with the reason.
// An owner that keeps its access (root, or one whose rights everyone has)
// goes with the rename. Run as nobody, who belongs to no group but its
// own, in a folder of nobody's.
TEST(PosixFileSystem, WhatARenameWouldLoseDecidesTheWay) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "giving a file another user's group needs root";
    }
    using test::kNobody;
    constexpr gid_t kOtherGroup = 100;  // a group nobody is not in
    struct Case {
        const char* name;
        std::string plume_says;  // "": replaced by rename
        mode_t mode;
        gid_t group;
        int plumeview_error;  // 0: replaced by rename
        bool second_link;
        uid_t owner = kNobody;
    };
    group entry{};
    group* found = nullptr;
    char buffer[1024];
    const std::string other_group =
        ::getgrgid_r(kOtherGroup, &entry, buffer, sizeof buffer, &found) == 0 && found != nullptr ? found->gr_name
                                                                                                  : "100";
    passwd user{};
    passwd* user_found = nullptr;
    const std::string second_user =
        ::getpwuid_r(test::kSecondUser, &user, buffer, sizeof buffer, &user_found) == 0 && user_found != nullptr
            ? user_found->pw_name
            : std::to_string(test::kSecondUser);
    const Case cases[] = {
        {"read through another group", "keeps its group " + other_group, 0640, kOtherGroup, kErrorWouldLoseGroup,
         false},
        {"another group, no more than others", "", 0644, kOtherGroup, 0, false},
        {"nobody's own group", "", 0640, kNobody, 0, false},
        {"two names", "keeps its 2 links", 0644, kNobody, kErrorWouldDropLinks, true},
        {"root's", "", 0666, kNobody, 0, false, 0},
        {"another user's, written by nobody through the group", "keeps its owner " + second_user, 0664, kNobody,
         kErrorWouldLoseOwner, false, test::kSecondUser},
        {"another user's, open to everyone", "", 0666, kNobody, 0, false, test::kSecondUser},
    };
    for (const Case& c : cases) {
        for (const WriteWays ways : {WriteWays::WholeOrInPlace, WriteWays::WholeOnly}) {
            const bool whole_only = ways == WriteWays::WholeOnly;
            const std::string what = std::string(c.name) + (whole_only ? ", whole only" : "");
            ScratchDir dir;
            ASSERT_EQ(::chown(dir.path().c_str(), kNobody, kNobody), 0);
            const std::string path = dir.file("plume.ans");
            write_file_bytes(path, "old");
            ASSERT_EQ(::chown(path.c_str(), c.owner, c.group), 0);
            ASSERT_EQ(::chmod(path.c_str(), c.mode), 0);
            if (c.second_link) {
                ASSERT_EQ(::link(path.c_str(), dir.file("node2.ans").c_str()), 0);
            }
            struct stat before = {};
            ASSERT_EQ(::stat(path.c_str(), &before), 0);
            const bool in_place = !whole_only && !c.plume_says.empty();
            const bool refused = whole_only && c.plumeview_error != 0;
            const int end = test::in_child(
                [&] {
                    PosixFileSystem files(NameMatching::Exact, real_system_calls(), ways);
                    const OutputPlan plan = files.plan_output(path, 3);
                    const OutputWay way = refused    ? OutputWay::None
                                          : in_place ? OutputWay::RewriteInPlace
                                                     : OutputWay::Replace;
                    if (plan.way != way || plan.reason != (in_place ? c.plume_says : "") ||
                        plan.error != (refused ? c.plumeview_error : 0)) {
                        return 1;
                    }
                    int error = 0;
                    const bool written = write_whole(files, path, "new", error);
                    return written == !refused && error == (refused ? c.plumeview_error : 0) ? 0 : 2;
                },
                true);
            EXPECT_EQ(end, 0) << what;
            struct stat after = {};
            ASSERT_EQ(::stat(path.c_str(), &after), 0);
            EXPECT_EQ(read_file_bytes(path), refused ? "old" : "new") << what;
            EXPECT_EQ(after.st_ino == before.st_ino, in_place || refused) << what;
            // Whichever way, the group that read it reads it still.
            EXPECT_EQ(after.st_gid, refused || in_place ? c.group : (c.group == kNobody ? kNobody : after.st_gid))
                << what;
            EXPECT_EQ(after.st_mode & 07777, c.mode) << what;
            EXPECT_EQ(after.st_uid, in_place || refused ? c.owner : kNobody) << what;
            if (c.second_link) {
                EXPECT_EQ(read_file_bytes(dir.file("node2.ans")), refused ? "old" : "new") << what;
            }
            EXPECT_EQ(list_dir(dir.path()).size(), c.second_link ? 2u : 1u) << what;
        }
    }
    // A folder that allows no new file leaves whole-only output as it was,
    // with the reason.
    ScratchDir dir;
    ASSERT_EQ(::chown(dir.path().c_str(), kNobody, kNobody), 0);
    ASSERT_EQ(::mkdir(dir.file("ro").c_str(), 0555), 0);
    write_file_bytes(dir.file("ro/page.html"), "old");
    ASSERT_EQ(::chmod(dir.file("ro/page.html").c_str(), 0666), 0);
    ASSERT_EQ(::chown(dir.file("ro/page.html").c_str(), kNobody, kNobody), 0);
    const int end = test::in_child(
        [&] {
            PosixFileSystem whole(NameMatching::Exact, real_system_calls(), WriteWays::WholeOnly);
            PosixFileSystem either(NameMatching::Exact);
            int error = 0;
            if (write_whole(whole, dir.file("ro/page.html"), "new", error) || error != kErrorNoNewFile) {
                return 2;
            }
            const OutputPlan plan = either.plan_output(dir.file("ro/page.html"), 3);
            return plan.way == OutputWay::RewriteInPlace && plan.reason == "its folder allows no new file" ? 0 : 3;
        },
        true);
    EXPECT_EQ(end, 0);
    EXPECT_EQ(read_file_bytes(dir.file("ro/page.html")), "old");
    ::chmod(dir.file("ro").c_str(), 0755);
}

// Root in a shared sticky folder of a second user's, with a display of
// another user's there: the sticky bit, which keeps users from renaming
// over each other's files (theirs, or the folder owner's alone),
// binds root not, and root gives the new file the old one's owner; so the
// display is replaced, with nothing for --check to say, and stays that
// user's, whatever its mode.
TEST(PosixFileSystem, RootInAStickyFolderReplacesAnotherUsersDisplay) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "root's run";
    }
    for (const mode_t mode : {mode_t{0600}, mode_t{0644}, mode_t{0666}}) {
        ScratchDir dir;
        ASSERT_EQ(::chown(dir.path().c_str(), test::kSecondUser, test::kSecondUser), 0);
        ASSERT_EQ(::chmod(dir.path().c_str(), 01777), 0);
        const std::string path = dir.file("plume.ans");
        write_file_bytes(path, "old");
        ASSERT_EQ(::chown(path.c_str(), test::kNobody, test::kNobody), 0);
        ASSERT_EQ(::chmod(path.c_str(), mode), 0);
        struct stat before = {};
        ASSERT_EQ(::stat(path.c_str(), &before), 0);
        PosixFileSystem files(NameMatching::Exact);
        const OutputPlan plan = files.plan_output(path, 3);
        EXPECT_EQ(plan.way, OutputWay::Replace) << std::oct << mode << ": " << plan.reason;
        EXPECT_EQ(plan.reason, "") << std::oct << mode;
        int error = 0;
        ASSERT_TRUE(write_whole(files, path, "new", error)) << error_text(error);
        struct stat after = {};
        ASSERT_EQ(::stat(path.c_str(), &after), 0);
        EXPECT_EQ(read_file_bytes(path), "new");
        EXPECT_NE(after.st_ino, before.st_ino) << std::oct << mode;
        EXPECT_EQ(after.st_uid, test::kNobody) << std::oct << mode;
        EXPECT_EQ(after.st_gid, test::kNobody) << std::oct << mode;
        EXPECT_EQ(after.st_mode & 07777, mode) << std::oct << mode;
    }
}

// A user may give a new file any group it is in, however many: a display
// read through the group a sysop is in as the last of 300 (more than a
// small buffer holds) is replaced by rename and keeps that group.
TEST(PosixFileSystem, AUserInManyGroupsKeepsTheGroupOfAReplacement) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "setting another user's groups needs root";
    }
    using test::kNobody;
    constexpr gid_t kFirstGroup = 20000;
    constexpr gid_t kGroups = 300;
    constexpr gid_t kReadingGroup = kFirstGroup + kGroups - 1;
    std::vector<gid_t> groups;
    for (gid_t group = kFirstGroup; group <= kReadingGroup; ++group) {
        groups.push_back(group);
    }
    ScratchDir dir;
    ASSERT_EQ(::chown(dir.path().c_str(), kNobody, kNobody), 0);
    const std::string path = dir.file("plume.ans");
    write_file_bytes(path, "old");
    ASSERT_EQ(::chown(path.c_str(), kNobody, kReadingGroup), 0);
    ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
    struct stat before = {};
    ASSERT_EQ(::stat(path.c_str(), &before), 0);
    const int end = test::in_child_as(
        kNobody,
        [&] {
            PosixFileSystem files(NameMatching::Exact);
            const OutputPlan plan = files.plan_output(path, 3);
            if (plan.way != OutputWay::Replace || !plan.reason.empty()) {
                std::fprintf(stderr, "planned: %s\n", plan.reason.c_str());
                return 1;
            }
            int error = 0;
            return write_whole(files, path, "new", error) ? 0 : 2;
        },
        groups);
    EXPECT_EQ(end, 0);
    struct stat after = {};
    ASSERT_EQ(::stat(path.c_str(), &after), 0);
    EXPECT_EQ(read_file_bytes(path), "new");
    EXPECT_NE(after.st_ino, before.st_ino) << "rewritten in place, not replaced";
    EXPECT_EQ(after.st_gid, kReadingGroup);
    EXPECT_EQ(after.st_mode & 07777, 0640u);
}

// What SIGKILL or a power loss left beside a display (a temporary file of
// a run that is gone) goes with the next replacement, whatever number it
// carries (after a reboot a live process may have it); everything else
// stays: a live run's file (its lock held), another user's, a second link
// of another file, what is no regular file, and every name of another
// shape, a sysop's dated copy among them.
TEST(PosixFileSystem, AReplacementRemovesExactlyWhatRunsLeft) {
    const bool root = ::geteuid() == 0;
    ScratchDir dir;
    ASSERT_EQ(::chmod(dir.path().c_str(), 01777), 0);
    write_file_bytes(dir.file("plume.ans"), "old");
    write_file_bytes(dir.file("elsewhere"), "another file");
    const std::string suffix = ".plume-tmp";
    const std::vector<std::string> removed = {
        ".plume.ans.999999999.0" + suffix,                           // a number no process has
        ".plume.ans." + std::to_string(::getpid()) + ".0" + suffix,  // a live process's number, its lock free
        ".plume.ans.1.2" + suffix,                                   // the shortest numbers
    };
    const std::vector<std::string> other_names = {
        ".plume.ans.20261220.1",  // a sysop's dated copy
        ".plume.ans.999999999.0",
        ".plume.ans.1" + suffix,
        ".plume.ans.x.0" + suffix,
        ".plume.ans..0" + suffix,
        ".plume.ans.12345678901.0" + suffix,
        ".plume.asc.1.0" + suffix,
        "plume.ans.1.0" + suffix,
        ".plume.ans.1.0" + suffix + "~",
    };
    for (const std::string& name : removed) {
        write_file_bytes(dir.file(name), "left by SIGKILL");
    }
    for (const std::string& name : other_names) {
        write_file_bytes(dir.file(name), "other");
    }
    const std::string locked = ".plume.ans.999999998.0" + suffix;
    const std::string linked = ".plume.ans.999999997.0" + suffix;
    const std::string others = ".plume.ans.999999996.0" + suffix;
    const std::string link = ".plume.ans.999999995.0" + suffix;
    const std::string folder = ".plume.ans.999999994.0" + suffix;
    write_file_bytes(dir.file(locked), "a live run's");
    ASSERT_EQ(::link(dir.file("elsewhere").c_str(), dir.file(linked).c_str()), 0);
    ASSERT_EQ(::symlink("elsewhere", dir.file(link).c_str()), 0);
    ASSERT_EQ(::mkdir(dir.file(folder).c_str(), 0755), 0);
    std::vector<std::string> kept = other_names;
    kept.insert(kept.end(), {"elsewhere", "plume.ans", locked, linked, link, folder});
    if (root) {
        write_file_bytes(dir.file(others), "a second user's");
        ASSERT_EQ(::chown(dir.file(others).c_str(), test::kSecondUser, test::kSecondUser), 0);
        kept.push_back(others);
    }
    const int lock = ::open(dir.file(locked).c_str(), O_RDONLY);
    ASSERT_EQ(::flock(lock, LOCK_EX), 0);
    PosixFileSystem files(NameMatching::Exact);
    int error = 0;
    ASSERT_TRUE(write_whole(files, dir.file("plume.ans"), "new", error)) << error_text(error);
    ::close(lock);
    std::sort(kept.begin(), kept.end());
    EXPECT_EQ(list_dir(dir.path()), kept);
    EXPECT_EQ(read_file_bytes(dir.file("plume.ans")), "new");
    EXPECT_EQ(read_file_bytes(dir.file("elsewhere")), "another file");
}

// A display whose name is near the longest a folder holds (250 bytes) is
// written whole: its temporaries' names cut its name to fit in 255 bytes,
// and a cut one that a run left goes with the next run's sweep; names one
// byte from that shape at that length stay (no leading dot, another
// suffix, an empty number, another display's name).
TEST(PosixFileSystem, ANameNearTheLongestIsWrittenAndItsTemporariesSwept) {
    char host_buffer[65] = {};
    ASSERT_EQ(::gethostname(host_buffer, 64), 0);
    const std::string host = host_buffer;
    ScratchDir dir;
    const std::string base = std::string(246, 'd') + ".ans";
    write_file_bytes(dir.file(base), "old");
    const auto of_length = [](std::string head, const std::string& tail) {
        head.resize(255 - tail.size(), 'd');
        return head + tail;
    };
    const std::string left = of_length("." + base, "." + host + ".999999.0.plume-tmp");
    const std::vector<std::string> kept = {
        of_length(base, "." + host + ".999999.0.plume-tmp"),                   // no leading dot
        of_length("." + base, "." + host + ".999999.0.plume-tmq"),             // another suffix
        of_length("." + base, "." + host + ".999999..plume-tmp"),              // an empty number
        of_length(".e" + base.substr(1), "." + host + ".999999.0.plume-tmp"),  // another display's
    };
    ASSERT_EQ(left.size(), 255u);
    write_file_bytes(dir.file(left), "left by SIGKILL");
    for (const std::string& name : kept) {
        write_file_bytes(dir.file(name), "another file");
    }
    PosixFileSystem files(NameMatching::Exact);
    int error = 0;
    ASSERT_TRUE(write_whole(files, dir.file(base), "new", error)) << error_text(error);
    EXPECT_EQ(read_file_bytes(dir.file(base)), "new");
    std::vector<std::string> expected = kept;
    expected.push_back(base);
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(list_dir(dir.path()), expected);
}

// An append-only folder refuses every rename and every removal: a display
// there is rewritten in place, as --check says, and nothing is left beside
// it; an append-only or immutable display is not written at all.
TEST(PosixFileSystem, AnAppendOnlyFolderIsWrittenInPlace) {
    ScratchDir dir;
    write_file_bytes(dir.file("plume.ans"), "old, and longer");
    write_file_bytes(dir.file("kept.ans"), "kept");
    if (!set_attributes(dir.path(), FS_APPEND_FL)) {
        GTEST_SKIP() << "setting chattr's attributes needs root and a file system that keeps them";
    }
    // Cleared whatever ends the test, so that the scratch folder can go.
    struct Cleared {
        std::vector<std::string> paths;
        ~Cleared() {
            for (const std::string& path : paths) {
                set_attributes(path, 0);
            }
        }
    } cleared{{dir.path(), dir.file("kept.ans")}};
    struct stat before = {};
    ASSERT_EQ(::stat(dir.file("plume.ans").c_str(), &before), 0);
    PosixFileSystem files(NameMatching::Exact);
    PosixFileSystem whole(NameMatching::Exact, real_system_calls(), WriteWays::WholeOnly);
    const OutputPlan plan = files.plan_output(dir.file("plume.ans"), 3);
    EXPECT_EQ(plan.way, OutputWay::RewriteInPlace);
    EXPECT_EQ(plan.reason, "its folder is append-only: no file can take another's name");
    int error = 0;
    EXPECT_TRUE(write_whole(files, dir.file("plume.ans"), "new", error)) << error_text(error);
    EXPECT_TRUE(write_whole(files, dir.file("plume.asc"), "a new one", error)) << error_text(error);
    EXPECT_FALSE(write_whole(whole, dir.file("kept.ans"), "new", error));
    EXPECT_EQ(error, kErrorNoNewFile);
    // Under a file-size limit, a new display is not made at all: the folder
    // would keep an empty one for good.
    const int limited = test::in_child([&] {
        const rlimit limit{.rlim_cur = 5, .rlim_max = RLIM_INFINITY};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        ::signal(SIGXFSZ, SIG_IGN);
        int refused = 0;
        return !write_whole(files, dir.file("big.asc"), "more than five bytes", refused) && refused == EFBIG ? 0 : 1;
    });
    EXPECT_EQ(limited, 0);
    set_attributes(dir.path(), 0);
    struct stat after = {};
    ASSERT_EQ(::stat(dir.file("plume.ans").c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(read_file_bytes(dir.file("plume.ans")), "new");
    EXPECT_EQ(read_file_bytes(dir.file("plume.asc")), "a new one");
    EXPECT_EQ(read_file_bytes(dir.file("kept.ans")), "kept");
    EXPECT_EQ(list_dir(dir.path()), (std::vector<std::string>{"kept.ans", "plume.ans", "plume.asc"}));
    for (const int flags : {FS_APPEND_FL, FS_IMMUTABLE_FL}) {
        ASSERT_TRUE(set_attributes(dir.file("kept.ans"), flags));
        EXPECT_EQ(files.plan_output(dir.file("kept.ans"), 3).error, EPERM) << flags;
        EXPECT_FALSE(write_whole(files, dir.file("kept.ans"), "new", error)) << flags;
        set_attributes(dir.file("kept.ans"), 0);
        EXPECT_EQ(read_file_bytes(dir.file("kept.ans")), "kept") << flags;
    }
    // An immutable folder takes no new name at all: a display it has is
    // rewritten in place, one it lacks is refused, as --check says, and
    // nothing is made.
    ASSERT_TRUE(set_attributes(dir.path(), FS_IMMUTABLE_FL));
    const OutputPlan existing = files.plan_output(dir.file("plume.ans"), 3);
    EXPECT_EQ(existing.way, OutputWay::RewriteInPlace);
    EXPECT_EQ(existing.reason, "its folder allows no new file");
    const OutputPlan missing = files.plan_output(dir.file("new.asc"), 3);
    EXPECT_EQ(missing.way, OutputWay::None);
    EXPECT_EQ(missing.error, EPERM) << error_text(missing.error);
    EXPECT_TRUE(write_whole(files, dir.file("plume.ans"), "newer", error)) << error_text(error);
    EXPECT_FALSE(write_whole(files, dir.file("new.asc"), "new", error));
    EXPECT_EQ(error, EPERM) << error_text(error);
    set_attributes(dir.path(), 0);
    EXPECT_EQ(read_file_bytes(dir.file("plume.ans")), "newer");
    EXPECT_EQ(list_dir(dir.path()), (std::vector<std::string>{"kept.ans", "plume.ans", "plume.asc"}));
}

// A replacement keeps what lsattr shows of how the file is kept (no dump,
// no atime), as a user of the file's own too: a backup that leaves the
// display out goes on leaving it out.
TEST(PosixFileSystem, AReplacementKeepsTheAttributesThatSayHowTheFileIsKept) {
    for (const bool as_user : {false, true}) {
        ScratchDir dir;
        write_file_bytes(dir.file("plume.ans"), "old");
        if (as_user && ::geteuid() == 0) {
            ASSERT_EQ(::chown(dir.path().c_str(), test::kNobody, test::kNobody), 0);
            ASSERT_EQ(::chown(dir.file("plume.ans").c_str(), test::kNobody, test::kNobody), 0);
        }
        if (!set_attributes(dir.file("plume.ans"), FS_NODUMP_FL | FS_NOATIME_FL)) {
            GTEST_SKIP() << "the scratch folder's file system keeps no attributes";
        }
        struct stat before = {};
        ASSERT_EQ(::stat(dir.file("plume.ans").c_str(), &before), 0);
        const int end = test::in_child(
            [&] {
                PosixFileSystem files(NameMatching::Exact);
                int error = 0;
                return write_whole(files, dir.file("plume.ans"), "new", error) ? 0 : 1;
            },
            as_user);
        EXPECT_EQ(end, 0) << as_user;
        struct stat after = {};
        ASSERT_EQ(::stat(dir.file("plume.ans").c_str(), &after), 0);
        EXPECT_NE(after.st_ino, before.st_ino) << as_user << ": not replaced";
        const int fd = ::open(dir.file("plume.ans").c_str(), O_RDONLY);
        int flags = 0;
        ASSERT_EQ(::ioctl(fd, FS_IOC_GETFLAGS, &flags), 0);
        ::close(fd);
        EXPECT_EQ(flags & (FS_NODUMP_FL | FS_NOATIME_FL), FS_NODUMP_FL | FS_NOATIME_FL) << as_user;
    }
}

// The new file has no name while it is written, so that nothing is left
// behind whatever ends the program.
TEST(PosixFileSystem, TheNewFileIsUnnamedUntilItIsComplete) {
    ScratchDir dir;
    // O_TMPFILE opens a file without a name in the folder. The probe finds out whether the file
    // system supports that, as the listing before the commit can be expected to be clean only
    // there.
    const int probe = ::open(dir.path().c_str(), O_TMPFILE | O_WRONLY, 0600);
    if (probe < 0) {
        GTEST_SKIP() << "this file system has no unnamed files";
    }
    ::close(probe);
    write_file_bytes(dir.file("plume.asc"), "old");
    PosixFileSystem files;
    int error = 0;
    auto file = files.create_output(dir.file("plume.asc"), error);
    ASSERT_TRUE(file && file->write(std::string(10000, 'x'), error));
    // Taken between write and commit, this is the listing that matters: the output is under way
    // and the old file is still the only name.
    EXPECT_EQ(list_dir(dir.path()), std::vector<std::string>{"plume.asc"});
    ASSERT_TRUE(file->commit(error)) << error;
    EXPECT_EQ(read_file_bytes(dir.file("plume.asc")), std::string(10000, 'x'));
    EXPECT_EQ(list_dir(dir.path()), std::vector<std::string>{"plume.asc"});
}

TEST(PosixFileSystem, InputOnlyFromRegularFilesAndNeverWaits) {
    ScratchDir dir;
    // A plain open of a FIFO without a writer would wait, and reading /dev/zero would never end.
    // Links are followed and judged by what they lead to, so "zero" is refused and "link" is
    // accepted.
    ASSERT_EQ(::mkfifo(dir.file("fifo").c_str(), 0600), 0);
    ASSERT_EQ(::symlink("/dev/zero", dir.file("zero").c_str()), 0);
    write_file_bytes(dir.file("real"), "x");
    ASSERT_EQ(::symlink("real", dir.file("link").c_str()), 0);
    PosixFileSystem files;
    for (const char* name : {"fifo", "zero"}) {
        int error = 0;
        EXPECT_EQ(files.open_input(dir.file(name), error), nullptr) << name;
        EXPECT_EQ(error, kErrorNotRegularFile) << name;
    }
    int error = 0;
    EXPECT_NE(files.open_input(dir.file("link"), error), nullptr);
    EXPECT_EQ(error_text(kErrorNotRegularFile), "not a regular file");
}

TEST(PosixFileSystem, ExactNamesAndSameFiles) {
    ScratchDir dir;
    write_file_bytes(dir.file("notes.txt"), "mine");
    ASSERT_EQ(::symlink("notes.txt", dir.file("link").c_str()), 0);
    PosixFileSystem ignoring_case;
    PosixFileSystem exact(NameMatching::Exact);
    // Starting at -1 makes the check for 0 below mean something: it passes only if exists has
    // stored the 0 itself.
    int error = -1;
    EXPECT_TRUE(ignoring_case.exists(dir.file("NOTES.TXT"), error));
    EXPECT_FALSE(exact.exists(dir.file("NOTES.TXT"), error));
    EXPECT_EQ(error, 0);
    EXPECT_TRUE(ignoring_case.same_file(dir.file("NOTES.TXT"), dir.file("link")));
    // With exact matching NOTES.TXT names nothing, and a name that does not exist is the same file
    // as no other. The default file system above resolves the case first and then finds one file
    // behind both names.
    EXPECT_FALSE(exact.same_file(dir.file("NOTES.TXT"), dir.file("link")));
    EXPECT_TRUE(exact.same_file(dir.file("notes.txt"), dir.file("link")));
    EXPECT_FALSE(exact.same_file(dir.file("notes.txt"), dir.file("missing")));
}

TEST(PosixFileSystem, InputRefusesDirectoriesAndReadsAtOffsets) {
    ScratchDir dir;
    ASSERT_EQ(::mkdir(dir.file("PLUME.DAT").c_str(), 0755), 0);
    write_file_bytes(dir.file("data"), "0123456789");
    PosixFileSystem files;
    int error = 0;
    // The directory is found in spite of its different case, and it has its own error, EISDIR,
    // where a FIFO or a device gives kErrorNotRegularFile.
    EXPECT_EQ(files.open_input(dir.file("plume.dat"), error), nullptr);
    EXPECT_EQ(error, EISDIR);
    auto file = files.open_input(dir.file("DATA"), error);
    ASSERT_TRUE(file);
    char buffer[8] = {};
    std::size_t got = 0;
    // From offset 7 of 10 bytes, 3 remain for a buffer of 8. A short read at the end is a success,
    // and got says how much of the buffer counts.
    ASSERT_TRUE(file->read_at(7, buffer, sizeof buffer, got, error));
    EXPECT_EQ(std::string(buffer, got), "789");
}

TEST(MemoryFileSystem, WriteLimitFailsAndKeepsOldFile) {
    MemoryFileSystem files;
    files.add_file("OUT", "old");
    files.limit_output_size(4);
    int error = 0;
    // The text has 8 bytes and the limit is 4. The helper returns false whether write or commit
    // refuses, so the test does not fix which of them reports ENOSPC.
    EXPECT_FALSE(write_whole(files, "OUT", "too long", error));
    EXPECT_EQ(error, ENOSPC);
    EXPECT_EQ(files.find("OUT")->bytes, "old");
}

}  // namespace
}  // namespace plume
