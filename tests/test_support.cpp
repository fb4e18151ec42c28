/*
 * Gives tests their inputs, expected results and surroundings. A test fills an ExpectedScreen by
 * hand, and expect_screen reads the real screen back through read_cell and reports differences to
 * GoogleTest. The make_ functions build database and configuration bytes without the product's own
 * writers, so that an error there cannot hide in both. ScratchDir holds the files of a test, and
 * in_child and in_child_as run a body in a forked process, where a change of user cannot reach the
 * test itself.
 */
#include "test_support.h"

#include <fcntl.h>
#include <grp.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/pc_colors.h"

#include <dirent.h>
#include <stdlib.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace plume::test {

Cell& ExpectedScreen::at(int column, int row) {
    // Columns and rows count from 1: (1, 1) is index 0 and (3, 2) is kScreenColumns + 2. Both must
    // lie on the screen.
    return cells[static_cast<std::size_t>((row - 1) * kScreenColumns + column - 1)];
}

void ExpectedScreen::put(int column, int row, std::string_view text, std::uint8_t attribute) {
    for (char ch : text) {
        at(column++, row) = Cell{static_cast<std::uint8_t>(ch), attribute};
    }
}

void ExpectedScreen::shade(int column, int row) {
    // The character stays, so what was put there shows through the shadow. Shade after put, which
    // would overwrite the attribute.
    at(column, row).attribute = pc::attribute_of(pc::kDarkGrey, pc::kBlack);
}

namespace {

bool cells_match(Cell got, Cell want, CellMatch match) {
    if (match == CellMatch::Exact) {
        return got == want;
    }
    // Character 32 alone counts as a blank: for two of them that differ in text colour alone, the
    // answer is a match.
    return got.character == want.character && pc::background_of(got.attribute) == pc::background_of(want.attribute) &&
           (want.character == ' ' || pc::text_color_of(got.attribute) == pc::text_color_of(want.attribute));
}

}  // namespace

void expect_screen(const TextScreen& screen, const ExpectedScreen& expected, const std::string& what, CellMatch match,
                   int last_row) {
    int mismatches = 0;
    for (int row = 1; row <= last_row; ++row) {
        for (int column = 1; column <= kScreenColumns; ++column) {
            const Cell got = read_cell(screen, column, row);
            const Cell want = expected.cells[static_cast<std::size_t>((row - 1) * kScreenColumns + column - 1)];
            // The count goes up for a differing cell alone, as && stops at a match, and it runs on
            // past five, so the last check gives the full number.
            if (!cells_match(got, want, match) && ++mismatches <= 5) {
                ADD_FAILURE() << what << " at (" << column << ", " << row << "): got " << int(got.character) << "/0x"
                              << std::hex << int(got.attribute) << ", want " << std::dec << int(want.character) << "/0x"
                              << std::hex << int(want.attribute) << std::dec;
            }
        }
    }
    EXPECT_EQ(mismatches, 0) << what;
}

std::string row_text(const TextScreen& screen, int row, int first, int last) {
    std::string text;
    for (int column = first; column <= last; ++column) {
        text.push_back(static_cast<char>(read_cell(screen, column, row).character));
    }
    return text;
}

std::string make_record(std::string_view thought, char filler) {
    std::string record(71, filler);
    record[0] = static_cast<char>(thought.size());
    // A thought over 70 characters makes the record grow, and the cut below brings it back to 71
    // bytes while the length byte keeps the larger number. A thought of 80 thus gives a record
    // whose length byte says 80, a defect to test with.
    record.replace(1, thought.size(), thought);
    return record.substr(0, 71);
}

std::string make_database(const std::vector<std::string>& thoughts) {
    std::string bytes;
    for (const std::string& thought : thoughts) {
        bytes += make_record(thought);
    }
    return bytes;
}

std::string make_config(const std::vector<std::string>& lines) {
    std::string bytes;
    for (const std::string& line : lines) {
        bytes += line + "\r\n";
    }
    return bytes;
}

std::string expected_banner() {
    const std::string h6(6, '\xC4');
    // Where a line break falls inside the drawing, the cursor is saved before it and restored
    // after it, so the drawing goes on where it stopped.
    return "\x1b[?7h\x1b[40m\x1b[2J\x1b[2;1H\x1b[2C\x1b[0;34m\xDA" + h6 +
           "\x1b[1m[ \x1b[0;36mPlumewhistler v2.20 \x1b[s\r\n"
           "\x1b[u(c) 2026 Plumewhistler Team  \x1b[1;34m]\x1b[0;34m" +
           h6 +
           "\xBF\x1b[3;1H  \xB3\x1b[64C\xB3\x1b[4;1H  \xB3\x1b[64C\x1b[s\r\n"
           "\x1b[u\xB3\x1b[5;1H  \xB3\x1b[64C\xB3\x1b[6;1H  \xB3\x1b[64C\xB3\x1b[7;1H  \xB3\x1b[64C\xB3\x1b[8;1H  "
           "\xB3\x1b[64C\xB3\x1b[9;1H  \xC0\xC4\xC4\xC4\xC4\x1b[s\r\n"
           "\x1b[u" +
           std::string(60, '\xC4') + "\xD9\x1b[0m\r\n";
}

ScratchDir::ScratchDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "plume-test-XXXXXX").string();
    path_ = ::mkdtemp(pattern.data());
}

ScratchDir::~ScratchDir() {
    // The error_code overloads keep a failed clean-up from throwing out of the destructor.
    std::error_code ignored;
    // Give back write permission that a test may have taken away.
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all, std::filesystem::perm_options::add, ignored);
    std::filesystem::remove_all(path_, ignored);
}

bool write_whole(FileSystem& files, const std::string& name, std::string_view bytes, int& error) {
    auto file = files.create_output(name, error);
    return file && file->write(bytes, error) && file->commit(error);
}

bool set_attributes(const std::string& path, int flags) {
    // Reading rights are enough to open a folder too, and O_NONBLOCK keeps a named pipe from
    // blocking the open. The flags given replace the whole set, so 0 clears them.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK);
    const bool set = fd >= 0 && ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    if (fd >= 0) {
        ::close(fd);
    }
    return set;
}

std::string read_file_bytes(const std::string& path) {
    // A missing file gives an empty string, just as an empty one does.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

void write_file_bytes(const std::string& path, std::string_view bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::vector<std::string> list_dir(const std::string& path) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(path)) {
        names.push_back(entry.path().filename().string());
    }
    // The iterator promises no order, so sorting makes the list comparable.
    std::sort(names.begin(), names.end());
    return names;
}

int in_child(const std::function<int()>& body, bool as_nobody) {
    return as_nobody ? in_child_as(kNobody, body) : in_child_as(::geteuid(), body);
}

int in_child_as(uid_t user, const std::function<int()>& body, const std::vector<gid_t>& groups) {
    const pid_t pid = ::fork();
    // Groups go first and the user last, since a process that has given up root may no longer
    // change its groups. Status 126 means the change failed and the body did not run. Leaving by
    // _exit skips the exit handlers and buffers copied from the parent.
    if (pid == 0) {
        // Root's own supplementary groups go too: the user belongs to those
        // asked for alone.
        if (user != ::geteuid() && ::geteuid() == 0 &&
            (::setgroups(groups.size(), groups.data()) != 0 || ::setgid(user) != 0 || ::setuid(user) != 0)) {
            ::_exit(126);
        }
        ::_exit(body());
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    // Just the low eight bits of the body's answer arrive, so 256 reads as 0. Signal 9 gives 137.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

}  // namespace plume::test
