// The built plume program in scratch folders, always without a controlling
// terminal (as from cron), standard input from /dev/null and standard
// output to a file.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "plume_process.h"
#include "test_support.h"

namespace plume {
namespace {

using test::list_dir;
using test::make_config;
using test::make_database;
using test::read_file_bytes;
using test::ScratchDir;
using test::write_file_bytes;

using test::PlumeResult;

// Takes the launch defaults apart from folder and arguments; tests that need the journal or
// overlapping runs build their own PlumeLaunch. With no arguments the program does a real run and
// writes its displays.
PlumeResult run_plume(const ScratchDir& dir, std::vector<std::string> arguments = {}) {
    return test::run_plume(test::PlumeLaunch{.dir = dir.path(), .arguments = std::move(arguments)});
}

// The config strings begin with the names of the two displays. Calling this again in the same
// folder replaces the config and the thoughts but leaves displays already written there. With the
// default single thought, a test knows which text the run must pick.
void install(const ScratchDir& dir, const std::vector<std::string>& config,
             const std::vector<std::string>& thoughts = {"Every BBS deserves a thought of the day."}) {
    write_file_bytes(dir.file("PLUME.CFG"), make_config(config));
    write_file_bytes(dir.file("PLUME.DAT"), make_database(thoughts));
}

// What a shell command writes on standard output.
std::string command_output(const std::string& command) {
    // popen goes through the shell and captures standard output only, so a caller that wants error
    // text or an exit status must route it there itself with 2>&1 or echo $?. If no pipe can be
    // opened the result is empty, which fails the comparisons below or makes a probe answer no.
    std::string out;
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
        char buffer[256];
        std::size_t n = 0;
        // Appending by count keeps zero bytes, and a short last block adds only what was read.
        while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) {
            out.append(buffer, n);
        }
        ::pclose(pipe);
    }
    return out;
}

bool ends_with(const std::string& s, std::string_view tail) {
    // The length test comes first because the subtraction is unsigned: a string shorter than the
    // tail would wrap to a huge position and compare would throw.
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

TEST(PlumeEndToEnd, PcboardCodesInBothFilesAndTheBannerOnStandardOutput) {
    ScratchDir dir;
    install(dir, {"plume.ans", "plume.asc", "pcb", "1"});
    const PlumeResult r = run_plume(dir);
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(r.standard_error, "");
    EXPECT_EQ(r.standard_output, test::expected_banner());
    const std::string ansi = read_file_bytes(dir.file("plume.ans"));
    const std::string ascii = read_file_bytes(dir.file("plume.asc"));
    // rfind with position 0 can match only at the very start, so a result of 0 means the file
    // begins with this text.
    EXPECT_EQ(ansi.rfind(" \r\n@CLS@\r\n\x1b[?7h", 0), 0u);
    EXPECT_TRUE(ends_with(ansi, "\x1b[0m\r\n \r\n@PAUSE@\r\n"));
    EXPECT_EQ(ascii.rfind("@CLS@\r\n \r\n \r\n", 0), 0u);
    EXPECT_TRUE(ends_with(ascii, "    Every BBS deserves a thought of the day.\r\n \r\n \r\n \r\n \r\n@PAUSE@\r\n"));
    // 7 is @CLS@ with its line end, 40 the length of the thought, 9 is @PAUSE@ with its line end;
    // 346 is what remains for the blank lines, the indent and the rest of the layout. A changed
    // default thought in install changes the 40.
    EXPECT_EQ(ascii.size(), 7u + 346u + 40u + 9u);
}

TEST(PlumeEndToEnd, BothNamesOneFileMakeTheAnsiDisplayAndNamesResolveIgnoringCase) {
    ScratchDir dir;
    ASSERT_EQ(::mkdir(dir.file("text").c_str(), 0755), 0);
    write_file_bytes(dir.file("text/plume.txt"), "old");
    install(dir, {"TEXT/PLUME.TXT", "Text/Plume.Txt", "", "3"});
    const PlumeResult r = run_plume(dir);
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(list_dir(dir.file("text")), std::vector<std::string>{"plume.txt"});
    // The ANSI display, which the second name does not write over.
    EXPECT_NE(read_file_bytes(dir.file("text/plume.txt")).find("\x1B["), std::string::npos);
    EXPECT_NE(r.standard_error.find("text/plume.txt: it is the ANSI display file too"), std::string::npos)
        << r.standard_error;
}

// In the BBS folder, an argument never starts a run: plume answers and
// ends, and no file is read or written.
TEST(PlumeEndToEnd, ArgumentsAreAnsweredAndNothingIsWritten) {
    struct Case {
        std::vector<std::string> arguments;
        int exit_code;
        std::string out_start;
        std::string err;
    };
    // 64 is EX_USAGE of sysexits.h; the usage text goes to standard output when asked for and to
    // standard error when the arguments are refused.
    const Case cases[] = {
        {{"--help"}, 0, "usage: plume [--help | --version | --check]\n", ""},
        {{"--version"}, 0, "plume 2.20\n", ""},
        {{"--check"}, 0, "PLUME.CFG: ", ""},
        {{"3"}, 64, "", "usage: plume [--help | --version | --check]\n"},
        {{"--help", "now"}, 64, "", "usage: plume [--help | --version | --check]\n"},
    };
    for (const Case& c : cases) {
        ScratchDir dir;
        install(dir, {"plume.ans", "plume.asc", "PCB", "1"});
        const PlumeResult r = run_plume(dir, c.arguments);
        EXPECT_EQ(r.exit_code, c.exit_code) << c.arguments[0];
        // Only as many characters as out_start has are compared, so the --check case needs just
        // the first words of its report.
        EXPECT_EQ(r.standard_output.substr(0, c.out_start.size()), c.out_start) << c.arguments[0];
        EXPECT_EQ(r.standard_error, c.err) << c.arguments[0];
        // The config names two displays that do not exist yet, so a run started by mistake would
        // add them to this list.
        EXPECT_EQ(list_dir(dir.path()), (std::vector<std::string>{"PLUME.CFG", "PLUME.DAT"})) << c.arguments[0];
    }
    const std::string version = command_output(std::string(PLUMECFG_BINARY) + " --version </dev/null");
    EXPECT_EQ(version, "plumecfg 2.20\n");
    // An answer that cannot reach standard output is told, and is exit 74.
    for (const char* binary : {PLUME_BINARY, PLUMECFG_BINARY}) {
        for (const char* option : {"--version", "--help"}) {
            // The order of the redirections matters: 2>&1 first points standard error at the pipe
            // read here, then standard output alone moves to /dev/full, where writes fail with
            // ENOSPC. The echo is a separate command, so its 74 (EX_IOERR) still reaches the pipe
            // after the message.
            EXPECT_EQ(command_output(std::string(binary) + " " + option + " </dev/null 2>&1 >/dev/full; echo $?"),
                      std::string(std::filesystem::path(binary).filename()) +
                          ": standard output: No space left on device\n74\n")
                << binary << " " << option;
        }
    }
}

// A display linked under a second name (one file for several nodes):
// --check says it is rewritten in place and why, and the run reaches both
// names.
TEST(PlumeEndToEnd, ADisplayWithTwoNamesIsRewrittenInPlace) {
    ScratchDir dir;
    install(dir, {"plume.ans", "plume.asc", "PCB", "1"});
    write_file_bytes(dir.file("plume.asc"), "old");
    // A hard link makes both names one inode. Writing a new file and renaming it over plume.asc
    // would leave node2.asc with the old text, so the display has to be rewritten in place.
    ASSERT_EQ(::link(dir.file("plume.asc").c_str(), dir.file("node2.asc").c_str()), 0);
    const PlumeResult check = run_plume(dir, {"--check"});
    EXPECT_EQ(check.exit_code, 0);
    EXPECT_NE(check.standard_output.find("/plume.asc, rewritten in place: keeps its 2 links\n"), std::string::npos)
        << check.standard_output;
    EXPECT_NE(check.standard_output.find("/plume.ans, created\n"), std::string::npos) << check.standard_output;
    ASSERT_EQ(run_plume(dir).exit_code, 0);
    // The two checks belong together: equal contents alone would also hold if neither name had
    // been touched.
    EXPECT_NE(read_file_bytes(dir.file("node2.asc")), "old");
    EXPECT_EQ(read_file_bytes(dir.file("node2.asc")), read_file_bytes(dir.file("plume.asc")));
}

// On a file system with no room, or no inode, left (a tmpfs of its own, in
// a mount namespace of the test's), --check says what the run then meets.
TEST(PlumeEndToEnd, CheckSeesAFullFileSystem) {
    if (::geteuid() != 0 || command_output("unshare -m true 2>/dev/null && echo yes") != "yes\n") {
        GTEST_SKIP() << (::geteuid() != 0 ? "a tmpfs of the test's own needs root"
                                          : "a tmpfs of the test's own needs a mount namespace, which "
                                            "unshare -m cannot make here (a chroot or a container)");
    }
    struct Case {
        const char* name;
        const char* mount_options;
        const char* fill;     // what takes the room, in the mounted folder
        const char* display;  // the one that --check and the run cannot write
    };
    const Case cases[] = {
        {"no room", "size=64k,nr_inodes=64", "head -c 1048576 /dev/zero > filler 2>/dev/null", "plume.ans"},
        {"no inode", "size=1m,nr_inodes=8", "for i in 1 2 3 4 5 6 7 8 9; do touch f\\$i 2>/dev/null; done",
         "plume.ans"},
        // One block left: room for either display, not for both.
        {"room for one display", "size=64k,nr_inodes=64",
         "head -c 1048576 /dev/zero > filler 2>/dev/null; rm filler; head -c 53248 /dev/zero > filler", "plume.asc"},
    };
    for (const Case& c : cases) {
        ScratchDir dir;
        install(dir, {"plume.ans", "plume.asc", "PCB", "1"});
        ASSERT_EQ(::mkdir(dir.file("full").c_str(), 0755), 0);
        const std::string script = "cd '" + dir.path() + "' && mount -t tmpfs -o " + c.mount_options +
                                   " plume-test full && cp PLUME.CFG PLUME.DAT full/ && cd full && " + c.fill + "; " +
                                   PLUME_BINARY + " --check > ../check.txt; echo \\$? > ../check.rc; " + PLUME_BINARY +
                                   " < /dev/null > /dev/null 2> ../run.err; echo \\$? > ../run.rc";
        ASSERT_EQ(std::system(("unshare -m sh -c \"" + script + "\"").c_str()), 0) << c.name;
        EXPECT_EQ(read_file_bytes(dir.file("check.rc")), "73\n")
            << c.name << ": " << read_file_bytes(dir.file("check.txt"));
        EXPECT_NE(read_file_bytes(dir.file("check.txt"))
                      .find("/" + std::string(c.display) + ", not written: No space left on device"),
                  std::string::npos)
            << c.name << ": " << read_file_bytes(dir.file("check.txt"));
        // And the run, which --check spoke for, could not write it.
        EXPECT_NE(read_file_bytes(dir.file("run.err")).find(std::string(c.display) + ": "), std::string::npos)
            << c.name << ": " << read_file_bytes(dir.file("run.err"));
        EXPECT_NE(read_file_bytes(dir.file("run.err")).find("No space left on device"), std::string::npos)
            << c.name << ": " << read_file_bytes(dir.file("run.err"));
    }
}

// A display that a file is bind-mounted over (into a BBS's chroot, say)
// takes no rename: --check says it is rewritten in place, and the run
// does so, where it used to end 74 with "Device or resource busy" after a
// --check of 0.
TEST(PlumeEndToEnd, ABindMountedDisplayIsRewrittenInPlace) {
    if (::geteuid() != 0 || command_output("unshare -m true 2>/dev/null && echo yes") != "yes\n") {
        GTEST_SKIP() << "a bind mount of the test's own needs root and a mount namespace";
    }
    ScratchDir dir;
    install(dir, {"plume.ans", "plume.asc", "PCB", "1"});
    write_file_bytes(dir.file("plume.ans"), "old");
    write_file_bytes(dir.file("shown.ans"), "old");
    const std::string script = "cd '" + dir.path() +
                               "' && mount --make-rprivate / && mount --bind shown.ans plume.ans && " + PLUME_BINARY +
                               " --check > check.txt; echo \\$? > check.rc; " + PLUME_BINARY +
                               " < /dev/null > /dev/null 2> run.err; echo \\$? > run.rc";
    ASSERT_EQ(std::system(("unshare -m sh -c \"" + script + "\"").c_str()), 0);
    EXPECT_EQ(read_file_bytes(dir.file("check.rc")), "0\n") << read_file_bytes(dir.file("check.txt"));
    EXPECT_NE(read_file_bytes(dir.file("check.txt"))
                  .find("rewritten in place: it is a mount point: no file can take its name"),
              std::string::npos)
        << read_file_bytes(dir.file("check.txt"));
    EXPECT_EQ(read_file_bytes(dir.file("run.rc")), "0\n") << read_file_bytes(dir.file("run.err"));
    // The display, written through the mount into the file mounted there.
    EXPECT_NE(read_file_bytes(dir.file("shown.ans")).find("Every BBS deserves a thought of the day."),
              std::string::npos);
}

// A device's room cannot be told without writing to it: --check says so,
// with monitoring's warning (1), where nothing else stands in the way;
// /dev/null takes every byte and is no doubt.
TEST(PlumeEndToEnd, CheckCannotTellADevicesRoom) {
    struct Case {
        const char* display;
        int check_exit;
        const char* says;
        int run_exit;
    };
    const Case cases[] = {
        {"/dev/full", 1, "/dev/full, written in place: a device, which only a write can tell the room of", 74},
        {"/dev/null", 0, "/dev/null, written in place: a device or a FIFO", 0},
    };
    for (const Case& c : cases) {
        ScratchDir dir;
        install(dir, {"plume.ans", c.display, "PCB", "1"});
        const PlumeResult check = run_plume(dir, {"--check"});
        EXPECT_EQ(check.exit_code, c.check_exit) << check.standard_output;
        EXPECT_NE(check.standard_output.find(c.says), std::string::npos) << check.standard_output;
        const PlumeResult run = run_plume(dir);
        EXPECT_EQ(run.exit_code, c.run_exit) << c.display << ": " << run.standard_error;
    }
}

// Started with standard input, output or error closed (a careless parent),
// a program gives those numbers to no file of its own: /dev/null takes
// them, or, where /dev/null cannot be opened (refused under strace), an
// empty file in memory; its outputs (and PLUME.CFG) hold what a run
// with all three open makes, byte for byte (one thought and a fixed
// scheme: the same bytes), the error lines it writes going nowhere.
TEST(PlumeEndToEnd, ClosedStandardDescriptorsTakeNoFile) {
    struct Case {
        const char* name;
        std::string command;  // run in the folder
        std::vector<const char*> outputs;
    };
    const Case cases[] = {
        {"plume", PLUME_BINARY, {"PLUME.CFG", "plume.ans", "plume.asc"}},
        {"plumedat build", std::string(PLUMEDAT_BINARY) + " build thoughts.txt NEW.DAT", {"NEW.DAT"}},
        {"plumeview --html", std::string(PLUMEVIEW_BINARY) + " --html page.html shown.ans", {"page.html"}},
    };
    const auto run_with = [](const ScratchDir& dir, const std::string& command, const std::string& redirections,
                             bool refuse_null) {
        install(dir, {"plume.ans", "plume.asc", "PCB", "1"});
        write_file_bytes(dir.file("thoughts.txt"), "A thought.\nAnother thought.\n");
        if (command.find("shown.ans") != std::string::npos) {  // a display of a run with all three open
            EXPECT_EQ(run_plume(dir).exit_code, 0);
            std::filesystem::rename(dir.file("plume.ans"), dir.file("shown.ans"));
        }
        // LeakSanitizer cannot work under ptrace.
        const std::string refusing = refuse_null ? "env ASAN_OPTIONS=detect_leaks=0 strace -f -qq -o /dev/null -P "
                                                   "/dev/null -e trace=openat -e inject=openat:error=EACCES "
                                                 : "";
        const std::string line = "cd '" + dir.path() + "' && setsid sh -c 'exec " + refusing + command + " " +
                                 redirections + "' < /dev/null > /dev/null 2>&1";
        const int status = std::system(line.c_str());
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    };
    for (const Case& c : cases) {
        ScratchDir reference;
        ASSERT_EQ(run_with(reference, c.command, "", false), 0) << c.name;
        for (const bool refuse_null : {false, true}) {
            for (const char* closed : {"<&-", ">&-", "2>&-", "<&- >&- 2>&-"}) {
                const std::string what = std::string(c.name) + " " + closed + (refuse_null ? ", no /dev/null" : "");
                ScratchDir dir;
                EXPECT_EQ(run_with(dir, c.command, closed, refuse_null), 0) << what;
                for (const char* name : c.outputs) {
                    EXPECT_EQ(read_file_bytes(dir.file(name)), read_file_bytes(reference.file(name)))
                        << what << ": " << name;
                }
            }
        }
    }
}

// An exit_code of -1 means there was no normal exit: a signal ended the program, or it was never
// started. It can match no real exit status, so the check for 74 then fails.
struct PipeEnd {
    bool killed = false;
    int exit_code = -1;
    std::string standard_error;
};

// The program with standard output a pipe whose reader is gone, SIGPIPE at
// its default as a shell would leave it (the test runner may ignore it).
PipeEnd run_into_closed_pipe(const std::vector<std::string>& arguments, const std::string& dir) {
    // The read end is closed before the fork, so neither process holds a reader and the child's
    // first write to the pipe meets EPIPE or SIGPIPE with no race.
    int out[2];
    if (::pipe(out) != 0) {
        ADD_FAILURE() << "pipe";
        return {};
    }
    ::close(out[0]);
    const std::string error_file = dir + "/err";
    const pid_t pid = ::fork();
    if (pid == 0) {
        // An ignored signal stays ignored across exec, so without this reset the program could
        // pass merely because the test runner ignores SIGPIPE.
        std::signal(SIGPIPE, SIG_DFL);
        const int null = ::open("/dev/null", O_RDONLY);
        const int err = ::open(error_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        // A failed setup ends with 127, which no test expects. _exit is used because exit would
        // run the test process's handlers and flush its buffered output a second time from the
        // child.
        if (null < 0 || err < 0 || ::dup2(null, 0) < 0 || ::dup2(out[1], 1) < 0 || ::dup2(err, 2) < 0 ||
            ::chdir(dir.c_str()) != 0) {
            ::_exit(127);
        }
        std::vector<char*> argv;
        // The pointers refer to the strings in arguments, which outlive the exec; execv does not
        // modify them, so the const_cast is harmless.
        argv.reserve(arguments.size() + 1);
        for (const std::string& argument : arguments) {
            argv.push_back(const_cast<char*>(argument.c_str()));
        }
        // execv finds the end of the list by this null pointer, which is why one extra place was
        // reserved.
        argv.push_back(nullptr);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    ::close(out[1]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    // The error file is read only after waitpid, when the child has ended and its message is
    // complete. The exit status is decoded only if WIFEXITED holds, as it has no meaning after a
    // signal.
    return PipeEnd{.killed = WIFSIGNALED(status),
                   .exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1,
                   .standard_error = read_file_bytes(error_file)};
}

// A closed pipe is a write error like any other: every program says so and
// ends with 74, none dies of SIGPIPE without a word.
TEST(PlumeEndToEnd, EveryProgramTellsAClosedPipe) {
    ScratchDir dir;
    install(dir, {"plume.ans", "plume.asc", "PCB", "1"});
    // This run creates plume.ans, which the plumeview commands below open; without it they would
    // fail on the missing file and not on the pipe.
    ASSERT_EQ(run_plume(dir, {}).exit_code, 0);
    // The plain run is included because it prints its banner on standard output. The first word is
    // also argv[0], so it must be a path execv can start.
    const std::vector<std::vector<std::string>> commands = {
        {PLUME_BINARY},
        {PLUME_BINARY, "--help"},
        {PLUME_BINARY, "--version"},
        {PLUME_BINARY, "--check"},
        {PLUMECFG_BINARY, "--help"},
        {PLUMECFG_BINARY, "--version"},
        {PLUMEDAT_BINARY, "--help"},
        {PLUMEDAT_BINARY, "list", "PLUME.DAT"},
        {PLUMEDAT_BINARY, "check", "PLUME.DAT"},
        {PLUMEVIEW_BINARY, "--version"},
        {PLUMEVIEW_BINARY, "plume.ans"},
        {PLUMEVIEW_BINARY, "--html", "-", "plume.ans"},
    };
    for (const std::vector<std::string>& command : commands) {
        const std::string name =
            std::filesystem::path(command[0]).filename().string() + (command.size() > 1 ? " " + command[1] : "");
        const PipeEnd end = run_into_closed_pipe(command, dir.path());
        EXPECT_FALSE(end.killed) << name;
        EXPECT_EQ(end.exit_code, 74) << name;
        // The message must open with the program's own name, then name the stream and the system's
        // reason, Broken pipe, which is the text for EPIPE.
        EXPECT_EQ(end.standard_error.rfind(std::filesystem::path(command[0]).filename().string() + ": ", 0), 0u)
            << name << ": " << end.standard_error;
        EXPECT_NE(end.standard_error.find("standard output"), std::string::npos) << name << ": " << end.standard_error;
        EXPECT_NE(end.standard_error.find("Broken pipe"), std::string::npos) << name << ": " << end.standard_error;
    }
}

// Under systemd: the journal's priorities and the line of a run that went
// well; anywhere else, a run that went well says nothing.
TEST(PlumeEndToEnd, JournalGetsPrioritiesAndTheLineOfARun) {
    ScratchDir dir;
    // Both lines name a display as it resolves: the folder's letter case
    // found, the rest as written.
    install(dir, {"PLUME.ANS", "TEXT/MISSING/PLUME.ASC", "PCB", "1"},
            {"A ratio is a promise between caller and board."});
    std::filesystem::create_directory(dir.file("text"));
    write_file_bytes(dir.file("plume.ans"), "old");
    const std::string folder = std::filesystem::canonical(dir.path()).string();
    const PlumeResult journal = test::run_plume(test::PlumeLaunch{.dir = dir.path(), .journal = true});
    EXPECT_EQ(journal.exit_code, 0);
    EXPECT_EQ(journal.standard_error, "<3>plume: cannot create " + folder +
                                          "/text/MISSING/PLUME.ASC: No such file or directory\n"
                                          "<6>plume: wrote " +
                                          folder + "/plume.ans: \"A ratio is a promise between caller and board.\"\n");
    install(dir, {"PLUME.ANS", "plume.asc", "PCB", "1"});
    EXPECT_EQ(test::run_plume(test::PlumeLaunch{.dir = dir.path()}).standard_error, "");
    EXPECT_EQ(test::run_plume(test::PlumeLaunch{.dir = dir.path(), .journal = true})
                  .standard_error.rfind(
                      "<6>plume: wrote " + folder + "/plume.ans and " + folder + "/plume.asc: \"Every BBS", 0),
              0u);
    // A working folder whose path is longer than the first buffer the run
    // asks for it (256 bytes): named whole.
    const std::string deep = dir.file(std::string(200, 'a') + "/" + std::string(100, 'b'));
    std::filesystem::create_directories(deep);
    write_file_bytes(deep + "/PLUME.CFG", make_config({"plume.ans", "plume.asc", "PCB", "1"}));
    write_file_bytes(deep + "/PLUME.DAT", make_database({"A deep thought."}));
    const std::string deep_folder = std::filesystem::canonical(deep).string();
    ASSERT_GT(deep_folder.size(), 255u);
    EXPECT_EQ(test::run_plume(test::PlumeLaunch{.dir = deep, .journal = true}).standard_error,
              "<6>plume: wrote " + deep_folder + "/plume.ans and " + deep_folder + "/plume.asc: \"A deep thought.\"\n");
}

// Every program that writes syncs the folders of its files once, after its
// last rename, and where the disk does not confirm that sync, says so in
// the same words with exit 74, however it was started (no journal here):
// the file is in place, only not yet sure to stay. The sync is the last
// fsync of the run, made to fail under strace; a folder of mode 0300 (the
// run may write and search it, not read it) is synced by the file's own
// fsync, and the run goes well.
TEST(PlumeEndToEnd, AFolderSyncThatFailsIsToldByEveryProgram) {
    struct Case {
        const char* name;
        std::string command;  // run in the folder
        const char* told;     // the file named
    };
    const std::string plumeview = std::string(PLUMEVIEW_BINARY);
    const Case cases[] = {
        {"plume", std::string(PLUME_BINARY) + " </dev/null >/dev/null", "plume.ans"},
        {"plumedat build", std::string(PLUMEDAT_BINARY) + " build thoughts.txt NEW.DAT >/dev/null", "NEW.DAT"},
        {"plumeview --html", plumeview + " --html page.html plume.ans", "page.html"},
        {"plumeview --fragment --style", plumeview + " --html --fragment --style style.inc block.inc plume.ans",
         "style.inc"},
    };
    for (const Case& c : cases) {
        ScratchDir dir;
        install(dir, {"plume.ans", "other/../plume.asc", "PCB", "1"});  // one folder, named two ways
        std::filesystem::create_directory(dir.file("other"));
        write_file_bytes(dir.file("thoughts.txt"), "A thought.\n");
        ASSERT_EQ(run_plume(dir).exit_code, 0) << c.name;
        // LeakSanitizer cannot work under ptrace.
        const std::string in_dir = "cd " + dir.path() + " && ASAN_OPTIONS=detect_leaks=0 ";
        const std::string traced = in_dir + "strace -f -qq -e trace=fsync -o " + dir.file("fsyncs") + " ";
        ASSERT_EQ(std::system((traced + c.command + " 2>" + dir.file("err")).c_str()), 0) << c.name;
        const std::string fsyncs = read_file_bytes(dir.file("fsyncs"));
        const auto count = static_cast<int>(std::count(fsyncs.begin(), fsyncs.end(), '\n'));
        // A file's fsync each, and one of their folder.
        const int files = std::string_view(c.name) == "plume" || std::string_view(c.name).ends_with("--style") ? 2 : 1;
        EXPECT_EQ(count, files + 1) << c.name << ":\n" << fsyncs;
        const std::string failing =
            in_dir + "strace -f -qq -e trace=fsync -e inject=fsync:error=EIO:when=" + std::to_string(count) +
            " -o /dev/null ";
        const int status = std::system((failing + c.command + " 2>" + dir.file("err")).c_str());
        EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : -1, 74) << c.name;
        const std::string told = read_file_bytes(dir.file("err"));
        EXPECT_NE(
            told.find(std::string(c.told) + ": written, but the disk did not confirm its folder: Input/output error\n"),
            std::string::npos)
            << c.name << ": " << told;
        // A folder its user may not read gives no listing, so plume finds
        // its configuration there by the exact name it asks for alone.
        std::filesystem::rename(dir.file("PLUME.CFG"), dir.file("PLUME.cfg"));
        ::chmod(dir.path().c_str(), 0300);
        const int unread = std::system((in_dir + c.command + " 2>" + dir.file("err")).c_str());
        ::chmod(dir.path().c_str(), 0755);
        EXPECT_EQ(WIFEXITED(unread) ? WEXITSTATUS(unread) : -1, 0)
            << c.name << ", in a folder of mode 0300: " << read_file_bytes(dir.file("err"));
    }
}

TEST(PlumeEndToEnd, TwentyRunsAtOnceLeaveCompleteFiles) {
    ScratchDir dir;
    std::vector<std::string> thoughts;
    thoughts.reserve(30);
    for (int i = 0; i < 30; ++i) {
        thoughts.push_back("Thought number " + std::to_string(i) + " of thirty.");
    }
    install(dir, {"plume.ans", "plume.asc", "RG", "5"}, thoughts);
    std::vector<test::PlumeProcess> runs;
    runs.reserve(20);
    // Each run is started before the first is waited for, so that they overlap; finishing one
    // inside this loop would run them in turn.
    for (int i = 0; i < 20; ++i) {
        runs.push_back(test::start_plume(test::PlumeLaunch{.dir = dir.path()}));
    }
    for (std::size_t i = 0; i < runs.size(); ++i) {
        EXPECT_EQ(test::finish_plume(runs[i]).exit_code, 0) << i;
    }
    // The exact list also shows that the runs leave no temporary or lock file behind.
    EXPECT_EQ(list_dir(dir.path()), (std::vector<std::string>{"PLUME.CFG", "PLUME.DAT", "plume.ans", "plume.asc"}));
    const std::string ascii = read_file_bytes(dir.file("plume.asc"));
    // Which run writes last is open, so the checks use only what the thirty thoughts share, plus
    // the opening and closing codes, which a file cut short or mixed from two runs could lack.
    EXPECT_EQ(ascii.rfind("%CL\r\n \r\n \r\n", 0), 0u);
    EXPECT_TRUE(ends_with(ascii, " \r\n%PA\r\n"));
    EXPECT_NE(ascii.find("    Thought number "), std::string::npos);
    const std::string ansi = read_file_bytes(dir.file("plume.ans"));
    EXPECT_EQ(ansi.rfind(" \r\n%CL\r\n\x1b[?7h", 0), 0u);
    EXPECT_TRUE(ends_with(ansi, "\x1b[0m\r\n \r\n%PA\r\n"));
}

}  // namespace
}  // namespace plume
