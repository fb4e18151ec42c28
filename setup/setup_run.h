// One run of the setup program: take over the screen, draw the backdrop
// and title panel, run the main menu, and give the screen back.
#pragma once

#include "platform/file_system.h"
#include "ui/ui.h"

namespace plume {

int run_setup(Ui& ui, FileSystem& files);

}  // namespace plume
