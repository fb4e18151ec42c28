// The built plume program in scratch folders, always without a controlling
// terminal (as from cron), standard input from /dev/null and standard
// output to a file.
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <vector>

#include "test_support.h"

namespace plume {
namespace {

using test::list_dir;
using test::make_config;
using test::make_database;
using test::read_file_bytes;
using test::ScratchDir;
using test::write_file_bytes;

struct RunResult {
    int exit_code = -1;
    std::string standard_output;
    std::string standard_error;
};

struct RunOptions {
    long file_size_limit = -1;  // RLIMIT_FSIZE, with SIGXFSZ ignored
};

pid_t start_plume(const std::string& dir, const std::string& out, const std::string& err, RunOptions options) {
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::setsid();
        const int in = ::open("/dev/null", O_RDONLY);
        const int o = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int e = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ::dup2(in, 0);
        ::dup2(o, 1);
        ::dup2(e, 2);
        if (::chdir(dir.c_str()) != 0) {
            ::_exit(127);
        }
        if (options.file_size_limit >= 0) {
            ::signal(SIGXFSZ, SIG_IGN);
            const rlimit limit{static_cast<rlim_t>(options.file_size_limit),
                               static_cast<rlim_t>(options.file_size_limit)};
            ::setrlimit(RLIMIT_FSIZE, &limit);
        }
        ::execl(PLUME_BINARY, "plume", "ignored-argument", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    return pid;
}

int wait_exit_code(pid_t pid) {
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

RunResult run_plume(const ScratchDir& dir, RunOptions options = {}) {
    const std::string out = dir.path() + ".out";
    const std::string err = dir.path() + ".err";
    RunResult result;
    result.exit_code = wait_exit_code(start_plume(dir.path(), out, err, options));
    result.standard_output = read_file_bytes(out);
    result.standard_error = read_file_bytes(err);
    ::unlink(out.c_str());
    ::unlink(err.c_str());
    return result;
}

void install(const ScratchDir& dir, const std::vector<std::string>& config,
             const std::vector<std::string>& thoughts = {"Every BBS deserves a thought of the day."}) {
    write_file_bytes(dir.file("PLUME.CFG"), make_config(config));
    write_file_bytes(dir.file("PLUME.DAT"), make_database(thoughts));
}

bool ends_with(const std::string& s, std::string_view tail) {
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

TEST(PlumeEndToEnd, PcboardCodesInBothFilesAndTheBannerOnStandardOutput) {
    ScratchDir dir;
    install(dir, {"plume.ans", "plume.asc", "pcb", "1"});
    const RunResult r = run_plume(dir);
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(r.standard_error, "");
    EXPECT_EQ(r.standard_output, test::expected_banner());
    const std::string ansi = read_file_bytes(dir.file("plume.ans"));
    const std::string ascii = read_file_bytes(dir.file("plume.asc"));
    EXPECT_EQ(ansi.rfind(" \r\n@CLS@\r\n\x1b[?7h", 0), 0u);
    EXPECT_TRUE(ends_with(ansi, "\x1b[0m\r\n \r\n@PAUSE@\r\n"));
    EXPECT_EQ(ascii.rfind("@CLS@\r\n \r\n \r\n", 0), 0u);
    EXPECT_TRUE(ends_with(ascii, "    Every BBS deserves a thought of the day.\r\n \r\n \r\n \r\n \r\n@PAUSE@\r\n"));
    EXPECT_EQ(ascii.size(), 7u + 346u + 40u + 9u);
}

TEST(PlumeEndToEnd, AnsiFileNotCreatableLeavesAsciiComplete) {
    ScratchDir dir;
    install(dir, {"adir", "plume.asc", "", "2"});
    ASSERT_EQ(::mkdir(dir.file("adir").c_str(), 0755), 0);
    const RunResult r = run_plume(dir);
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(read_file_bytes(dir.file("plume.asc")).size(), 346u + 40u);
    EXPECT_EQ(list_dir(dir.path()), (std::vector<std::string>{"PLUME.CFG", "PLUME.DAT", "adir", "plume.asc"}));
}

TEST(PlumeEndToEnd, BothNamesOneFileAndNamesResolvedIgnoringCase) {
    ScratchDir dir;
    ASSERT_EQ(::mkdir(dir.file("text").c_str(), 0755), 0);
    write_file_bytes(dir.file("text/plume.txt"), "old");
    install(dir, {"TEXT/PLUME.TXT", "Text/Plume.Txt", "", "3"});
    const RunResult r = run_plume(dir);
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(list_dir(dir.file("text")), std::vector<std::string>{"plume.txt"});
    EXPECT_EQ(read_file_bytes(dir.file("text/plume.txt")).rfind(" \r\n \r\n   \xDA", 0), 0u);
}

TEST(PlumeEndToEnd, EmptyDatabaseLeavesDisplaysUntouched) {
    ScratchDir dir;
    install(dir, {"plume.ans", "plume.asc", "", "1"}, {});
    write_file_bytes(dir.file("plume.ans"), "old ansi");
    const RunResult r = run_plume(dir);
    EXPECT_EQ(r.exit_code, 65);
    EXPECT_EQ(r.standard_error, "plume: PLUME.DAT: holds no complete 71-byte record\n");
    EXPECT_EQ(read_file_bytes(dir.file("plume.ans")), "old ansi");
    EXPECT_EQ(list_dir(dir.path()), (std::vector<std::string>{"PLUME.CFG", "PLUME.DAT", "plume.ans"}));
}

TEST(PlumeEndToEnd, WriteFailingPartWayKeepsTheOldFileAndNoTemporary) {
    ScratchDir dir;
    install(dir, {"plume.ans", "plume.asc", "", "4"});
    write_file_bytes(dir.file("plume.ans"), "old ansi");
    const RunResult r = run_plume(dir, RunOptions{600});
    EXPECT_EQ(r.exit_code, 74);
    EXPECT_EQ(r.standard_error, "plume: plume.ans: cannot write: File too large\n");
    EXPECT_EQ(read_file_bytes(dir.file("plume.ans")), "old ansi");
    EXPECT_EQ(list_dir(dir.path()), (std::vector<std::string>{"PLUME.CFG", "PLUME.DAT", "plume.ans"}));
}

TEST(PlumeEndToEnd, CharacterDeviceIsWrittenInPlaceAndLeftAlone) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "making a device node needs root";
    }
    ScratchDir dir;
    ASSERT_EQ(::mknod(dir.file("null").c_str(), S_IFCHR | 0666, makedev(1, 3)), 0);
    ASSERT_EQ(::symlink("null", dir.file("link").c_str()), 0);
    install(dir, {"NULL", "link", "SF", "5"});
    const RunResult r = run_plume(dir);
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(r.standard_error, "");
    struct stat st {};
    ASSERT_EQ(::lstat(dir.file("null").c_str(), &st), 0);
    EXPECT_TRUE(S_ISCHR(st.st_mode));
    ASSERT_EQ(::lstat(dir.file("link").c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    EXPECT_EQ(list_dir(dir.path()), (std::vector<std::string>{"PLUME.CFG", "PLUME.DAT", "link", "null"}));
}

TEST(PlumeEndToEnd, MissingConfigurationEndsWithExitCodeZero) {
    ScratchDir dir;
    const RunResult r = run_plume(dir);
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(r.standard_error, "");
    EXPECT_EQ(r.standard_output, test::expected_banner());
    EXPECT_TRUE(list_dir(dir.path()).empty());
}

TEST(PlumeEndToEnd, TwentyRunsAtOnceLeaveCompleteFiles) {
    ScratchDir dir;
    std::vector<std::string> thoughts;
    thoughts.reserve(30);
    for (int i = 0; i < 30; ++i) {
        thoughts.push_back("Thought number " + std::to_string(i) + " of thirty.");
    }
    install(dir, {"plume.ans", "plume.asc", "RG", "5"}, thoughts);
    std::vector<pid_t> pids;
    pids.reserve(20);
    for (int i = 0; i < 20; ++i) {
        const std::string base = dir.path() + ".run" + std::to_string(i);
        pids.push_back(start_plume(dir.path(), base + ".out", base + ".err", {}));
    }
    for (std::size_t i = 0; i < pids.size(); ++i) {
        EXPECT_EQ(wait_exit_code(pids[i]), 0) << i;
        const std::string base = dir.path() + ".run" + std::to_string(i);
        ::unlink((base + ".out").c_str());
        ::unlink((base + ".err").c_str());
    }
    EXPECT_EQ(list_dir(dir.path()), (std::vector<std::string>{"PLUME.CFG", "PLUME.DAT", "plume.ans", "plume.asc"}));
    const std::string ascii = read_file_bytes(dir.file("plume.asc"));
    EXPECT_EQ(ascii.rfind("%CL\r\n \r\n \r\n", 0), 0u);
    EXPECT_TRUE(ends_with(ascii, " \r\n%PA\r\n"));
    EXPECT_NE(ascii.find("    Thought number "), std::string::npos);
    const std::string ansi = read_file_bytes(dir.file("plume.ans"));
    EXPECT_EQ(ansi.rfind(" \r\n%CL\r\n\x1b[?7h", 0), 0u);
    EXPECT_TRUE(ends_with(ansi, "\x1b[0m\r\n \r\n%PA\r\n"));
}

}  // namespace
}  // namespace plume
