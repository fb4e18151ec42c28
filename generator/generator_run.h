// One run of the generator: banner, configuration, database, both display
// files, each step reported on the status panel.
#pragma once

#include <string_view>

#include "platform/clock.h"
#include "platform/console.h"
#include "platform/file_system.h"
#include "platform/output_stream.h"
#include "platform/speaker.h"
#include "support/product_version.h"

namespace plume {

// Exit codes: every end the run takes itself is 0, also after a reported
// failure; a fatal file error is 74 (EX_IOERR), a database without one
// complete record 65 (EX_DATAERR).
inline constexpr int kExitOk = 0;
inline constexpr int kExitDataError = 65;
inline constexpr int kExitIoError = 74;

struct GeneratorPlatform {
    Console& console;
    OutputStream& standard_output;
    OutputStream& standard_error;
    Speaker& speaker;
    Clock& clock;
    FileSystem& files;
};

int run_generator(GeneratorPlatform& platform);

}  // namespace plume
