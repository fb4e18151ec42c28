// The fault matrix of plume: the built program, end to end, in a scratch
// folder, with its console on a pseudo-terminal that the test reads back
// into a screen model and standard output in a file. For every fault: the
// exit code, what the screen shows, that every file that existed before is
// unharmed unless the run is meant to replace it, and that no temporary
// file is left anywhere.
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>

#include "plume_process.h"
#include "test_support.h"

namespace plume {
namespace {

namespace fs = std::filesystem;
using test::list_dir;
using test::make_config;
using test::make_database;
using test::read_file_bytes;
using test::row_text;
using test::ScratchDir;
using test::write_file_bytes;

// Past this size a file is known by its size and its first bytes: the
// rows' large files are sparse, and reading them whole would cost seconds.
constexpr std::uintmax_t kSnapshotWhole = 1 << 20;

// Reads a file of up to 1 MiB whole. A larger one becomes its size in decimal, " bytes: " and its
// first 4096 bytes, so a change further in that keeps the size goes unnoticed. The PLUME.CFG of 2
// GiB, for one, starts with "2147483648 bytes: ".
std::string fingerprint(const std::string& path) {
    const std::uintmax_t size = fs::file_size(path);
    if (size <= kSnapshotWhole) {
        return read_file_bytes(path);
    }
    std::string head(4096, '\0');
    std::FILE* file = std::fopen(path.c_str(), "rb");
    // fread runs while head still has its 4096 bytes, since the argument is evaluated before
    // resize cuts the string to what was read. A file that cannot be opened gives an empty head
    // and is still told apart by its size.
    head.resize(file != nullptr ? std::fread(head.data(), 1, head.size(), file) : 0);
    if (file != nullptr) {
        std::fclose(file);
    }
    return std::to_string(size) + " bytes: " + head;
}

// Every regular file under the folder with its bytes.
std::map<std::string, std::string> snapshot(const std::string& dir) {
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(dir)) {
        // is_regular_file follows links, so the second test is what keeps a link out; its target
        // counts under its own name if it lies in the folder. FIFOs and device nodes are left out
        // too, which matters because reading them could block or never end.
        if (entry.is_regular_file() && !entry.is_symlink()) {
            // The key is the path relative to the folder, such as "ro/plume.ans". The names in
            // Fault::replaced and Fault::sizes must be spelled the same way to be found.
            files[fs::relative(entry.path(), dir).string()] = fingerprint(entry.path().string());
        }
    }
    return files;
}

// Takes a leading dot in the name as the mark of a temporary file, at any depth and for any kind
// of entry. No row may therefore put a dot file of its own in the folder, or it would fail without
// plume having left anything.
bool has_temporary_file(const std::string& dir) {
    for (const auto& entry : fs::recursive_directory_iterator(dir)) {
        if (entry.path().filename().string().front() == '.') {
            return true;
        }
    }
    return false;
}

// One row of the matrix: how to set up the folder, how to launch plume, and what to expect from
// both plume --check and the run itself. faults() fills it with designated initializers, so a row
// must name its fields in the order of declaration here, and what it leaves out keeps the default.
// Most defaults mean either a plain successful run or a check that is not made.
struct Fault {
    const char* name;
    // Called with the path of a fresh, empty folder, before the first snapshot. Whatever it
    // creates there counts as existing before the run and is held to be unharmed, unless it is
    // listed in replaced.
    std::function<void(const std::string& dir)> make;
    std::vector<std::string> config;  // where `make` is none: PLUME.CFG of these lines in the usual folder
    bool needs_root = false;          // it makes a device node
    bool other_user = false;          // permissions must bind: run as nobody when root
    // Passed to the launch as it stands. Two rows set 600 and expect "File too large"; they leave
    // replaced empty, so the old displays must keep their bytes even where the folder allows only
    // rewriting in place.
    long file_size_limit = -1;
    // run_matrix then looks for "plume:" on each screen row and wants it nowhere, so that the
    // error line does not spoil the panel. expect_check_predicts also needs this flag, as such a
    // row has no text in error or exact_error to show that the run complains.
    bool error_on_console = false;  // standard error is the panel's terminal
    // Zero does not mean that the displays were written: several rows expect an error panel and a
    // line on standard error together with exit code 0. Those rows rely on shown, exact_error and
    // check_exit to tell the fault.
    int exit_code = 0;
    // Rows and columns count from 1.
    int row = 1;
    int column = 1;
    // Left empty, the screen is not looked at for this row.
    const char* shown = "";             // on the screen at (column, row)
    // Each file named here must exist after the run and, if it existed before, must have different
    // bytes. A file left out must keep its bytes exactly, so forgetting a name fails the row.
    std::vector<std::string> replaced;  // files the run is meant to write
    // The default is found in any text and so checks nothing. Rows use this instead of exact_error
    // where only a part of the line is pinned down.
    const char* error = "";             // a part of the standard error line
    // Where a row pins them down: the whole of standard error ("{dir}"
    // stands for the folder), standard output as the banner alone, sizes of
    // files after the run, and the names in the folder after the run.
    std::optional<std::string> exact_error;
    bool banner_only = false;
    bool panel_kept = false;  // the panel's first step still on row 4 at the end
    // Compared with the length of the fingerprint, which is the file's size only up to
    // kSnapshotWhole. A file that is missing counts as 0 bytes.
    std::map<std::string, std::size_t> sizes;
    // Unset means not checked, while an empty vector demands an empty folder, as the row with both
    // PLUME.CFG and PLUME.DAT missing does.
    std::optional<std::vector<std::string>> listing;
    // plume --check beforehand: its exit status, and a part of its report.
    int check_exit = 0;
    const char* check_says = "";
    bool check_warns = false;  // --check's 1: what the run writes without a word, but plumedat check flags
    // Set where --check says 0 although exact_error is not empty. Without it,
    // expect_check_predicts would take the text on standard error for a failed run.
    bool notice_only = false;  // standard error holds a notice, of a run that did all it was asked
};

const std::string kConfig = make_config({"plume.ans", "plume.asc", "PCB", "1"});
// One thought of 31 characters. The expected size 346 + 31 = 377 of the bare ASCII display depends
// on this length, so a change of the text has to be carried over to that row.
const std::string kDatabase = make_database({"A thought for the fault matrix."});

// Sets up a folder in which nothing is wrong; most rows start from it and then break one thing.
// The old displays serve both checks of run_matrix: where the run is to write them their contents
// must change, and elsewhere "old ansi" and "old ascii" must survive.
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
    // usual comes first because it writes kConfig, which the next line replaces. The old plume.ans
    // and plume.asc stay even when the lines name other files, so the run is also shown to leave
    // alone displays that it was not told to write.
    usual(dir);
    write_file_bytes(dir + "/PLUME.CFG", make_config(lines));
}

// Both displays exist and may be written, in a folder that allows no new
// file: they can only be rewritten in place.
void read_only_displays(const std::string& d) {
    with_config(d, {"ro/plume.ans", "ro/plume.asc", "PCB", "1"});
    // The folder loses its write permission only after both files are in it: with mode 0555 from
    // the start, a test not run by root could not create them. The files themselves have mode
    // 0666, so writing to them is still allowed.
    fs::create_directory(d + "/ro");
    for (const char* name : {"/ro/plume.ans", "/ro/plume.asc"}) {
        write_file_bytes(d + name, "old");
        ::chmod((d + name).c_str(), 0666);
    }
    ::chmod((d + "/ro").c_str(), 0555);
}

// Builds the whole table anew at each call, so run_matrix may alter the rows and move them out. A
// row without make must give config, as run_matrix hands one or the other to the setup. No row
// depends on another, since each gets its own folder.
std::vector<Fault> faults() {
    const std::vector<std::string> both = {"plume.ans", "plume.asc"};
    return {
        {
            .name = "PLUME.CFG missing",
            .make = [](const std::string& d) { write_file_bytes(d + "/PLUME.DAT", kDatabase); },
            .row = 8,
            .column = 5,
            .shown = "ERROR! - PLUME.CFG was not found!",
            .exact_error = "plume: PLUME.CFG not found in {dir}\n",
            .banner_only = true,
            .check_exit = 66,
            .check_says = "PLUME.CFG: not found in ",
        },
        {
            .name = "PLUME.CFG missing, standard error on the panel's terminal",
            .make = [](const std::string& d) { write_file_bytes(d + "/PLUME.DAT", kDatabase); },
            .error_on_console = true,
            .row = 8,
            .column = 5,
            .shown = "ERROR! - PLUME.CFG was not found!",
            .check_exit = 66,
        },
        {
            .name = "PLUME.CFG and PLUME.DAT missing",
            .make = [](const std::string&) {},
            .row = 8,
            .column = 5,
            .shown = "ERROR! - PLUME.CFG was not found!",
            .exact_error = "plume: PLUME.CFG not found in {dir}\n",
            .banner_only = true,
            .listing = std::vector<std::string>{},
            .check_exit = 66,
        },
        {
            .name = "PLUME.CFG unreadable",
            .make =
                [](const std::string& d) {
                    // Mode 0 stops even the file's owner, but not root, so this row needs
                    // other_user to meet the fault at all. The run ends with 74 while --check
                    // answers 66 for the same file.
                    usual(d);
                    ::chmod((d + "/PLUME.CFG").c_str(), 0);
                },
            .other_user = true,
            .exit_code = 74,
            .error = "PLUME.cfg: cannot open: Permission denied",
            .check_exit = 66,
            .check_says = "PLUME.CFG: cannot open: Permission denied",
        },
        {
            .name = "PLUME.CFG of 2 GiB without a line end",
            .make =
                [](const std::string& d) {
                    // truncate lengthens the small file here, and the added part reads as zero
                    // bytes. off_t{2} makes the shift happen in off_t: 2 << 30 is 2147483648, one
                    // more than a 32-bit int can hold.
                    usual(d);
                    ::truncate((d + "/PLUME.CFG").c_str(), off_t{2} << 30);
                },
            .exit_code = 74,
            .exact_error = "plume: PLUME.cfg: cannot read: too large for a file of its kind\n",
            .check_exit = 66,
            .check_says = "PLUME.CFG: cannot read: too large for a file of its kind",
        },
        {
            .name = "PLUME.CFG a directory",
            .make =
                [](const std::string& d) {
                    // usual is not called, because it would put a regular file under the name that
                    // the directory needs. This folder therefore holds no old displays.
                    write_file_bytes(d + "/PLUME.DAT", kDatabase);
                    fs::create_directory(d + "/PLUME.CFG");
                },
            .exit_code = 74,
            .error = "PLUME.cfg: cannot open: Is a directory",
            .check_exit = 66,
            .check_says = "Is a directory",
        },
        {
            .name = "PLUME.CFG a FIFO",
            .make =
                [](const std::string& d) {
                    usual(d);
                    // mkfifo fails if the name is taken, so the file has to go first. Opening a
                    // FIFO for reading normally waits for a writer, and none ever comes here, so
                    // plume must refuse it by its type for the run to end.
                    fs::remove(d + "/PLUME.CFG");
                    ::mkfifo((d + "/PLUME.CFG").c_str(), 0666);
                },
            .exit_code = 74,
            .exact_error = "plume: PLUME.cfg: cannot open: not a regular file\n",
            .check_exit = 66,
            .check_says = "not a regular file",
        },
        {
            .name = "PLUME.CFG with the line ends of a Unix editor",
            .make =
                [](const std::string& d) {
                    usual(d);
                    // The same four lines as in kConfig, each ended by a line feed alone. The run
                    // must do all its work without a word: exact_error is set but empty, which
                    // demands an empty standard error, whereas leaving it unset would skip that
                    // check.
                    write_file_bytes(d + "/PLUME.CFG", "plume.ans\nplume.asc\nPCB\n1\n");
                },
            .row = 7,
            .column = 5,
            .shown = " Adding PCboard Features!",
            .replaced = {"plume.ans", "plume.asc"},
            .exact_error = "",
            .listing = std::vector<std::string>{"PLUME.CFG", "PLUME.DAT", "plume.ans", "plume.asc"},
            .check_exit = 0,
            .check_says = "/plume.asc, replaced by rename",
        },
        {
            .name = "PLUME.DAT missing",
            .make = [](const std::string& d) { write_file_bytes(d + "/PLUME.CFG", kConfig); },
            .row = 8,
            .column = 5,
            .shown = "ERROR! - PLUME.DAT was not found",
            .exact_error = "plume: PLUME.DAT not found in {dir}\n",
            .check_exit = 66,
            .check_says = "PLUME.DAT: not found in ",
        },
        {
            .name = "PLUME.DAT unreadable",
            .make =
                [](const std::string& d) {
                    // The panel speaks of a fatal error, yet the expected exit code is the default
                    // 0. A script could tell this fault only from standard error or from the 66 of
                    // --check.
                    usual(d);
                    ::chmod((d + "/PLUME.DAT").c_str(), 0);
                },
            .other_user = true,
            .shown = "*FATAL* error: PLUME.DAT missing or invalid!",
            .exact_error = "plume: cannot open PLUME.DAT: Permission denied\n",
            .check_exit = 66,
            .check_says = "PLUME.DAT: cannot open: Permission denied",
        },
        {
            .name = "PLUME.DAT a directory",
            .make =
                [](const std::string& d) {
                    write_file_bytes(d + "/PLUME.CFG", kConfig);
                    fs::create_directory(d + "/PLUME.DAT");
                },
            .shown = "*FATAL* error: PLUME.DAT missing or invalid!",
            .exact_error = "plume: cannot open PLUME.DAT: Is a directory\n",
            .check_exit = 66,
        },
        {
            .name = "PLUME.DAT a FIFO",
            .make =
                [](const std::string& d) {
                    usual(d);
                    // As with PLUME.CFG above, the name must be free for mkfifo, and no writer
                    // ever opens the FIFO. The expected refusal differs, though: here the panel
                    // shows the error and the exit code is 0, not 74.
                    fs::remove(d + "/PLUME.DAT");
                    ::mkfifo((d + "/PLUME.DAT").c_str(), 0666);
                },
            .shown = "*FATAL* error: PLUME.DAT missing or invalid!",
            .exact_error = "plume: cannot open PLUME.DAT: not a regular file\n",
            .check_exit = 66,
        },
        {
            .name = "PLUME.DAT a link to /dev/zero",
            .make =
                [](const std::string& d) {
                    usual(d);
                    fs::remove(d + "/PLUME.DAT");
                    // /dev/zero has no end, so a program that read the database to its end would
                    // never finish. The refusal has to come from the type of the link's target,
                    // not from that of the link.
                    fs::create_symlink("/dev/zero", d + "/PLUME.DAT");
                },
            .shown = "*FATAL* error: PLUME.DAT missing or invalid!",
            .exact_error = "plume: cannot open PLUME.DAT: not a regular file\n",
            .check_exit = 66,
            .check_says = "not a regular file",
        },
        {
            .name = "PLUME.DAT empty",
            .make =
                [](const std::string& d) {
                    usual(d);
                    // An empty file opens without trouble, so the run gets as far as the step
                    // shown on row 5 and fails there with 65, unlike the rows where PLUME.DAT
                    // cannot be opened.
                    write_file_bytes(d + "/PLUME.DAT", "");
                },
            .exit_code = 65,
            .row = 5,
            .column = 5,
            .shown = " Reading PLUME.DAT",
            .exact_error = "plume: PLUME.DAT: holds no complete 71-byte record\n",
            .listing = std::vector<std::string>{"PLUME.CFG", "PLUME.DAT", "plume.ans", "plume.asc"},
            .check_exit = 65,
            .check_says = "holds no complete 71-byte record",
        },
        {
            .name = "PLUME.DAT truncated inside its first record",
            .make =
                [](const std::string& d) {
                    usual(d);
                    // One byte short of a 71-byte record: 70 bytes hold 70 / 71 = 0 complete
                    // records, so the result is the same 65 as for the empty file.
                    write_file_bytes(d + "/PLUME.DAT", kDatabase.substr(0, 70));
                },
            .exit_code = 65,
            .row = 5,
            .column = 5,
            .shown = " Reading PLUME.DAT",
            .check_exit = 65,
        },
        {
            .name = "PLUME.DAT with a partial record at its end",
            .make =
                [](const std::string& d) {
                    usual(d);
                    // "partial" adds 7 bytes after the last complete record, the 7 that --check
                    // has to report. The run uses the complete record and writes both displays, so
                    // this is the one row where --check ends with 1 and check_warns is set.
                    write_file_bytes(d + "/PLUME.DAT", kDatabase + "partial");
                },
            .row = 7,
            .column = 5,
            .shown = " Adding PCboard Features!",
            .replaced = both,
            .check_exit = 1,
            .check_says = ", 1 thought\nPLUME.DAT: 7 trailing bytes after the last complete record\n",
            .check_warns = true,
        },
        {
            .name = "ANSI name empty",
            .config = {"", "plume.asc", "PCB", "1"},
            .row = 18,
            .column = 6,
            .shown = "Plumewhistler was unable to create your ANSI Display File",
            .replaced = {"plume.asc"},
            .exact_error = "plume: no ANSI display file is named in PLUME.CFG\n",
            .check_exit = 0,
            .check_says = "ANSI display: none named",
            .notice_only = true,
        },
        {
            .name = "both names one file, by letter case",
            .config = {"plume.ans", "PLUME.ANS", "PCB", "1"},
            .row = 18,
            .column = 6,
            .shown = "Plumewhistler was unable to create PLUME.ANS",
            .replaced = {"plume.ans"},
            .exact_error = "plume: cannot create {dir}/plume.ans: it is the ANSI display file too\n",
            .listing = std::vector<std::string>{"PLUME.CFG", "PLUME.DAT", "plume.ans", "plume.asc"},
            .check_exit = 78,
            .check_says = "ASCII display: ",
        },
        {
            .name = "both names empty",
            .config = {"", "", "PCB", "1"},
            .row = 18,
            .column = 6,
            .shown = "Plumewhistler was unable to create your ASCII Display File",
            .exact_error = "plume: no ANSI display file is named in PLUME.CFG\n"
                           "plume: no ASCII display file is named in PLUME.CFG\n",
            .check_exit = 78,
            .check_says = "ASCII display: not written: PLUME.CFG names none",
        },
        {
            .name = "ANSI name a directory",
            .make =
                [](const std::string& d) {
                    // The third line is empty, so no package codes enter the display and its size
                    // can be given exactly. plume.ans is not named here, so the old one must come
                    // through unchanged although the ANSI display fails.
                    with_config(d, {"adir", "plume.asc", "", "2"});
                    fs::create_directory(d + "/adir");
                },
            .row = 17,
            .column = 6,
            .shown = "Plumewhistler was unable to create adir",
            .replaced = {"plume.asc"},
            .exact_error = "plume: cannot create {dir}/adir: Is a directory\n",
            // No package codes: the bare display, with the thought's 31 characters.
            .sizes = {{"plume.asc", 346 + 31}},
            .listing = std::vector<std::string>{"PLUME.CFG", "PLUME.DAT", "adir", "plume.ans", "plume.asc"},
            .check_exit = 73,
            .check_says = "/adir, not written: Is a directory",
        },
        {
            .name = "ANSI name in a missing directory",
            .config = {"gone/plume.ans", "plume.asc", "PCB", "1"},
            .row = 17,
            .column = 6,
            .shown = "Plumewhistler was unable to create gone/plume.ans",
            .replaced = {"plume.asc"},
            .exact_error = "plume: cannot create {dir}/gone/plume.ans: No such file or directory\n",
            .check_exit = 73,
            .check_says = "/gone/plume.ans, not written: No such file or directory",
        },
        {
            .name = "ANSI name with a tab in it",
            .config = {"plume\t.ans", "plume.asc", "PCB", "1"},
            .row = 17,
            .column = 6,
            .shown = "Plumewhistler was unable to create plume",
            .replaced = {"plume.asc"},
            .exact_error = "plume: cannot create {dir}/plume\\x09.ans: the name holds a control character\n",
            .listing = std::vector<std::string>{"PLUME.CFG", "PLUME.DAT", "plume.ans", "plume.asc"},
            .check_exit = 73,
            .check_says = "not written: the name holds a control character",
        },
        {
            .name = "ANSI name a DOS path, as copied from the PC board",
            .config = {"C:\\BBS\\TEXT\\PLUME.ANS", "plume.asc", "PCB", "1"},
            .row = 17,
            .column = 6,
            .shown = "Plumewhistler was unable to create C:",
            .replaced = {"plume.asc"},
            .exact_error = "plume: cannot create {dir}/C:\\BBS\\TEXT\\PLUME.ANS: a DOS path: give its Linux path (/ "
                           "between folders, no drive letter)\n",
            .listing = std::vector<std::string>{"PLUME.CFG", "PLUME.DAT", "plume.ans", "plume.asc"},
            .check_exit = 73,
            .check_says = "not written: a DOS path: give its Linux path",
        },
        {
            .name = "ASCII name with a drive letter alone",
            .config = {"plume.ans", "d:plume.asc", "PCB", "1"},
            .row = 18,
            .column = 6,
            .shown = "Plumewhistler was unable to create d:plume.asc",
            .replaced = {"plume.ans"},
            .exact_error = "plume: cannot create {dir}/d:plume.asc: a DOS path: give its Linux path (/ "
                           "between folders, no drive letter)\n",
            .listing = std::vector<std::string>{"PLUME.CFG", "PLUME.DAT", "plume.ans", "plume.asc"},
            .check_exit = 73,
            .check_says = "not written: a DOS path",
        },
        {
            .name = "ANSI name with terminal controls in it",
            .config = {"nodir/\x1b]0;PWNED\a\x1b[2J.ans", "plume.asc", "PCB", "1"},
            .row = 17,
            .column = 6,
            .shown = "Plumewhistler was unable to create nodir/",
            .replaced = {"plume.asc"},
            .exact_error = "plume: cannot create {dir}/nodir/\\x1B]0;PWNED\\x07\\x1B[2J.ans: the name holds a control "
                           "character\n",
            .panel_kept = true,
            .check_exit = 73,
            .check_says = "not written: the name holds a control character",
        },
        {
            .name = "ANSI name PLUME.CFG in other letters",
            .config = {"plume.cfg", "plume.asc", "PCB", "1"},
            .row = 17,
            .column = 6,
            .shown = "Plumewhistler was unable to create plume.cfg",
            .replaced = {"plume.asc"},
            .exact_error = "plume: cannot create {dir}/PLUME.CFG: it is PLUME.CFG\n",
            .check_exit = 73,
            .check_says = "not written: it is PLUME.CFG",
        },
        {
            .name = "ASCII name a link to PLUME.DAT",
            .make =
                [](const std::string& d) {
                    with_config(d, {"plume.ans", "dat.lnk", "PCB", "1"});
                    // The target is relative and resolves beside the link, to the database itself.
                    // Writing through the link would destroy PLUME.DAT, which the comparison with
                    // the earlier snapshot would show. The ANSI display must still be written.
                    fs::create_symlink("PLUME.DAT", d + "/dat.lnk");
                },
            .row = 18,
            .column = 6,
            .shown = "Plumewhistler was unable to create dat.lnk",
            .replaced = {"plume.ans"},
            .exact_error = "plume: cannot create {dir}/dat.lnk: it is PLUME.DAT\n",
            .check_exit = 73,
            .check_says = "not written: it is PLUME.DAT",
        },
        {
            .name = "ASCII name in a read-only directory",
            .make =
                [](const std::string& d) {
                    with_config(d, {"plume.ans", "ro/plume.asc", "PCB", "1"});
                    // The folder stays empty, so plume would have to create plume.asc in it, which
                    // mode 0555 forbids even to its owner. In read_only_displays the file is
                    // already there and can be rewritten, hence the opposite outcome.
                    fs::create_directory(d + "/ro");
                    ::chmod((d + "/ro").c_str(), 0555);
                },
            .other_user = true,
            .row = 18,
            .column = 6,
            .shown = "Plumewhistler was unable to create ro/plume.asc",
            .replaced = {"plume.ans"},
            .exact_error = "plume: cannot create {dir}/ro/plume.asc: Permission denied\n",
            .check_exit = 73,
            .check_says = "/ro/plume.asc, not written: Permission denied",
        },
        {
            .name = "existing files in a read-only directory are written in place",
            .make = read_only_displays,
            .other_user = true,
            .row = 7,
            .column = 5,
            .shown = " Adding PCboard Features!",
            .replaced = {"ro/plume.ans", "ro/plume.asc"},
            .check_exit = 0,
            .check_says = "/ro/plume.ans, rewritten in place: its folder allows no new file",
        },
        {
            .name = "existing files in a read-only directory under a file-size limit",
            .make = read_only_displays,
            .other_user = true,
            .file_size_limit = 600,
            .exit_code = 74,
            .exact_error = "plume: ro/plume.ans: cannot write: File too large\n",
            .check_exit = 73,
            .check_says = "/ro/plume.ans, not written: File too large",
        },
        {
            .name = "ANSI name a symbolic link",
            .make =
                [](const std::string& d) {
                    with_config(d, {"link.ans", "plume.asc", "PCB", "1"});
                    fs::create_directory(d + "/real");
                    // The snapshot leaves out links and knows this file as real/target.ans, so
                    // that is the name in replaced. The row passes only if the display reaches the
                    // link's target; a new file put in place of link.ans would leave "old" here.
                    write_file_bytes(d + "/real/target.ans", "old");
                    ::chmod((d + "/real").c_str(), 0777);  // for the run as another user
                    ::chmod((d + "/real/target.ans").c_str(), 0666);
                    fs::create_symlink("real/target.ans", d + "/link.ans");
                },
            .row = 7,
            .column = 5,
            .shown = " Adding PCboard Features!",
            .replaced = {"real/target.ans", "plume.asc"},
            .check_exit = 0,
            .check_says = "/link.ans, replaced by rename",
        },
        {
            .name = "both names links to a character device",
            .make =
                [](const std::string& d) {
                    // The configuration says NULL while the folder holds null, so the name must be
                    // matched regardless of letter case. The second name reaches the same device
                    // in two steps, link to null to /dev/null. Both displays going to one device
                    // is accepted silently, unlike two names for one regular file.
                    with_config(d, {"NULL", "link", "SF", "5"});
                    fs::create_symlink("/dev/null", d + "/null");
                    fs::create_symlink("null", d + "/link");
                },
            .row = 7,
            .column = 5,
            .shown = " Adding Spitfire Features!",
            .exact_error = "",
            .listing = std::vector<std::string>{"PLUME.CFG", "PLUME.DAT", "link", "null", "plume.ans", "plume.asc"},
            .check_exit = 0,
            .check_says = "/null, written in place: a device or a FIFO",
        },
        {
            .name = "ANSI name a character device",
            .make =
                [](const std::string& d) {
                    // The display goes to a device node in the folder itself, not to a link.
                    // Creating such a node takes root, which is why run_matrix leaves this row out
                    // without it.
                    with_config(d, {"null", "plume.asc", "PCB", "1"});
                    ::mknod((d + "/null").c_str(), S_IFCHR | 0666, makedev(1, 3));
                },
            .needs_root = true,
            .row = 7,
            .column = 5,
            .shown = " Adding PCboard Features!",
            .replaced = {"plume.asc"},
            .check_exit = 0,
            .check_says = "/null, written in place: a device or a FIFO",
        },
        {
            .name = "a write fails part way",
            .make = [](const std::string& d) { usual(d); },
            .file_size_limit = 600,
            .exit_code = 74,
            .row = 7,
            .column = 5,
            .exact_error = "plume: plume.ans: cannot write: File too large\n",
            .listing = std::vector<std::string>{"PLUME.CFG", "PLUME.DAT", "plume.ans", "plume.asc"},
            .check_exit = 73,
            .check_says = "/plume.ans, not written: File too large",
        },
    };
}

// A run as another user meets the folder as that user's own, made by the
// sysop as that user: no file is another's, so the way of writing is the
// fault's alone.
void give_to_the_runs_user(const std::string& dir) {
    // With an error code given, a folder that cannot be opened yields an empty walk instead of an
    // exception.
    std::error_code ignored;
    ::lchown(dir.c_str(), test::kNobody, test::kNobody);
    // lchown changes a link itself. Plain chown would follow the link named null and change the
    // owner of the machine's own /dev/null. The walk does not go through linked folders either, so
    // nothing outside the scratch folder is touched.
    for (const auto& entry : fs::recursive_directory_iterator(dir, ignored)) {
        ::lchown(entry.path().c_str(), test::kNobody, test::kNobody);
    }
}

// What a link or a device node in the folder must still be after the run.
void expect_special_files_kept(const std::string& dir, const std::string& name) {
    // snapshot does not see links and devices, so they are checked here. The link is asked about
    // first because exists follows links. If plume had renamed a new file over null, the name
    // would be a regular file, neither link nor device, and the second branch would fail.
    if (fs::is_symlink(dir + "/null")) {
        EXPECT_EQ(fs::read_symlink(dir + "/null"), "/dev/null") << name;
    } else if (fs::exists(dir + "/null")) {
        EXPECT_TRUE(fs::is_character_file(dir + "/null")) << name;
    }
    // symlink_status looks at the name itself, so a link whose target is gone still counts as
    // present. Folders without an entry named link skip the check.
    if (fs::exists(fs::symlink_status(dir + "/link"))) {
        EXPECT_TRUE(fs::is_symlink(dir + "/link")) << name;
    }
}

// plume --check under the run's own conditions: it draws nothing and
// changes nothing, and its exit status is 0 exactly where the run will
// write both displays without a word on standard error (or 1, its
// warning, where the database holds what plumedat check flags).
void expect_check_predicts(const Fault& fault, test::PlumeLaunch launch,
                           const std::map<std::string, std::string>& before) {
    // launch is a copy, so the added argument does not reach the real run that run_matrix starts
    // afterwards from its own.
    launch.arguments = {"--check"};
    // Kept besides the snapshot because that holds only regular files: a directory or link that
    // --check made or removed would show up in the names alone.
    const std::vector<std::string> listing = list_dir(launch.dir);
    const test::PlumeResult check = test::run_plume(launch);
    EXPECT_EQ(check.exit_code, fault.check_exit) << fault.name << ":\n" << check.standard_output;
    EXPECT_NE(check.standard_output.find(fault.check_says), std::string::npos) << fault.name << ":\n"
                                                                               << check.standard_output;
    // The right side is built from what the row expects of the run, which has not started yet. For
    // a missing directory, exit_code is 0 but exact_error is not empty, so the right side is false
    // and --check must not say 0; it says 73. For the empty ANSI name, notice_only makes the right
    // side true in spite of the text, and --check says 0.
    EXPECT_EQ(check.exit_code == 0 || fault.check_warns,
              fault.exit_code == 0 && (fault.notice_only || fault.exact_error.value_or("").empty()) &&
                  std::string_view(fault.error).empty() && !fault.error_on_console)
        << fault.name;
    for (int row = 1; row <= kScreenRows; ++row) {
        EXPECT_EQ(row_text(check.screen, row), std::string(kScreenColumns, ' ')) << fault.name << " row " << row;
    }
    EXPECT_EQ(snapshot(launch.dir), before) << fault.name;
    EXPECT_EQ(list_dir(launch.dir), listing) << fault.name;
}

// Every row, with the runs as another user than root where `unprivileged`.
void run_matrix(bool unprivileged) {
    // Only root can start plume as another user or give files away, so this decides below which
    // rows can run and whether folders change owner.
    const bool root = ::geteuid() == 0;
    // Every fault in a folder of its own, all at once: each run waits
    // seconds, and they do not meet.
    std::vector<Fault> all;
    for (Fault& fault : faults()) {
        if (fault.needs_root && (!root || unprivileged)) {
            std::cout << "skipped without root: " << fault.name << "\n";
            continue;
        }
        // Rows that ask for another user keep that in both passes; the unprivileged pass sets it
        // for all the others too.
        fault.other_user = fault.other_user || unprivileged;
        // all is complete before the next loop begins, and scratches, befores and runs then grow
        // by one entry per row. Index i therefore means the same fault in all four.
        all.push_back(std::move(fault));
    }
    // Held by pointer so that each ScratchDir stays where it is when the vector grows, and lasts
    // until the runs have been finished and checked.
    std::vector<std::unique_ptr<ScratchDir>> scratches;
    std::vector<std::map<std::string, std::string>> befores;
    std::vector<test::PlumeProcess> runs;
    for (const Fault& fault : all) {
        scratches.push_back(std::make_unique<ScratchDir>());
        const std::string& dir = scratches.back()->path();
        ::chmod(dir.c_str(), 0777);
        // An empty std::function tests false, which marks a row that gives only config lines.
        if (fault.make) {
            fault.make(dir);
        } else {
            with_config(dir, fault.config);
        }
        // This must follow the setup, so that everything the row made is covered, and come before
        // plume starts. A test that is not root already owns the files and cannot give them away.
        if (fault.other_user && root) {
            give_to_the_runs_user(dir);
        }
        befores.push_back(snapshot(dir));
        test::PlumeLaunch launch{
            .dir = dir,
            .console = test::PlumeConsole::PseudoTerminal,
            .other_user = fault.other_user,
            .file_size_limit = fault.file_size_limit,
            .error_on_console = fault.error_on_console,
        };
        // The check runs before the real run starts, since that run may replace the very files the
        // check must leave unchanged. It also gets the same user and size limit, so that its
        // forecast meets the same fault.
        expect_check_predicts(fault, launch, befores.back());
        // Starts the run and goes on to the next row; its result is collected in the loop below.
        // This is how the waiting times of the runs overlap.
        runs.push_back(test::start_plume(launch));
    }
    for (std::size_t i = 0; i < all.size(); ++i) {
        const Fault& fault = all[i];
        const std::string& dir = scratches[i]->path();
        const test::PlumeResult outcome = test::finish_plume(runs[i]);
        const auto& before = befores[i];
        // Taken only once the run has finished, or a file still being written could be caught half
        // done.
        const auto after = snapshot(dir);
        EXPECT_EQ(outcome.exit_code, fault.exit_code) << fault.name;
        const std::string shown(fault.shown);
        if (!shown.empty()) {
            // The last column is inclusive, hence the - 1: " Adding PCboard Features!" has 25
            // characters and starts in column 5, so columns 5 to 29 are read.
            EXPECT_EQ(
                row_text(outcome.screen, fault.row, fault.column, fault.column + static_cast<int>(shown.size()) - 1),
                shown)
                << fault.name;
        }
        EXPECT_NE(outcome.standard_error.find(fault.error), std::string::npos)
            << fault.name << ": " << outcome.standard_error;
        if (fault.exact_error) {
            std::string expected = *fault.exact_error;
            // "{dir}" is 5 characters long, and only its first occurrence is replaced, so a row
            // may use it once. canonical resolves links on the way to the scratch folder, so the
            // message must give the resolved path.
            if (const std::size_t at = expected.find("{dir}"); at != std::string::npos) {
                expected.replace(at, 5, fs::canonical(dir).string());
            }
            EXPECT_EQ(outcome.standard_error, expected) << fault.name;
        }
        if (fault.error_on_console) {
            for (int row = 1; row <= kScreenRows; ++row) {
                EXPECT_EQ(row_text(outcome.screen, row).find("plume:"), std::string::npos)
                    << fault.name << " row " << row;
            }
        }
        if (fault.panel_kept) {
            // " Reading PLUME.CFG" is 18 characters, columns 5 to 22. The row that sets this has
            // the screen-clearing sequence in a file name; were it sent to the terminal raw, this
            // earlier step would be gone.
            EXPECT_EQ(row_text(outcome.screen, 4, 5, 22), " Reading PLUME.CFG") << fault.name;
        }
        if (fault.banner_only) {
            EXPECT_EQ(outcome.standard_output, test::expected_banner()) << fault.name;
        }
        // Goes through the files that existed before the run. A new file does not appear here;
        // listing catches one where a row gives it.
        for (const auto& [name, bytes] : before) {
            const bool meant = std::find(fault.replaced.begin(), fault.replaced.end(), name) != fault.replaced.end();
            // ASSERT and not EXPECT, because after.at(name) below throws for a name that is gone.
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
        for (const auto& [name, size] : fault.sizes) {
            // The file is far below kSnapshotWhole, so its fingerprint is its full contents and
            // the length is the true size, 377 bytes for the bare display.
            EXPECT_EQ(after.count(name) ? after.at(name).size() : 0u, size) << fault.name << ": " << name;
        }
        if (fault.listing) {
            EXPECT_EQ(list_dir(dir), *fault.listing) << fault.name;
        }
        EXPECT_FALSE(has_temporary_file(dir)) << fault.name;
        expect_special_files_kept(dir, fault.name);
        // Without write permission on the folder, none but root can delete what is in it. The
        // permission comes back only after the last check, so that it cannot affect any result.
        if (fs::exists(dir + "/ro")) {
            ::chmod((dir + "/ro").c_str(), 0755);
        }
    }
}

TEST(FaultMatrix, PlumeLosesNothing) {
    run_matrix(false);
}

// Root passes by every permission: so every row once more as a user whom
// the permissions bind, so that no rule holds only because root ran it.
TEST(FaultMatrix, PlumeLosesNothingAsAnUnprivilegedUser) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "the matrix above already ran as an unprivileged user";
    }
    // Root still prepares the folders, but each is then given to kNobody and plume runs as that
    // user. The row that needs a device node is left out of this pass.
    run_matrix(true);
}

}  // namespace
}  // namespace plume
