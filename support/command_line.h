// The command line of plume and plumecfg: neither takes arguments, but
// each answers --help and --version alone, takes its own mode option
// alone (plume's --check), and refuses anything else before it reads or
// writes a file.
#pragma once

#include <optional>
#include <span>
#include <string_view>

#include "platform/output_stream.h"

namespace plume {

struct ProgramText {
    std::string_view name;   // "plume"
    std::string_view about;  // what it reads and writes, and where its manual is
    // An option that runs the program another way ("--check"); empty: none.
    std::string_view mode_option = {};
};

// True when the arguments are the program's mode option alone.
bool asks_for_mode(std::span<const char* const> arguments, const ProgramText& program);

// Nothing when the run goes on (no arguments, or the mode option); else the exit status, after
// the usage or the version on `out` (EX_OK) or one usage line on `err`
// (EX_USAGE).
std::optional<int> answer_command_line(std::span<const char* const> arguments, const ProgramText& program,
                                       OutputStream& out, OutputStream& err);

}  // namespace plume
