// What the setup program's screens share: the toolkit, the files, and the
// four configuration values as read from PLUME.CFG.
#pragma once

#include "platform/file_system.h"
#include "setup/setup_config.h"
#include "ui/ui.h"

namespace plume {

struct SetupContext {
    Ui& ui;
    FileSystem& files;
    GeneratorConfig config;
};

}  // namespace plume
