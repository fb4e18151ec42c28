// A power loss at every step of every way of writing, replayed from the
// seam: each call that changes a file's bytes or a folder's names is
// recorded with the inode it reaches, and a model of a disk that keeps
// only what was synced (a file's bytes at its fsync, a folder's names at
// the folder's fsync, as the strictest file systems do) tells what the
// disk holds after each step. Before the folders are synced (the word
// "wrote"), the display is the old one or the new one; after, the new.
#include <fcntl.h>
#include <sys/stat.h>
#include <sysexits.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "generator/thought_database.h"
#include "platform/memory/memory_output_stream.h"
#include "platform/posix/posix_file_system.h"
#include "test_support.h"
#include "tools/plumedat/database_image.h"

namespace plume {
namespace {

using test::read_file_bytes;
using test::ScratchDir;
using test::write_file_bytes;

// One step as the disk sees it.
struct Step {
    enum Kind : std::uint8_t { Write, Cut, SyncFile, Name, Unname, SyncFolder, Wrote } kind;
    ino_t inode = 0;
    std::uint64_t offset = 0;  // Write: where; Cut: the new size
    std::string bytes;         // Write: what
    std::string name;          // Name, Unname: the folder's entry
};

std::vector<Step> g_steps;  // the seam's calls are plain functions: they reach their test through this
std::string g_folder;       // the one folder the test writes in

ino_t inode_of_fd(int fd) {
    struct stat status = {};
    return ::fstat(fd, &status) == 0 ? status.st_ino : 0;
}

ino_t inode_of_name(const std::string& path) {
    struct stat status = {};
    return ::lstat(path.c_str(), &status) == 0 ? status.st_ino : 0;
}

// The path of an open folder, as the kernel names it.
std::string path_of_fd(int fd) {
    std::string path(4096, '\0');
    const ssize_t size = ::readlink(("/proc/self/fd/" + std::to_string(fd)).c_str(), path.data(), path.size());
    return size < 0 ? std::string() : path.substr(0, static_cast<std::size_t>(size));
}

// A name relative to a folder's descriptor, as a path.
std::string path_at(int directory, const char* name) {
    return directory == AT_FDCWD || name[0] == '/' ? std::string(name) : path_of_fd(directory) + "/" + name;
}

// An entry of the test's folder, by its name alone.
std::optional<std::string> entry_of(const char* path) {
    const std::string text = path;
    if (text.rfind(g_folder + "/", 0) != 0) {
        return std::nullopt;
    }
    return text.substr(g_folder.size() + 1);
}

SystemCalls recorded_calls() {
    SystemCalls calls = real_system_calls();
    calls.openat = [](int directory, const char* name_in, int flags, mode_t mode) {
        const std::string path = path_at(directory, name_in);
        const bool creates = (flags & O_CREAT) != 0 && inode_of_name(path) == 0;
        const int fd = ::openat(directory, name_in, flags, mode);
        if (fd >= 0 && creates) {
            if (const auto name = entry_of(path.c_str())) {
                g_steps.push_back({.kind = Step::Name, .inode = inode_of_fd(fd), .name = *name});
            }
        }
        return fd;
    };
    calls.write = [](int fd, const void* data, std::size_t size) -> ssize_t {
        const off_t at = ::lseek(fd, 0, SEEK_CUR);
        const ssize_t n = ::write(fd, data, size);
        if (n > 0) {
            g_steps.push_back({.kind = Step::Write,
                               .inode = inode_of_fd(fd),
                               .offset = static_cast<std::uint64_t>(at),
                               .bytes = std::string(static_cast<const char*>(data), static_cast<std::size_t>(n))});
        }
        return n;
    };
    calls.pwrite = [](int fd, const void* data, std::size_t size, off_t offset) -> ssize_t {
        const ssize_t n = ::pwrite(fd, data, size, offset);
        if (n > 0) {
            g_steps.push_back({.kind = Step::Write,
                               .inode = inode_of_fd(fd),
                               .offset = static_cast<std::uint64_t>(offset),
                               .bytes = std::string(static_cast<const char*>(data), static_cast<std::size_t>(n))});
        }
        return n;
    };
    calls.ftruncate = [](int fd, off_t size) {
        const int result = ::ftruncate(fd, size);
        if (result == 0) {
            g_steps.push_back(
                {.kind = Step::Cut, .inode = inode_of_fd(fd), .offset = static_cast<std::uint64_t>(size)});
        }
        return result;
    };
    calls.fsync = [](int fd) {
        struct stat status = {};
        ::fstat(fd, &status);
        const int result = ::fsync(fd);
        if (result == 0) {
            g_steps.push_back(
                {.kind = S_ISDIR(status.st_mode) ? Step::SyncFolder : Step::SyncFile, .inode = status.st_ino});
        }
        return result;
    };
    calls.linkat = [](int from_dir, const char* from, int to_dir, const char* to, int flags) {
        const int result = ::linkat(from_dir, from, to_dir, to, flags);
        const std::string named = path_at(to_dir, to);
        if (result == 0) {
            if (const auto name = entry_of(named.c_str())) {
                g_steps.push_back({.kind = Step::Name, .inode = inode_of_name(named), .name = *name});
            }
        }
        return result;
    };
    calls.renameat = [](int from_dir, const char* from, int to_dir, const char* to) {
        const std::string from_path = path_at(from_dir, from);
        const std::string to_path = path_at(to_dir, to);
        const ino_t moved = inode_of_name(from_path);
        const int result = ::renameat(from_dir, from, to_dir, to);
        if (result == 0) {
            g_steps.push_back({.kind = Step::Unname, .name = entry_of(from_path.c_str()).value_or("")});
            g_steps.push_back({.kind = Step::Name, .inode = moved, .name = entry_of(to_path.c_str()).value_or("")});
        }
        return result;
    };
    calls.unlinkat = [](int directory, const char* name, int flags) {
        const std::string path = path_at(directory, name);
        const int result = ::unlinkat(directory, name, flags);
        if (result == 0) {
            g_steps.push_back({.kind = Step::Unname, .name = entry_of(path.c_str()).value_or("")});
        }
        return result;
    };
    return calls;
}

const SystemCalls kRecorded = recorded_calls();

// The disk: what each inode holds and which names the folder has, as
// last synced, and as the running system sees them.
struct Disk {
    struct File {
        std::string seen;
        std::string kept;
    };
    std::map<ino_t, File> files;
    std::map<std::string, ino_t> names_seen;
    std::map<std::string, ino_t> names_kept;

    void apply(const Step& step) {
        File& file = files[step.inode];
        switch (step.kind) {
            case Step::Write:
                if (file.seen.size() < step.offset + step.bytes.size()) {
                    file.seen.resize(step.offset + step.bytes.size(), '\0');
                }
                file.seen.replace(step.offset, step.bytes.size(), step.bytes);
                break;
            case Step::Cut:
                file.seen.resize(step.offset, '\0');
                break;
            case Step::SyncFile:
                file.kept = file.seen;
                break;
            case Step::Name:
                names_seen[step.name] = step.inode;
                break;
            case Step::Unname:
                names_seen.erase(step.name);
                break;
            case Step::SyncFolder:
                names_kept = names_seen;
                break;
            case Step::Wrote:
                break;
        }
    }
    // What a power loss now leaves under the name; nullopt: no such file.
    std::optional<std::string> after_power_loss(const std::string& name) const {
        const auto entry = names_kept.find(name);
        if (entry == names_kept.end()) {
            return std::nullopt;
        }
        const auto file = files.find(entry->second);
        return file == files.end() ? std::string() : file->second.kept;
    }
};

struct Way {
    const char* name;
    const char* old_bytes;  // nullptr: no file yet
    const char* fail;  // the call that turns the way: "" none, "unnamed" O_TMPFILE refused, "new file" none allowed
};

// Refuses what the way needs refused: O_TMPFILE (the named fallback), or
// every new file in the folder (a rewrite in place).
SystemCalls calls_for(const Way& way) {
    SystemCalls calls = kRecorded;
    if (std::string_view(way.fail) == "unnamed") {
        calls.openat = [](int directory, const char* path, int flags, mode_t mode) {
            if ((flags & O_TMPFILE) == O_TMPFILE) {
                errno = EOPNOTSUPP;
                return -1;
            }
            return kRecorded.openat(directory, path, flags, mode);
        };
    } else if (std::string_view(way.fail) == "new file") {
        calls.openat = [](int directory, const char* path, int flags, mode_t mode) {
            if ((flags & O_TMPFILE) == O_TMPFILE) {
                errno = EACCES;
                return -1;
            }
            return kRecorded.openat(directory, path, flags, mode);
        };
    }
    return calls;
}

// Replays the recorded steps on `disk` and asks, after each, what a power
// loss leaves under `name`: after the word "wrote", the new bytes; before
// it, the old or the new (no file, where there was none), or in place
// an empty file or the new bytes over the old tail.
void expect_old_or_new_until_wrote(Disk& disk, const std::string& name, const std::optional<std::string>& old,
                                   const std::string& new_bytes, bool in_place, const std::string& way) {
    const std::string old_bytes = old.value_or("");
    // The one window no order of calls closes: a rewrite over a longer
    // file is the new bytes over the old tail between its write and its cut.
    const std::string over_old_tail =
        old_bytes.size() > new_bytes.size() ? new_bytes + old_bytes.substr(new_bytes.size()) : new_bytes;
    bool wrote = false;
    for (std::size_t point = 0; point <= g_steps.size(); ++point) {
        const std::optional<std::string> left = disk.after_power_loss(name);
        const std::string what = way + ", a power loss after step " + std::to_string(point);
        if (wrote) {
            EXPECT_EQ(left, new_bytes) << what;
        } else if (!old) {
            // A new name: none yet, or (in place) empty until its bytes are kept.
            EXPECT_TRUE(!left || *left == new_bytes || (in_place && left->empty())) << what;
        } else {
            EXPECT_TRUE(left == old_bytes || left == new_bytes || (in_place && left == over_old_tail)) << what;
        }
        if (point < g_steps.size()) {
            wrote = wrote || g_steps[point].kind == Step::Wrote;
            disk.apply(g_steps[point]);
        }
    }
}

TEST(PowerLoss, AfterWroteTheNewFileBeforeItTheOldOrTheNew) {
    const std::string new_bytes = "the new display";
    const Way ways[] = {
        {"replaced by rename", "the old display, longer than the new", ""},
        {"created by rename", nullptr, ""},
        {"replaced through a named temporary", "the old display", "unnamed"},
        {"rewritten in place, the old longer", "the old display, longer than the new", "new file"},
        {"rewritten in place, the old shorter", "old", "new file"},
        {"created in place", nullptr, "new file"},
    };
    for (const Way& way : ways) {
        ScratchDir dir;
        g_folder = dir.path();
        const std::string target = dir.file("plume.ans");
        Disk disk;
        if (way.old_bytes != nullptr) {
            write_file_bytes(target, way.old_bytes);
            const ino_t old_inode = inode_of_name(target);
            disk.files[old_inode] = {.seen = way.old_bytes, .kept = way.old_bytes};
            disk.names_seen["plume.ans"] = disk.names_kept["plume.ans"] = old_inode;
        }
        g_steps.clear();
        {
            const SystemCalls calls = calls_for(way);
            PosixFileSystem files(NameMatching::Exact, calls);
            int error = 0;
            auto file = files.create_output(target, error);
            ASSERT_TRUE(file) << way.name << ": " << error_text(error);
            ASSERT_TRUE(file->write(new_bytes, error) && file->commit(error)) << way.name;
            std::string failed;
            ASSERT_TRUE(files.sync_folders(error, failed)) << way.name;
            g_steps.push_back({.kind = Step::Wrote});
        }
        ASSERT_EQ(read_file_bytes(target), new_bytes) << way.name;
        const bool in_place = std::string_view(way.fail) == "new file";
        expect_old_or_new_until_wrote(
            disk, "plume.ans", way.old_bytes != nullptr ? std::optional<std::string>(way.old_bytes) : std::nullopt,
            new_bytes, in_place, way.name);
        // One sync of the folder serves the run, after its last name.
        EXPECT_EQ(std::count_if(g_steps.begin(), g_steps.end(),
                                [](const Step& step) { return step.kind == Step::SyncFolder; }),
                  in_place && way.old_bytes != nullptr ? 0 : 1)
            << way.name;
    }
}

// plumedat's database, as its build saves it: the old or the new until it
// may say "wrote", the new after, replaced whole or made anew.
TEST(PowerLoss, PlumedatsDatabaseIsTheOldOrTheNewUntilItSaysWrote) {
    const std::vector<std::string> thoughts = {"A thought.", "Another thought."};
    std::string new_bytes;
    for (const std::string& thought : thoughts) {
        const ThoughtRecord record(thought);
        new_bytes.append(reinterpret_cast<const char*>(&record), kThoughtRecordSize);
    }
    const ThoughtRecord old_record("An old thought, longer than each new one.");
    const std::string old_bytes(reinterpret_cast<const char*>(&old_record), kThoughtRecordSize);
    for (const std::optional<std::string>& old :
         {std::optional<std::string>(old_bytes), std::optional<std::string>()}) {
        ScratchDir dir;
        g_folder = dir.path();
        const std::string target = dir.file("PLUME.DAT");
        Disk disk;
        if (old) {
            write_file_bytes(target, old_bytes);
            const ino_t old_inode = inode_of_name(target);
            disk.files[old_inode] = {.seen = old_bytes, .kept = old_bytes};
            disk.names_seen["PLUME.DAT"] = disk.names_kept["PLUME.DAT"] = old_inode;
        }
        g_steps.clear();
        {
            PosixFileSystem files(NameMatching::Exact, kRecorded);
            MemoryOutputStream err;
            const ToolText tool{.name = "plumedat", .usage = "", .help = ""};
            ASSERT_EQ(save_database(tool, err, files, target, thoughts), EX_OK) << err.bytes();
            g_steps.push_back({.kind = Step::Wrote});
        }
        ASSERT_EQ(read_file_bytes(target), new_bytes);
        expect_old_or_new_until_wrote(disk, "PLUME.DAT", old, new_bytes, false,
                                      old ? "the database replaced" : "a new database");
    }
}

// Two displays in one folder take one sync of it, after both renames and
// before the word; two folders take one each.
TEST(PowerLoss, OneSyncOfEachFolderAfterAllItsNames) {
    ScratchDir dir;
    g_folder = dir.path();
    ASSERT_EQ(::mkdir(dir.file("other").c_str(), 0755), 0);
    g_steps.clear();
    PosixFileSystem files(NameMatching::Exact, kRecorded);
    int error = 0;
    for (const char* name : {"plume.ans", "plume.asc", "other/plume.asc"}) {
        auto file = files.create_output(dir.file(name), error);
        ASSERT_TRUE(file && file->write("new", error) && file->commit(error)) << name;
    }
    EXPECT_EQ(
        std::count_if(g_steps.begin(), g_steps.end(), [](const Step& step) { return step.kind == Step::SyncFolder; }),
        0);
    std::string failed;
    ASSERT_TRUE(files.sync_folders(error, failed));
    std::vector<Step::Kind> tail;
    for (auto step = g_steps.rbegin(); step != g_steps.rend() && step->kind == Step::SyncFolder; ++step) {
        tail.push_back(step->kind);
    }
    EXPECT_EQ(tail.size(), 2u);
    ASSERT_TRUE(files.sync_folders(error, failed));  // nothing new: nothing synced
    EXPECT_EQ(
        std::count_if(g_steps.begin(), g_steps.end(), [](const Step& step) { return step.kind == Step::SyncFolder; }),
        2);
}

// A folder sync that the disk does not confirm is told.
TEST(PowerLoss, AFolderSyncThatFailsIsTold) {
    ScratchDir dir;
    SystemCalls calls = real_system_calls();
    calls.fsync = [](int fd) {
        struct stat status = {};
        if (::fstat(fd, &status) == 0 && S_ISDIR(status.st_mode)) {
            errno = EIO;
            return -1;
        }
        return ::fsync(fd);
    };
    PosixFileSystem files(NameMatching::Exact, calls);
    int error = 0;
    auto file = files.create_output(dir.file("plume.ans"), error);
    ASSERT_TRUE(file && file->write("new", error) && file->commit(error));
    std::string failed;
    EXPECT_FALSE(files.sync_folders(error, failed));
    EXPECT_EQ(error, EIO);
    EXPECT_EQ(failed, dir.file("plume.ans"));
}

}  // namespace
}  // namespace plume
