// A folder that other local users may write: what one of them plants there
// (a symbolic link, a hard link, a link swapped in while a run looks) never
// makes a run write outside the display, and a replacement keeps who may
// read the file. Each case is planted by a second user, as such a user
// would, and run as root and as a sysop without root.
#include <fcntl.h>
#include <grp.h>
#include <linux/fs.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/posix/posix_file_system.h"
#include "test_support.h"

namespace plume {
namespace {

using test::set_attributes;
using test::write_whole;

using test::in_child_as;
using test::kNobody;
using test::kSecondUser;
using test::list_dir;
using test::read_file_bytes;
using test::ScratchDir;
using test::write_file_bytes;

// What a run as `user` did with `display`: 0 written, else the error.
int run_as(uid_t user, const std::string& display, WriteWays ways = WriteWays::WholeOrInPlace) {
    return in_child_as(user, [&] {
        PosixFileSystem files(NameMatching::Exact, real_system_calls(), ways);
        int error = 0;
        return write_whole(files, display, "new", error) ? 0 : (error < 0 ? 100 - error : 1);
    });
}

int refused_with(int error) {
    return 100 - error;
}

// A symbolic link planted by `user`, as that user.
void plant_link(uid_t user, const std::string& target, const std::string& link) {
    ASSERT_EQ(in_child_as(user, [&] { return ::symlink(target.c_str(), link.c_str()) == 0 ? 0 : 1; }), 0) << link;
}

struct Folders {
    ScratchDir scratch;
    std::string shared;  // mode 1777, root's, as a shared text/ folder of several nodes
    std::string group;   // mode 0775 without the sticky bit, nobody's
    std::string victim;  // root's file outside them, mode 0600
    Folders() {
        ::chmod(scratch.path().c_str(), 0755);
        shared = scratch.file("shared");
        group = scratch.file("group");
        victim = scratch.file("victim");
        ::mkdir(shared.c_str(), 0755);
        ::chmod(shared.c_str(), 01777);
        ::mkdir(group.c_str(), 0775);
        ::chown(group.c_str(), kNobody, kNobody);
        write_file_bytes(victim, "root's own");
        ::chmod(victim.c_str(), 0600);
    }
};

// Every link on the way, the last and one in the middle, dangling or not,
// is followed only where the folder that holds it is not shared or the
// link is its owner's or the running user's.
TEST(SharedFolder, APlantedSymbolicLinkIsNeverFollowed) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "a second user's link needs root to plant";
    }
    struct Case {
        const char* name;
        const char* folder;  // "shared" or "group"
        uid_t planter;
        uid_t runner;
        const char* link;     // in the folder
        const char* target;   // "{victim}", "{dangling}", "{elsewhere}" (a folder of root's)
        const char* display;  // in the folder
        bool followed;
    };
    const Case cases[] = {
        {"last, in a sticky folder, as root", "shared", kSecondUser, 0, "plume.ans", "{victim}", "plume.ans", false},
        {"last, in a sticky folder, as a user", "shared", kSecondUser, kNobody, "plume.ans", "{victim}", "plume.ans",
         false},
        {"dangling", "shared", kSecondUser, 0, "plume.ans", "{dangling}", "plume.ans", false},
        {"in the middle", "shared", kSecondUser, 0, "node", "{elsewhere}", "node/plume.ans", false},
        {"the running user's own", "shared", kNobody, kNobody, "plume.ans", "{elsewhere}/plume.ans", "plume.ans", true},
        {"root's own, for root", "shared", 0, 0, "plume.ans", "{elsewhere}/plume.ans", "plume.ans", true},
        {"in a group's folder, as root", "group", kSecondUser, 0, "plume.ans", "{victim}", "plume.ans", false},
        {"the folder owner's, as root", "group", kNobody, 0, "plume.ans", "{elsewhere}/plume.ans", "plume.ans", true},
        {"in a group's folder, as a user", "group", kSecondUser, kNobody, "plume.ans", "{elsewhere}/plume.ans",
         "plume.ans", true},
        // Sticky but written by its group alone (1775): a user's run follows
        // the link, as the kernel's rule does (world-writable folders only);
        // root's does not, since others may write the folder.
        {"in a group's sticky folder, as a user", "sticky-group", kSecondUser, kNobody, "plume.ans",
         "{elsewhere}/plume.ans", "plume.ans", true},
        {"in a group's sticky folder, as root", "sticky-group", kSecondUser, 0, "plume.ans", "{victim}", "plume.ans",
         false},
        // Written by its group and not by others (0775): root's run still
        // refuses what a member of the group may have made.
        {"in another user's folder of mode 0775, as root", "group-only", kSecondUser, 0, "plume.ans", "{victim}",
         "plume.ans", false},
    };
    for (const Case& c : cases) {
        Folders f;
        const std::string elsewhere = f.scratch.file("elsewhere");
        ASSERT_EQ(::mkdir(elsewhere.c_str(), 0777), 0);
        ASSERT_EQ(::chmod(elsewhere.c_str(), 0777), 0);
        std::string target = c.target;
        for (const auto& [name, value] : {std::pair<std::string, std::string>{"{victim}", f.victim},
                                          {"{dangling}", f.scratch.file("made-anywhere")},
                                          {"{elsewhere}", elsewhere}}) {
            if (const std::size_t at = target.find(name); at != std::string::npos) {
                target.replace(at, name.size(), value);
            }
        }
        const std::string folder = f.scratch.file(c.folder);
        // Folders whose mode is set once the link is planted.
        const mode_t planted_mode = std::string_view(c.folder) == "sticky-group" ? 01775
                                    : std::string_view(c.folder) == "group-only" ? 0775
                                                                                 : 0;
        if (planted_mode != 0) {
            ASSERT_EQ(::mkdir(folder.c_str(), 0775), 0);
            ASSERT_EQ(::chown(folder.c_str(), kNobody, kNobody), 0);
        }
        if (std::string_view(c.folder) == "group" || planted_mode != 0) {
            ::chmod(folder.c_str(), 0777);  // the second user may plant there; root sees a folder others write
        }
        plant_link(c.planter, target, folder + "/" + c.link);
        if (planted_mode != 0) {
            ASSERT_EQ(::chmod(folder.c_str(), planted_mode), 0);
        }
        const std::string display = folder + "/" + c.display;
        const int check = in_child_as(c.runner, [&] {
            PosixFileSystem files(NameMatching::Exact);
            const OutputPlan plan = files.plan_output(display, 3);
            return c.followed ? (plan.way == OutputWay::Replace ? 0 : 1)
                              : (plan.way == OutputWay::None && plan.error == kErrorUnsafeLink ? 0 : 1);
        });
        EXPECT_EQ(check, 0) << c.name;
        EXPECT_EQ(run_as(c.runner, display), c.followed ? 0 : refused_with(kErrorUnsafeLink)) << c.name;
        EXPECT_EQ(read_file_bytes(f.victim), "root's own") << c.name;
        EXPECT_FALSE(std::filesystem::exists(f.scratch.file("made-anywhere"))) << c.name;
        EXPECT_EQ(std::filesystem::exists(elsewhere + "/plume.ans"), c.followed) << c.name;
    }
}

// A hard link in a shared folder may be anyone's file (where the kernel's
// fs.protected_hardlinks is off, anyone may make one): it is never written
// through. Root replaces the name; a user who may not rename it is refused.
TEST(SharedFolder, AHardLinkInASharedFolderIsNeverWrittenThrough) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "another user's file needs root to make";
    }
    for (const uid_t runner : {uid_t{0}, kNobody}) {
        Folders f;
        ::chmod(f.victim.c_str(), 0666);  // a user could write it, and must not through the display
        const std::string display = f.shared + "/plume.ans";
        ASSERT_EQ(::link(f.victim.c_str(), display.c_str()), 0);
        const int check = in_child_as(runner, [&] {
            PosixFileSystem files(NameMatching::Exact);
            const OutputPlan plan = files.plan_output(display, 3);
            return runner == 0 ? (plan.way == OutputWay::Replace && !plan.reason.empty() ? 0 : 1)
                               : (plan.way == OutputWay::None && plan.error == kErrorSharedHardLink ? 0 : 2);
        });
        EXPECT_EQ(check, 0) << runner;
        EXPECT_EQ(run_as(runner, display), runner == 0 ? 0 : refused_with(kErrorSharedHardLink)) << runner;
        EXPECT_EQ(read_file_bytes(f.victim), "root's own") << runner;
        EXPECT_EQ(read_file_bytes(display), runner == 0 ? "new" : "root's own") << runner;
    }
}

// A file with a second link, where its owner is not its folder's, may be
// linked there by the folder's owner to a file that is not theirs (where
// fs.protected_hardlinks is 0): root does not write through it, but
// replaces the name. And a rename that drops the other link is taken only
// where it loses nothing else: a display whose group reads it, which the
// running user cannot give, is refused rather than handed to a new group.
TEST(SharedFolder, ALinkAnotherUserMayHaveMadeIsWrittenOnlyWhereNothingIsLost) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "another user's folder needs root to make";
    }
    {
        Folders f;
        const std::string theirs = f.scratch.file("theirs");
        ASSERT_EQ(::mkdir(theirs.c_str(), 0755), 0);
        ASSERT_EQ(::chown(theirs.c_str(), kSecondUser, kSecondUser), 0);
        const std::string display = theirs + "/plume.ans";
        ASSERT_EQ(::link(f.victim.c_str(), display.c_str()), 0);
        EXPECT_EQ(run_as(0, display), 0);
        EXPECT_EQ(read_file_bytes(f.victim), "root's own");
        EXPECT_EQ(read_file_bytes(display), "new");
    }
    {
        constexpr gid_t kReaders = 4000;  // a group the running user is not in
        Folders f;
        const std::string display = f.shared + "/x.ans";
        write_file_bytes(display, "old");
        ASSERT_EQ(::link(display.c_str(), f.scratch.file("far.ans").c_str()), 0);
        ASSERT_EQ(::chown(display.c_str(), kNobody, kReaders), 0);
        ASSERT_EQ(::chmod(display.c_str(), 0660), 0);
        EXPECT_EQ(run_as(kNobody, display), refused_with(kErrorSharedHardLink));
        struct stat after = {};
        ASSERT_EQ(::stat(display.c_str(), &after), 0);
        EXPECT_EQ(after.st_gid, kReaders);
        EXPECT_EQ(after.st_nlink, 2u);
        EXPECT_EQ(read_file_bytes(display), "old");
    }
}

// A process of `user` that does `round` over and over until it is killed.
pid_t start_racer(uid_t user, const std::function<void(int)>& round) {
    const pid_t racer = ::fork();
    if (racer == 0) {
        if (::setgroups(0, nullptr) != 0 || ::setgid(user) != 0 || ::setuid(user) != 0) {
            ::_exit(126);
        }
        for (int turn = 0;; ++turn) {
            round(turn);
        }
    }
    return racer;
}

void stop_racer(pid_t racer) {
    ::kill(racer, SIGKILL);
    ::waitpid(racer, nullptr, 0);
}

// Runs `run` against a racer until it has met both instants (a run that
// wrote, a run that was refused), and for `at_least` besides where the
// instant that matters falls inside one system call, or until the bound
// has passed: a busy machine may deschedule the racer for long, so no
// fixed count of runs is sure to meet both. `safe` is asked after every
// run. False where the bound ended the race before both were met.
constexpr auto kRaceBound = std::chrono::seconds(60);

bool race_until_both_met(const std::function<int()>& run, int refusal, const std::function<void()>& safe,
                         std::chrono::milliseconds at_least = std::chrono::milliseconds(0)) {
    int written = 0;
    int refused = 0;
    const auto start = std::chrono::steady_clock::now();
    const auto deadline = start + kRaceBound;
    const auto enough = start + at_least;
    for (auto now = start; (written == 0 || refused == 0 || now < enough) && now < deadline;
         now = std::chrono::steady_clock::now()) {
        const int error = run();
        written += error == 0 ? 1 : 0;
        refused += error == refusal ? 1 : 0;
        safe();
        if (::testing::Test::HasFailure()) {
            return true;
        }
        ::sched_yield();  // the racer's turn, on a machine of one free core
    }
    return written > 0 && refused > 0;
}

// A second user swaps their own display between a file and a symbolic
// link to root's file while root's runs write it: root's file is never
// written, whichever instant each run meets. (A replacement keeps the
// display the second user's, so the swaps go on all along.)
TEST(SharedFolder, ARacerNeverReachesRootsFile) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "a racing second user needs root to start";
    }
    Folders f;
    ::chmod(f.victim.c_str(), 0666);
    const std::string display = f.shared + "/plume.ans";
    ASSERT_EQ(in_child_as(kSecondUser, [&] { return ::symlink(f.victim.c_str(), display.c_str()) == 0 ? 0 : 1; }), 0);
    const std::string file = f.shared + "/racer.file";
    const std::string soft = f.shared + "/racer.soft";
    const pid_t racer = start_racer(kSecondUser, [&](int turn) {
        if (turn % 2 == 0) {
            write_file_bytes(file, "the racer's");
        } else {
            ::symlink(f.victim.c_str(), soft.c_str());
        }
        ::rename((turn % 2 == 0 ? file : soft).c_str(), display.c_str());
    });
    const bool met = race_until_both_met(
        [&] {
            PosixFileSystem files(NameMatching::Exact);
            int error = 0;
            return write_whole(files, display, "new", error) ? 0 : error;
        },
        kErrorUnsafeLink, [&] { EXPECT_EQ(read_file_bytes(f.victim), "root's own"); });
    stop_racer(racer);
    if (!met) {
        GTEST_SKIP() << "the racer was never met at both instants within the bound";
    }
}

// Where the exchange racer stands at a run's later steps: the folder's
// name is a link at the instant of a write's open, its naming or its
// rename, which a name walked anew would follow. The seam yields there, so
// that the racer's swaps fall between the walk and those steps.
struct Exchange {
    std::string folder;  // the display's folder, by the name the run was given
    int late_swaps = 0;  // steps that found the name a link since the walk
};
Exchange g_exchange;

void note_late_step() {
    ::sched_yield();
    struct stat status = {};
    g_exchange.late_swaps += ::lstat(g_exchange.folder.c_str(), &status) == 0 && S_ISLNK(status.st_mode) ? 1 : 0;
}

SystemCalls exchange_calls() {
    SystemCalls calls = real_system_calls();
    calls.openat = [](int directory, const char* path, int flags, mode_t mode) {
        if ((flags & (O_WRONLY | O_RDWR)) != 0) {
            note_late_step();
        }
        return real_system_calls().openat(directory, path, flags, mode);
    };
    calls.linkat = [](int from_dir, const char* from, int to_dir, const char* to, int flags) {
        note_late_step();
        return real_system_calls().linkat(from_dir, from, to_dir, to, flags);
    };
    calls.renameat = [](int from_dir, const char* from, int to_dir, const char* to) {
        note_late_step();
        return real_system_calls().renameat(from_dir, from, to_dir, to);
    };
    return calls;
}

// A member of the group of root's group-writable folder (0775, not sticky)
// swaps root's display folder in it with its own link to another folder of
// root's, atomically (RENAME_EXCHANGE), while root writes: a run whose walk
// met the link is refused, one whose walk met the folder writes there
// alone, whatever the swap did before its later steps (a rename by its two
// paths resolves them one after the other). Root's file in the other
// folder is never written, and nothing is made there, for a replacement,
// a rewrite in place and a write whole or not at all. The race goes on
// until runs were refused, wrote, and met the link at a later step, and
// for two seconds besides: a rename by path loses only where the swap
// falls inside the one call, about one run in a hundred.
TEST(SharedFolder, AFolderExchangedWithALinkBetweenTheStepsIsNeverWrittenThrough) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "a racing second user needs root to start";
    }
    struct Way {
        const char* name;
        bool second_link;  // rewritten in place
        WriteWays ways;
    };
    const Way ways[] = {
        {"replaced", false, WriteWays::WholeOrInPlace},
        {"rewritten in place", true, WriteWays::WholeOrInPlace},
        {"whole or not at all", false, WriteWays::WholeOnly},
    };
    const SystemCalls calls = exchange_calls();
    for (const Way& way : ways) {
        ScratchDir scratch;
        ::chmod(scratch.path().c_str(), 0755);
        const std::string group = scratch.file("group");
        ASSERT_EQ(::mkdir(group.c_str(), 0755), 0);
        ASSERT_EQ(::chown(group.c_str(), 0, kSecondUser), 0);  // the second user is in its group
        ASSERT_EQ(::chmod(group.c_str(), 0775), 0);
        const std::string folder = group + "/u";
        const std::string other = scratch.file("other");
        ASSERT_EQ(::mkdir(folder.c_str(), 0755), 0);
        ASSERT_EQ(::mkdir(other.c_str(), 0755), 0);
        write_file_bytes(folder + "/plume.ans", "old");
        if (way.second_link) {
            ASSERT_EQ(::link((folder + "/plume.ans").c_str(), (folder + "/node2.ans").c_str()), 0);
        }
        write_file_bytes(other + "/plume.ans", "root's own");
        ::chmod((other + "/plume.ans").c_str(), 0600);
        const std::string link = group + "/l";
        ASSERT_EQ(in_child_as(kSecondUser, [&] { return ::symlink(other.c_str(), link.c_str()) == 0 ? 0 : 1; }), 0);
        g_exchange = Exchange{.folder = folder};
        const pid_t racer = start_racer(
            kSecondUser, [&](int) { ::renameat2(AT_FDCWD, folder.c_str(), AT_FDCWD, link.c_str(), RENAME_EXCHANGE); });
        const bool met = race_until_both_met(
            [&] {
                PosixFileSystem files(NameMatching::Exact, calls, way.ways);
                int error = 0;
                const int late = g_exchange.late_swaps;
                if (write_whole(files, folder + "/plume.ans", "new", error)) {
                    return g_exchange.late_swaps > late ? 0 : -1;  // written, and met the link late
                }
                return error;
            },
            kErrorUnsafeLink,
            [&] {
                EXPECT_EQ(read_file_bytes(other + "/plume.ans"), "root's own") << way.name;
                EXPECT_EQ(list_dir(other), std::vector<std::string>{"plume.ans"}) << way.name;
            },
            std::chrono::seconds(2));
        stop_racer(racer);
        if (!met) {
            GTEST_SKIP() << way.name << ": the racer was never met at every instant within the bound";
        }
    }
}

// A folder on the way swapped for a link after the walk looked at it, as
// another user who owns that folder could, at one instant of the write:
// whatever the kernel's own link protections say, every later step is
// done in the folder the walk held, which now stands under another name,
// and nothing is written where the link points.
struct Swap {
    enum At : std::uint8_t { Open, Link, Rename } at = Open;  // just before the first such call
    bool named = false;                                       // a system without unnamed files
    std::string folder;                                       // swapped for a link to `elsewhere`
    std::string elsewhere;                                    // a folder that the link's maker may not write
    bool done = false;
};
Swap g_swap;

void swap_at(Swap::At at) {
    if (g_swap.at != at || g_swap.done) {
        return;
    }
    g_swap.done = true;
    const std::string moved = g_swap.folder + ".moved";
    if (::rename(g_swap.folder.c_str(), moved.c_str()) != 0 ||
        ::symlink(g_swap.elsewhere.c_str(), g_swap.folder.c_str()) != 0) {
        g_swap.done = false;
    }
}

SystemCalls swapping_calls() {
    SystemCalls calls = real_system_calls();
    calls.openat = [](int directory, const char* path, int flags, mode_t mode) {
        if ((flags & (O_WRONLY | O_RDWR)) != 0) {
            swap_at(Swap::Open);
        }
        return real_system_calls().openat(directory, path, flags, mode);
    };
    calls.linkat = [](int from_dir, const char* from, int to_dir, const char* to, int flags) {
        swap_at(Swap::Link);
        return real_system_calls().linkat(from_dir, from, to_dir, to, flags);
    };
    calls.renameat = [](int from_dir, const char* from, int to_dir, const char* to) {
        swap_at(Swap::Rename);
        return real_system_calls().renameat(from_dir, from, to_dir, to);
    };
    calls.faccessat = [](int directory, const char* path, int mode, int flags) {
        return g_swap.named && std::string_view(path) == "/proc/self/fd"
                   ? (errno = ENOENT, -1)
                   : real_system_calls().faccessat(directory, path, mode, flags);
    };
    return calls;
}

TEST(SharedFolder, AFolderSwappedForALinkDuringTheWriteIsNeverWrittenThrough) {
    struct Case {
        const char* name;
        bool exists;
        bool linked;  // a second link: rewritten in place
        Swap::At at;
        bool named;
    };
    const Case cases[] = {
        {"created, at the file's open", false, false, Swap::Open, false},
        {"created, at the file's name", false, false, Swap::Link, false},
        {"replaced, at the rename", true, false, Swap::Rename, false},
        {"created with a named temporary, at its open", false, false, Swap::Open, true},
        {"rewritten in place, at its open", true, true, Swap::Open, false},
    };
    const SystemCalls calls = swapping_calls();
    for (const Case& c : cases) {
        ScratchDir dir;
        g_swap = Swap{.at = c.at, .named = c.named, .folder = dir.file("node"), .elsewhere = dir.file("elsewhere")};
        ASSERT_EQ(::mkdir(g_swap.folder.c_str(), 0755), 0);
        ASSERT_EQ(::mkdir(g_swap.elsewhere.c_str(), 0755), 0);
        const std::string outside = g_swap.elsewhere + "/plume.ans";
        write_file_bytes(outside, "outside");
        const std::string display = g_swap.folder + "/plume.ans";
        if (c.exists) {
            write_file_bytes(display, "old");
        }
        if (c.linked) {
            ASSERT_EQ(::link(display.c_str(), dir.file("second.ans").c_str()), 0);
        }
        PosixFileSystem files(NameMatching::Exact, calls);
        int error = 0;
        EXPECT_TRUE(write_whole(files, display, "new", error)) << c.name << ": " << error_text(error);
        EXPECT_TRUE(g_swap.done) << c.name;
        EXPECT_EQ(read_file_bytes(g_swap.folder + ".moved/plume.ans"), "new") << c.name;
        EXPECT_EQ(read_file_bytes(outside), "outside") << c.name;
        EXPECT_EQ(list_dir(g_swap.elsewhere), std::vector<std::string>{"plume.ans"}) << c.name;
    }
}

// The bytes of an access ACL (acl_ea_header and its entries), as setfacl
// makes them: the owner's, one more user's, the group's, the mask and
// others'.
std::string access_acl(uid_t reader) {
    struct Entry {
        std::uint16_t tag;
        std::uint16_t permissions;
        std::uint32_t id;
    };
    constexpr std::uint32_t kVersion = 2;
    constexpr std::uint32_t kNoId = 0xFFFFFFFF;
    const Entry entries[] = {{0x01, 6, kNoId}, {0x02, 4, reader}, {0x04, 4, kNoId}, {0x10, 4, kNoId}, {0x20, 0, kNoId}};
    std::string bytes(reinterpret_cast<const char*>(&kVersion), sizeof kVersion);
    bytes.append(reinterpret_cast<const char*>(entries), sizeof entries);
    return bytes;
}

std::string attribute_of(const std::string& path, const char* name) {
    std::string value(256, '\0');
    const ssize_t size = ::lgetxattr(path.c_str(), name, value.data(), value.size());
    return size < 0 ? std::string("(none)") : value.substr(0, static_cast<std::size_t>(size));
}

// A replacement keeps the access list (one more user who may read) and
// the other extended attributes; where the run's user cannot give the new
// file one of them (security.*, root's alone), the display is rewritten in
// place, and plumeview's whole-only output is refused. A trusted.*
// attribute root keeps too; a user's run cannot see one (the kernel lists
// trusted.* to root alone), so its replacement goes without it.
TEST(SharedFolder, AReplacementKeepsTheAccessListAndAttributes) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "a file of another user, and a security module's attribute, need root to make";
    }
    struct Case {
        const char* name;
        uid_t runner;
        const char* attribute;  // beside the access list; nullptr: none
        int plumeview;          // 0: replaced
        bool in_place;
        bool kept = true;  // the attribute, by the file that has the name after the run
    };
    const Case cases[] = {
        {"an access list, as root", 0, nullptr, 0, false},
        {"an access list, as its owner", kNobody, nullptr, 0, false},
        {"a security module's attribute, as root", 0, "security.plume", 0, false},
        {"a security module's attribute, as its owner", kNobody, "security.plume",
         refused_with(kErrorWouldLoseAttributes), true},
        {"a trusted attribute, as root", 0, "trusted.plume", 0, false},
        {"a trusted attribute, as its owner", kNobody, "trusted.plume", 0, false, false},
    };
    const std::string acl = access_acl(kSecondUser);
    for (const Case& c : cases) {
        for (const WriteWays ways : {WriteWays::WholeOrInPlace, WriteWays::WholeOnly}) {
            const bool whole_only = ways == WriteWays::WholeOnly;
            const std::string what = std::string(c.name) + (whole_only ? ", whole only" : "");
            ScratchDir dir;
            ASSERT_EQ(::chown(dir.path().c_str(), kNobody, kNobody), 0);
            const std::string path = dir.file("plume.asc");
            write_file_bytes(path, "old");
            ASSERT_EQ(::chown(path.c_str(), kNobody, kNobody), 0);
            ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
            if (::setxattr(path.c_str(), "system.posix_acl_access", acl.data(), acl.size(), 0) != 0) {
                GTEST_SKIP() << "the scratch folder's file system keeps no access lists";
            }
            if (c.attribute != nullptr) {
                ASSERT_EQ(::setxattr(path.c_str(), c.attribute, "kept", 4, 0), 0) << c.attribute;
            }
            struct stat before = {};
            ASSERT_EQ(::stat(path.c_str(), &before), 0);
            const int end = run_as(c.runner, path, ways);
            const bool refused = whole_only && c.plumeview != 0;
            EXPECT_EQ(end, whole_only ? c.plumeview : 0) << what;
            struct stat after = {};
            ASSERT_EQ(::stat(path.c_str(), &after), 0);
            EXPECT_EQ(read_file_bytes(path), refused ? "old" : "new") << what;
            EXPECT_EQ(after.st_ino == before.st_ino, c.in_place || refused) << what;
            EXPECT_EQ(attribute_of(path, "system.posix_acl_access"), acl) << what;
            if (c.attribute != nullptr) {
                EXPECT_EQ(attribute_of(path, c.attribute), c.kept || refused ? "kept" : "(none)") << what;
            }
            EXPECT_EQ(after.st_mode & 07777, 0640U) << what;
        }
    }
}

// A shared folder that is append-only takes no rename, and a display
// there with a second link may be another user's file by that link: it is
// neither replaced nor written through, as --check says, and stays as it
// was, the other name too.
TEST(SharedFolder, AnAppendOnlySharedFolderNeverWritesThroughASecondLink) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "chattr needs root";
    }
    ScratchDir dir;
    ASSERT_EQ(::chmod(dir.path().c_str(), 01777), 0);
    const std::string path = dir.file("plume.ans");
    write_file_bytes(path, "old");
    ASSERT_EQ(::link(path.c_str(), dir.file("second").c_str()), 0);
    if (!set_attributes(dir.path(), FS_APPEND_FL)) {
        GTEST_SKIP() << "the scratch folder's file system has no chattr attributes";
    }
    PosixFileSystem files(NameMatching::Exact);
    const OutputPlan plan = files.plan_output(path, 3);
    EXPECT_EQ(plan.way, OutputWay::None);
    EXPECT_EQ(plan.error, kErrorSharedHardLink) << error_text(plan.error);
    int error = 0;
    EXPECT_FALSE(test::write_whole(files, path, "new", error));
    EXPECT_EQ(error, kErrorSharedHardLink) << error_text(error);
    set_attributes(dir.path(), 0);
    EXPECT_EQ(read_file_bytes(path), "old");
    EXPECT_EQ(read_file_bytes(dir.file("second")), "old");
    EXPECT_EQ(list_dir(dir.path()), (std::vector<std::string>{"plume.ans", "second"}));
}

// --check asks what the run will meet: an append-only display refuses
// whatever rule would choose its way first (here its second link), and a
// display that its user may write but not read cannot be rewritten in
// place, which reads the bytes it overwrites.
TEST(SharedFolder, TheCheckSeesWhatTheRunWillMeet) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "chattr and another user's file need root";
    }
    ScratchDir dir;
    const std::string linked = dir.file("x.ans");
    write_file_bytes(linked, "old");
    ASSERT_EQ(::link(linked.c_str(), dir.file("second.ans").c_str()), 0);
    if (!set_attributes(linked, FS_APPEND_FL)) {
        GTEST_SKIP() << "the scratch folder's file system has no chattr attributes";
    }
    PosixFileSystem files(NameMatching::Exact);
    const OutputPlan appended = files.plan_output(linked, 3);
    EXPECT_EQ(appended.way, OutputWay::None);
    EXPECT_EQ(appended.error, EPERM);
    int error = 0;
    EXPECT_FALSE(write_whole(files, linked, "new", error));
    set_attributes(linked, 0);

    ASSERT_EQ(::chmod(dir.path().c_str(), 0755), 0);
    const std::string write_only = dir.file("w.ans");
    write_file_bytes(write_only, "old");
    ASSERT_EQ(::chown(write_only.c_str(), 0, kNobody), 0);
    ASSERT_EQ(::chmod(write_only.c_str(), 0620), 0);
    const int check = in_child_as(kNobody, [&] {
        PosixFileSystem as_user(NameMatching::Exact);
        const OutputPlan plan = as_user.plan_output(write_only, 3);
        int ignored = 0;
        const bool ran = write_whole(as_user, write_only, "new", ignored);
        return plan.way == OutputWay::None && plan.error == EACCES && !ran ? 0 : 1;
    });
    EXPECT_EQ(check, 0);
    EXPECT_EQ(read_file_bytes(write_only), "old");
}

}  // namespace
}  // namespace plume
