// The main menu (Edit Configuration, About) and the about box.
#pragma once

#include "setup/setup_context.h"

namespace plume {

void run_main_menu(SetupContext& setup);
void show_about_box(Ui& ui);

}  // namespace plume
