#include "setup/setup_config.h"

#include <memory>

namespace plume {

bool read_setup_config(FileSystem& files, GeneratorConfig& config) {
    config = GeneratorConfig{};
    int error = 0;
    std::unique_ptr<InputFile> file = files.open_input(kSetupReading.file_name, error);
    if (!file) {
        return false;
    }
    if (!read_config(*file, kSetupReading, config, error) && error == kErrorTooLarge) {
        return false;  // no configuration at all, as one that cannot be opened
    }
    return true;  // after a failed read, what was read stands
}

SaveResult write_setup_config(FileSystem& files, const GeneratorConfig& config) {
    int error = 0;
    std::unique_ptr<OutputFile> file = files.create_output(kConfigFileName, error);
    if (!file || !write_config(*file, config, error) || !file->commit(error)) {
        return SaveResult::NotWritten;
    }
    // Saved only once its name is on the disk.
    std::string failed;
    return files.sync_folders(error, failed) ? SaveResult::Saved : SaveResult::NotConfirmed;
}

}  // namespace plume
