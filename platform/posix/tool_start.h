// What every program does before anything else, in one place: standard
// descriptors that a careless parent closed are opened on /dev/null, and a
// write past the file-size limit or into a closed pipe is an error to tell,
// not a kill.
#pragma once

#include <string>
#include <vector>

namespace plume {

// Prepares the process, then runs `run` on the arguments after the
// program's name and returns its exit status.
int start_tool(int argc, char** argv, int (*run)(const std::vector<std::string>& args));

}  // namespace plume
