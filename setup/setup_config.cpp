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
    read_config(*file, kSetupReading, config, error);  // what was read stands
    return true;
}

bool write_setup_config(FileSystem& files, const GeneratorConfig& config) {
    int error = 0;
    std::unique_ptr<OutputFile> file = files.create_output(kConfigFileName, error);
    return file && write_config(*file, config, error) && file->commit(error);
}

}  // namespace plume
