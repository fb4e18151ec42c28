// PLUME.CFG as both programs read it: any bytes, no crash, and the values
// keep to their limits.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "config/bbs_types.h"
#include "config/color_schemes.h"
#include "config/config_file.h"
#include "platform/memory/memory_file_system.h"
#include "setup/setup_config.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    plume::MemoryFileSystem files;
    files.add_file("PLUME.CFG", std::string(reinterpret_cast<const char*>(data), size));
    int error = 0;
    auto file = files.open_input(plume::kGeneratorReading.file_name, error);
    plume::GeneratorConfig config;
    if (!file) {
        std::abort();
    }
    // A file over the limit is refused unread; any other is read.
    const bool too_large = size > plume::kMaxConfigBytes;
    if (plume::read_config(*file, plume::kGeneratorReading, config, error) == too_large ||
        (too_large && error != plume::kErrorTooLarge)) {
        std::abort();
    }
    for (const plume::Text* value :
         {&config.ansi_file_name, &config.ascii_file_name, &config.bbs_code, &config.color_code}) {
        if (!value->empty() && (value->view().front() == ' ' || value->view().back() == ' ')) {
            std::abort();  // values are trimmed
        }
    }
    plume::bbs_type_from_code(config.bbs_code);
    plume::color_scheme_from_code(config.color_code);
    plume::GeneratorConfig setup;
    if (plume::read_setup_config(files, setup) == too_large) {
        std::abort();
    }
    return 0;
}
