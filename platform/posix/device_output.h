// Output to a device or a FIFO: written in place as the bytes come, since
// neither can be replaced whole.
#pragma once

#include <memory>

#include "platform/file_system.h"
#include "platform/posix/link_following.h"
#include "platform/posix/system_calls.h"

namespace plume {

// Never waits: a FIFO without a reader fails instead of hanging, and so
// does a socket (ENXIO). The name, opened in the folder the walk held,
// must still be the file the walk saw: kErrorChanged otherwise.
std::unique_ptr<OutputFile> open_device_output(const SystemCalls& calls, const OutputTarget& target, int& error);

}  // namespace plume
