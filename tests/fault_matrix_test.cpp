// The fault matrix of plume: the built program, end to end, in a scratch
// folder, with its console on a pseudo-terminal that the test reads back
// into a screen model and standard output in a file. For every fault: the
// exit code, what the screen shows, that every file that existed before is
// unharmed unless the run is meant to replace it, and that no temporary
// file is left anywhere.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <memory>

#include "platform/ansi_interpreter.h"
#include "test_support.h"

namespace plume {
namespace {

namespace fs = std::filesystem;
using test::make_config;
using test::make_database;
using test::read_file_bytes;
using test::row_text;
using test::ScratchDir;
using test::write_file_bytes;

constexpr uid_t kNobody = 65534;

struct Outcome {
    int exit_code = -1;
    TextScreen screen;
    std::string standard_error;
};

struct RunAs {
    bool nobody = false;
    long file_size_limit = -1;
};

struct Running {
    pid_t pid;
    int master;
    std::string dir;
};

Running start_on_pty(const std::string& dir, RunAs as) {
    const std::string out = dir + ".stdout";
    const std::string err = dir + ".stderr";
    winsize size{};
    size.ws_col = 80;
    size.ws_row = 25;
    int master = -1;
    const pid_t pid = forkpty(&master, nullptr, nullptr, &size);
    if (pid == 0) {
        const int o = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
        const int e = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
        ::dup2(o, 1);
        ::dup2(e, 2);
        if (as.file_size_limit >= 0) {
            ::signal(SIGXFSZ, SIG_IGN);
            const rlimit limit{static_cast<rlim_t>(as.file_size_limit), static_cast<rlim_t>(as.file_size_limit)};
            ::setrlimit(RLIMIT_FSIZE, &limit);
        }
        if (as.nobody && (::setgid(kNobody) != 0 || ::setuid(kNobody) != 0)) {
            ::_exit(126);
        }
        if (::chdir(dir.c_str()) != 0) {
            ::_exit(127);
        }
        ::execl(PLUME_BINARY, "plume", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    return Running{pid, master, dir};
}

Outcome finish_on_pty(const Running& running) {
    const int master = running.master;
    const std::string err = running.dir + ".stderr";
    std::string console;
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(master, buffer, sizeof buffer);
        if (n <= 0) {
            break;  // EIO once the program has ended
        }
        for (ssize_t i = 0; i < n; ++i) {
            if (buffer[i] != '\a') {  // the bell rings; it draws nothing
                console.push_back(buffer[i]);
            }
        }
    }
    int status = 0;
    ::waitpid(running.pid, &status, 0);
    ::close(master);
    Outcome outcome;
    outcome.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    outcome.screen = interpret_ansi(console);
    outcome.standard_error = read_file_bytes(err);
    ::unlink((running.dir + ".stdout").c_str());
    ::unlink(err.c_str());
    return outcome;
}

// Every regular file under the folder with its bytes.
std::map<std::string, std::string> snapshot(const std::string& dir) {
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(dir)) {
        if (entry.is_regular_file() && !entry.is_symlink()) {
            files[fs::relative(entry.path(), dir).string()] = read_file_bytes(entry.path().string());
        }
    }
    return files;
}

bool has_temporary_file(const std::string& dir) {
    for (const auto& entry : fs::recursive_directory_iterator(dir)) {
        if (entry.path().filename().string().front() == '.') {
            return true;
        }
    }
    return false;
}

struct Fault {
    const char* name;
    std::function<void(const std::string& dir)> make;
    RunAs as;
    int exit_code;
    int row, column;
    const char* shown;                  // on the screen at (column, row)
    std::vector<std::string> replaced;  // files the run is meant to write
    const char* error = "";             // a part of the standard error line
};

const std::string kConfig = make_config({"plume.ans", "plume.asc", "PCB", "1"});
const std::string kDatabase = make_database({"A thought for the fault matrix."});

void usual(const std::string& dir) {
    write_file_bytes(dir + "/PLUME.CFG", kConfig);
    write_file_bytes(dir + "/PLUME.DAT", kDatabase);
    write_file_bytes(dir + "/plume.ans", "old ansi");
    write_file_bytes(dir + "/plume.asc", "old ascii");
    // Writable for the runs as another user, so that only the fault at hand
    // stands in the way.
    ::chmod((dir + "/plume.ans").c_str(), 0666);
    ::chmod((dir + "/plume.asc").c_str(), 0666);
}

void with_config(const std::string& dir, const std::vector<std::string>& lines) {
    usual(dir);
    write_file_bytes(dir + "/PLUME.CFG", make_config(lines));
}

std::vector<Fault> faults() {
    const std::vector<std::string> both = {"plume.ans", "plume.asc"};
    return {
        {"PLUME.CFG missing",
         [](const std::string& d) { write_file_bytes(d + "/PLUME.DAT", kDatabase); },
         {},
         0,
         8,
         5,
         "ERROR! - PLUME.CFG was not found!",
         {}},
        {"PLUME.CFG unreadable",
         [](const std::string& d) {
             usual(d);
             ::chmod((d + "/PLUME.CFG").c_str(), 0);
         },
         {true, -1},
         74,
         1,
         1,
         "",
         {},
         "PLUME.cfg: cannot open: Permission denied"},
        {"PLUME.CFG a directory",
         [](const std::string& d) {
             write_file_bytes(d + "/PLUME.DAT", kDatabase);
             fs::create_directory(d + "/PLUME.CFG");
         },
         {},
         74,
         1,
         1,
         "",
         {},
         "PLUME.cfg: cannot open: Is a directory"},
        {"PLUME.DAT missing",
         [](const std::string& d) { write_file_bytes(d + "/PLUME.CFG", kConfig); },
         {},
         0,
         8,
         5,
         "ERROR! - PLUME.DAT was not found",
         {}},
        {"PLUME.DAT unreadable",
         [](const std::string& d) {
             usual(d);
             ::chmod((d + "/PLUME.DAT").c_str(), 0);
         },
         {true, -1},
         0,
         1,
         1,
         "*FATAL* error: PLUME.DAT missing or invalid!",
         {}},
        {"PLUME.DAT a directory",
         [](const std::string& d) {
             write_file_bytes(d + "/PLUME.CFG", kConfig);
             fs::create_directory(d + "/PLUME.DAT");
         },
         {},
         0,
         1,
         1,
         "*FATAL* error: PLUME.DAT missing or invalid!",
         {}},
        {"PLUME.DAT empty",
         [](const std::string& d) {
             usual(d);
             write_file_bytes(d + "/PLUME.DAT", "");
         },
         {},
         65,
         5,
         5,
         " Reading PLUME.DAT",
         {},
         "PLUME.DAT: holds no complete 71-byte record"},
        {"PLUME.DAT truncated inside its first record",
         [](const std::string& d) {
             usual(d);
             write_file_bytes(d + "/PLUME.DAT", kDatabase.substr(0, 70));
         },
         {},
         65,
         5,
         5,
         " Reading PLUME.DAT",
         {}},
        {"PLUME.DAT with a partial record at its end",
         [](const std::string& d) {
             usual(d);
             write_file_bytes(d + "/PLUME.DAT", kDatabase + "partial");
         },
         {},
         0,
         7,
         5,
         " Adding PCboard Features!",
         both},
        {"ANSI name empty",
         [](const std::string& d) {
             with_config(d, {"", "plume.asc", "PCB", "1"});
         },
         {},
         0,
         18,
         6,
         "Plumewhistler was unable to create your ANSI Display File",
         {"plume.asc"}},
        {"both names empty",
         [](const std::string& d) {
             with_config(d, {"", "", "PCB", "1"});
         },
         {},
         0,
         18,
         6,
         "Plumewhistler was unable to create your ASCII Display File",
         {}},
        {"ANSI name a directory",
         [](const std::string& d) {
             with_config(d, {"adir", "plume.asc", "PCB", "1"});
             fs::create_directory(d + "/adir");
         },
         {},
         0,
         17,
         6,
         "Plumewhistler was unable to create adir",
         {"plume.asc"}},
        {"ANSI name in a missing directory",
         [](const std::string& d) {
             with_config(d, {"gone/plume.ans", "plume.asc", "PCB", "1"});
         },
         {},
         0,
         17,
         6,
         "Plumewhistler was unable to create gone/plume.ans",
         {"plume.asc"}},
        {"ASCII name in a read-only directory",
         [](const std::string& d) {
             with_config(d, {"plume.ans", "ro/plume.asc", "PCB", "1"});
             fs::create_directory(d + "/ro");
             ::chmod((d + "/ro").c_str(), 0555);
         },
         {true, -1},
         0,
         18,
         6,
         "Plumewhistler was unable to create ro/plume.asc",
         {"plume.ans"}},
        {"existing files in a read-only directory are written in place",
         [](const std::string& d) {
             with_config(d, {"ro/plume.ans", "ro/plume.asc", "PCB", "1"});
             fs::create_directory(d + "/ro");
             write_file_bytes(d + "/ro/plume.ans", "old");
             write_file_bytes(d + "/ro/plume.asc", "old");
             ::chmod((d + "/ro/plume.ans").c_str(), 0666);
             ::chmod((d + "/ro/plume.asc").c_str(), 0666);
             ::chmod((d + "/ro").c_str(), 0555);
         },
         {true, -1},
         0,
         7,
         5,
         " Adding PCboard Features!",
         {"ro/plume.ans", "ro/plume.asc"}},
        {"ANSI name a symbolic link",
         [](const std::string& d) {
             with_config(d, {"link.ans", "plume.asc", "PCB", "1"});
             fs::create_directory(d + "/real");
             write_file_bytes(d + "/real/target.ans", "old");
             fs::create_symlink("real/target.ans", d + "/link.ans");
         },
         {},
         0,
         7,
         5,
         " Adding PCboard Features!",
         {"real/target.ans", "plume.asc"}},
        {"ANSI name a character device",
         [](const std::string& d) {
             with_config(d, {"null", "plume.asc", "PCB", "1"});
             ::mknod((d + "/null").c_str(), S_IFCHR | 0666, makedev(1, 3));
         },
         {},
         0,
         7,
         5,
         " Adding PCboard Features!",
         {"plume.asc"}},
        {"a write fails part way",
         [](const std::string& d) { usual(d); },
         {false, 600},
         74,
         7,
         5,
         "",
         {},
         "plume.ans: cannot write: File too large"},
    };
}

TEST(FaultMatrix, PlumeLosesNothing) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "device nodes and the runs as another user need root";
    }
    // Every fault in a folder of its own, all at once: each run waits
    // seconds, and they do not meet.
    const std::vector<Fault> all = faults();
    std::vector<std::unique_ptr<ScratchDir>> scratches;
    std::vector<std::map<std::string, std::string>> befores;
    std::vector<Running> runs;
    for (const Fault& fault : all) {
        scratches.push_back(std::make_unique<ScratchDir>());
        const std::string& dir = scratches.back()->path();
        ::chmod(dir.c_str(), 0777);
        fault.make(dir);
        befores.push_back(snapshot(dir));
        runs.push_back(start_on_pty(dir, fault.as));
    }
    for (std::size_t i = 0; i < all.size(); ++i) {
        const Fault& fault = all[i];
        const std::string& dir = scratches[i]->path();
        const Outcome outcome = finish_on_pty(runs[i]);
        const auto& before = befores[i];
        const auto after = snapshot(dir);
        EXPECT_EQ(outcome.exit_code, fault.exit_code) << fault.name;
        const std::string shown(fault.shown);
        if (!shown.empty()) {
            EXPECT_EQ(
                row_text(outcome.screen, fault.row, fault.column, fault.column + static_cast<int>(shown.size()) - 1),
                shown)
                << fault.name;
        }
        EXPECT_NE(outcome.standard_error.find(fault.error), std::string::npos)
            << fault.name << ": " << outcome.standard_error;
        for (const auto& [name, bytes] : before) {
            const bool meant = std::find(fault.replaced.begin(), fault.replaced.end(), name) != fault.replaced.end();
            ASSERT_TRUE(after.count(name)) << fault.name << ": " << name << " is gone";
            if (meant) {
                EXPECT_NE(after.at(name), bytes) << fault.name << ": " << name << " was not written";
            } else {
                EXPECT_EQ(after.at(name), bytes) << fault.name << ": " << name << " was changed";
            }
        }
        for (const std::string& name : fault.replaced) {
            EXPECT_TRUE(after.count(name)) << fault.name << ": " << name << " missing";
        }
        EXPECT_FALSE(has_temporary_file(dir)) << fault.name;
        if (fs::exists(dir + "/null")) {
            EXPECT_TRUE(fs::is_character_file(dir + "/null")) << fault.name;
        }
        if (fs::exists(dir + "/ro")) {
            ::chmod((dir + "/ro").c_str(), 0755);
        }
    }
}

}  // namespace
}  // namespace plume
