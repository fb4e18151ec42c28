// The standard descriptors 0, 1 and 2, open before anything else is: a
// program started with one of them closed (by a careless parent) would
// otherwise hand that number to the first file it opens, and a display or
// PLUME.CFG would take the banner or an error line.
#pragma once

namespace plume {

// /dev/null over each of them that is closed; first thing in each main.
void open_closed_standard_descriptors();

}  // namespace plume
