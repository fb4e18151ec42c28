// The standard descriptors 0, 1 and 2, open before anything else is: a
// program started with one of them closed (by a careless parent) would
// otherwise hand that number to the first file it opens, and a display or
// PLUME.CFG would take the banner or an error line.
#pragma once

namespace plume {

// /dev/null over each of them that is closed, first thing in each main;
// where /dev/null cannot be opened (a bare chroot, a sandbox), an empty
// file in memory, which takes the number as /dev/null would: nothing to
// read, and what is written to it is seen by no one. False where neither
// could be opened: the program must end then, before it opens a file of
// its own (EX_OSERR, said nowhere, since its error output may be what is
// closed).
[[nodiscard]] bool open_closed_standard_descriptors();

}  // namespace plume
