#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>

#include "platform/memory/memory_file_system.h"
#include "platform/posix/posix_file_system.h"
#include "test_support.h"

namespace plume {
namespace {

using test::list_dir;
using test::read_file_bytes;
using test::ScratchDir;
using test::write_file_bytes;

bool write_whole(FileSystem& files, const std::string& name, std::string_view bytes, int& error) {
    auto file = files.create_output(name, error);
    return file && file->write(bytes, error) && file->commit(error);
}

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
    EXPECT_EQ(list_dir(dir.file("Text")), std::vector<std::string>{"plume.ans"});
    EXPECT_TRUE(files.exists(dir.path() + "/text", error));  // a directory counts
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
    struct stat st {};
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
    struct stat st {};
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
    struct stat st {};
    ASSERT_EQ(::lstat(dir.file("link.ans").c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    EXPECT_EQ(read_file_bytes(dir.file("real/plume.ans")), "new");
    EXPECT_EQ(list_dir(dir.file("real")), std::vector<std::string>{"plume.ans"});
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
        struct stat st {};
        ASSERT_EQ(::stat(device.c_str(), &st), 0);
        EXPECT_TRUE(S_ISCHR(st.st_mode));
    }
    EXPECT_EQ(list_dir(dir.path()), (std::vector<std::string>{"link", "null"}));
}

TEST(PosixFileSystem, FifoWithoutReaderFailsInsteadOfHanging) {
    ScratchDir dir;
    ASSERT_EQ(::mkfifo(dir.file("pipe").c_str(), 0666), 0);
    PosixFileSystem files;
    int error = 0;
    EXPECT_EQ(files.create_output(dir.file("pipe"), error), nullptr);
    EXPECT_EQ(error, ENXIO);
}

TEST(PosixFileSystem, CreationFailures) {
    ScratchDir dir;
    ASSERT_EQ(::mkdir(dir.file("adir").c_str(), 0755), 0);
    PosixFileSystem files;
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
    EXPECT_EQ(list_dir(dir.path()), std::vector<std::string>{"adir"});
}

// As a user (nobody, where the tests run as root, who may write into any
// directory): a folder that allows no new file leaves the file itself.
TEST(PosixFileSystem, ReadOnlyDirectoryFallsBackToWritingInPlace) {
    ScratchDir dir;
    ASSERT_EQ(::chmod(dir.path().c_str(), 0777), 0);
    ASSERT_EQ(::mkdir(dir.file("ro").c_str(), 0755), 0);
    write_file_bytes(dir.file("ro/plume.ans"), "old, and longer than the new");
    ASSERT_EQ(::chmod(dir.file("ro/plume.ans").c_str(), 0666), 0);
    ASSERT_EQ(::chmod(dir.file("ro").c_str(), 0555), 0);
    const int end = test::in_child(
        [&] {
            PosixFileSystem files;
            int error = 0;
            if (!write_whole(files, dir.file("ro/plume.ans"), "new", error)) {
                return 1;
            }
            auto abandoned = files.create_output(dir.file("ro/plume.ans"), error);
            if (!abandoned || !abandoned->write("never completed", error)) {
                return 2;
            }
            abandoned.reset();
            return files.create_output(dir.file("ro/other.ans"), error) == nullptr && error == EACCES ? 0 : 3;
        },
        true);
    EXPECT_EQ(end, 0);
    // Cut to its length, and nothing written before a commit.
    EXPECT_EQ(read_file_bytes(dir.file("ro/plume.ans")), "new");
    EXPECT_EQ(list_dir(dir.file("ro")), std::vector<std::string>{"plume.ans"});
    ::chmod(dir.file("ro").c_str(), 0755);
}

// The new file has no name while it is written, so that nothing is left
// behind whatever ends the program.
TEST(PosixFileSystem, TheNewFileIsUnnamedUntilItIsComplete) {
    ScratchDir dir;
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
    EXPECT_EQ(list_dir(dir.path()), std::vector<std::string>{"plume.asc"});
    ASSERT_TRUE(file->commit(error)) << error;
    EXPECT_EQ(read_file_bytes(dir.file("plume.asc")), std::string(10000, 'x'));
    EXPECT_EQ(list_dir(dir.path()), std::vector<std::string>{"plume.asc"});
}

TEST(PosixFileSystem, InputOnlyFromRegularFilesAndNeverWaits) {
    ScratchDir dir;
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
    int error = -1;
    EXPECT_TRUE(ignoring_case.exists(dir.file("NOTES.TXT"), error));
    EXPECT_FALSE(exact.exists(dir.file("NOTES.TXT"), error));
    EXPECT_EQ(error, 0);
    EXPECT_TRUE(ignoring_case.same_file(dir.file("NOTES.TXT"), dir.file("link")));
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
    EXPECT_EQ(files.open_input(dir.file("plume.dat"), error), nullptr);
    EXPECT_EQ(error, EISDIR);
    auto file = files.open_input(dir.file("DATA"), error);
    ASSERT_TRUE(file);
    char buffer[8] = {};
    std::size_t got = 0;
    ASSERT_TRUE(file->read_at(7, buffer, sizeof buffer, got, error));
    EXPECT_EQ(std::string(buffer, got), "789");
}

TEST(MemoryFileSystem, WriteLimitFailsAndKeepsOldFile) {
    MemoryFileSystem files;
    files.add_file("OUT", "old");
    files.limit_output_size(4);
    int error = 0;
    EXPECT_FALSE(write_whole(files, "OUT", "too long", error));
    EXPECT_EQ(error, ENOSPC);
    EXPECT_EQ(files.find("OUT")->bytes, "old");
}

}  // namespace
}  // namespace plume
