// Output to a device or a FIFO: written in place as the bytes come, since
// neither can be replaced whole.
#pragma once

#include <sys/stat.h>

#include <memory>
#include <string>

#include "platform/file_system.h"
#include "platform/posix/system_calls.h"

namespace plume {

// Never waits: a FIFO without a reader fails instead of hanging. The name
// must still be the file `expected` was found as: kErrorChanged otherwise.
std::unique_ptr<OutputFile> open_device_output(const SystemCalls& calls, const std::string& path,
                                               const struct stat& expected, int& error);

}  // namespace plume
