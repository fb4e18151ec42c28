// Shared fixtures of the tests: screen reading, database records and
// scratch folders.
#pragma once

#include <sys/types.h>

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file_system.h"
#include "platform/text_screen.h"

namespace plume::test {

// A screen a test expects, filled in by hand: blanks in light grey on
// black until told otherwise.
struct ExpectedScreen {
    std::array<Cell, kScreenCells> cells{};
    Cell& at(int column, int row);
    void put(int column, int row, std::string_view text, std::uint8_t attribute);
    void shade(int column, int row);  // a drop shadow: dark grey on black
};

enum class CellMatch {
    Exact,    // character and attribute
    Visible,  // character and background, and the text colour where the glyph is no blank
};

// Compares rows 1 to `last_row` cell by cell; each of the first five cells
// that differ is reported as a failure of its own, then their count.
void expect_screen(const TextScreen& screen, const ExpectedScreen& expected, const std::string& what,
                   CellMatch match = CellMatch::Exact, int last_row = kScreenRows);

// The characters of a screen row from `first` to `last` (1-based, inclusive).
std::string row_text(const TextScreen& screen, int row, int first = 1, int last = kScreenColumns);

// One 71-byte record per thought, filler zero bytes.
std::string make_database(const std::vector<std::string>& thoughts);
std::string make_record(std::string_view thought, char filler = '\0');

// PLUME.CFG lines joined with CR LF.
std::string make_config(const std::vector<std::string>& lines);

// The generator's banner spelled out byte for byte, independent of its code.
std::string expected_banner();

// A fresh folder under the test temp directory, removed by the destructor.
class ScratchDir {
public:
    ScratchDir();
    ~ScratchDir();
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;
    const std::string& path() const { return path_; }
    std::string file(std::string_view name) const { return path_ + "/" + std::string(name); }

private:
    std::string path_;
};

std::string read_file_bytes(const std::string& path);
// An output written whole and committed; false with `error` at the step
// that failed.
bool write_whole(FileSystem& files, const std::string& name, std::string_view bytes, int& error);
// chattr's attributes of a file or folder, on its file system; false where
// they cannot be set (no root, or a file system that keeps none).
bool set_attributes(const std::string& path, int flags);
void write_file_bytes(const std::string& path, std::string_view bytes);
// Names in a folder, sorted, without "." and "..".
std::vector<std::string> list_dir(const std::string& path);

// The user that runs what must meet permissions as a sysop does, where the
// tests run as root, and a second one, who plants what a hostile local
// user could (neither needs an entry in the password file).
inline constexpr uid_t kNobody = 65534;
inline constexpr uid_t kSecondUser = 65533;

// Runs `body` in a forked child and gives back its answer, or 128 + the
// signal that ended it. With `as_nobody`, the child runs as kNobody where
// the tests run as root, so that permissions bind as for a sysop.
int in_child(const std::function<int()>& body, bool as_nobody = false);
// The same as `user` (its own group, and `groups` beside it), where the
// tests run as root.
int in_child_as(uid_t user, const std::function<int()>& body, const std::vector<gid_t>& groups = {});

}  // namespace plume::test
