#include "setup/setup_config.h"

#include <string>

#include "platform/text_file.h"

namespace plume {
namespace {

constexpr int kLinesRead = 7;

}  // namespace

bool read_setup_config(FileSystem& files, SetupConfig& config) {
    config = SetupConfig{};
    int error = 0;
    std::unique_ptr<InputFile> file = files.open_input(kSetupConfigName, error);
    if (!file) {
        return false;
    }
    TextLineReader reader = make_text_line_reader(*file);
    Text* values[] = {&config.ansi_file_name, &config.ascii_file_name, &config.bbs_code, &config.color_code};
    std::string line;
    for (int i = 0; i < kLinesRead && !reader.at_end; ++i) {
        if (!read_text_line(reader, line, error)) {
            break;  // what was read stands; the rest stays empty
        }
        if (i < 4) {
            *values[i] = Text(line);
        }
    }
    return true;
}

bool write_setup_config(FileSystem& files, const SetupConfig& config) {
    int error = 0;
    std::unique_ptr<OutputFile> file = files.create_output(kSetupConfigName, error);
    if (!file) {
        return false;
    }
    for (const Text* value : {&config.ansi_file_name, &config.ascii_file_name, &config.bbs_code, &config.color_code}) {
        if (!write_text_line(*file, value->view(), error)) {
            return false;
        }
    }
    return file->commit(error);
}

}  // namespace plume
