// One record of what the memory console and the memory speaker did, in the
// order they did it, so that a test sees a beep before or after a text.
#pragma once

#include <string>
#include <vector>

namespace plume {

struct EventLog {
    // "text <what was written>", "tone <Hz>", "silence", "delay <ms>".
    std::vector<std::string> events;
};

}  // namespace plume
