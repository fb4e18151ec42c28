#include "test_support.h"

#include <dirent.h>
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace plume::test {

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
    std::error_code ignored;
    // Give back write permission that a test may have taken away.
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all, std::filesystem::perm_options::add, ignored);
    std::filesystem::remove_all(path_, ignored);
}

std::string read_file_bytes(const std::string& path) {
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
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace plume::test
