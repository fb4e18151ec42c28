// The configuration editor: the four settings of PLUME.CFG in a window,
// changed with the line editor, the BBS type pick list and the colour
// cycle, saved on leaving when the operator says so.
#pragma once

#include "setup/setup_context.h"

namespace plume {

void edit_configuration(SetupContext& setup);

void load_setup_config(SetupContext& setup);
void save_setup_config(SetupContext& setup);
// True when the stored BBS type code was replaced.
bool pick_bbs_type(SetupContext& setup);

// 29-character names for the codes; "None" for a code not in the table.
std::string_view bbs_type_name(const Text& code);
std::string_view color_scheme_name(const Text& code);
Text next_color_code(const Text& code);

}  // namespace plume
