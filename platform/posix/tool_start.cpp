/*
 * Hands over to the tool's own function only once the standard descriptors are open; if that
 * fails, it returns EX_OSERR without running it.
 */
#include "platform/posix/tool_start.h"

#include <sysexits.h>

#include "platform/posix/signal_restore.h"
#include "platform/posix/standard_descriptors.h"

namespace plume {

int start_tool(int argc, char** argv, int (*run)(const std::vector<std::string>& args)) {
    if (!open_closed_standard_descriptors()) {
        return EX_OSERR;
    }
    ignore_write_signals();
    return run(std::vector<std::string>(argv + 1, argv + argc));
}

}  // namespace plume
