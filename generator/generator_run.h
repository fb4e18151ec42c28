// One run of the generator: banner, configuration, database, both display
// files, each step reported on the status panel.
#pragma once

#include <sysexits.h>

#include <string_view>

#include "platform/clock.h"
#include "platform/console.h"
#include "platform/file_system.h"
#include "platform/output_stream.h"
#include "platform/speaker.h"
#include "support/product_version.h"

namespace plume {

// Exit codes (sysexits.h): every end the run takes itself is EX_OK, also
// after a reported failure; a fatal file error is EX_IOERR, a database
// without one complete record EX_DATAERR.

struct GeneratorPlatform {
    Console& console;
    OutputStream& standard_output;
    OutputStream& standard_error;
    Speaker& speaker;
    Clock& clock;
    FileSystem& files;
    // The current directory, as the messages name it.
    std::string_view directory;
    // True where standard error is not the terminal that shows the panel
    // (no terminal at all, or standard error sent to a file or a pipe):
    // every failure the panel shows is then told there too, in one line.
    bool panel_failures_to_standard_error = false;
    // False where plume has no controlling terminal: the panel is drawn
    // nowhere, and its waits and beeps are left out with it.
    bool panel_watched = true;
    // True where standard error is the journal: each line there carries
    // its priority, and a run that wrote a display says what, at "info".
    bool journal = false;
};

int run_generator(GeneratorPlatform& platform);

// plume --check: what a run would do, in a few lines on standard output,
// with nothing written, drawn or waited for. EX_OK when a run would write
// both displays; else the first failure a run would meet: EX_NOINPUT (a
// missing or unreadable input), EX_DATAERR (no complete record),
// EX_CONFIG (no display named), EX_CANTCREAT (a display that cannot be
// written), EX_IOERR (a read that failed part way).
// The status of a --check that found nothing in a run's way but a display
// whose room it cannot tell (a device other than /dev/null), or records of
// PLUME.DAT that plumedat check flags, which a run would show as read.
inline constexpr int kCheckWarning = 1;

int check_generator(GeneratorPlatform& platform);

}  // namespace plume
