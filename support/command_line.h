// The command lines of the programs, in one shape: --help and --version
// alone are answered on standard output (exit 0, or 74 with a line on
// standard error where it cannot be written), and a command line that is
// not the program's own is refused with its usage on standard error (exit
// 64) before anything is read or written. plume and plumecfg take no
// arguments but their mode option (plume's --check); plumedat and
// plumeview parse their own after these.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "platform/file_system.h"
#include "platform/output_stream.h"

namespace plume {

struct ProgramText {
    std::string_view name;   // "plume"
    std::string_view about;  // what it reads and writes, and where its manual is
    // An option that runs the program another way ("--check"); empty: none.
    std::string_view mode_option = {};
};

// A tool with a command line of its own: its usage (one or more lines,
// each ended) and what --help tells after it.
struct ToolText {
    std::string_view name;   // "plumedat"
    std::string_view usage;  // "usage: plumedat build ...\n"
    std::string_view help;
};

// The exit status where the arguments are --help or --version alone;
// nothing otherwise.
std::optional<int> answer_help_or_version(std::span<const std::string> arguments, const ToolText& tool,
                                          OutputStream& out, OutputStream& err);
// The usage on standard error: EX_USAGE.
int refuse_usage(const ToolText& tool, OutputStream& err);
// One line "NAME: TEXT" on standard error; `exit_code` back.
int complain(const ToolText& tool, OutputStream& err, int exit_code, std::string_view text);

// Makes the names that a tool's outputs took durable: EX_OK, or EX_IOERR
// after the line "NAME: OUTPUT: written, but the disk did not confirm its
// folder: REASON".
int confirm_written(const ToolText& tool, OutputStream& err, FileSystem& files);

// True when the arguments are the program's mode option alone.
bool asks_for_mode(std::span<const char* const> arguments, const ProgramText& program);

// Nothing when the run goes on (no arguments, or the mode option); else the exit status, after
// the usage or the version on `out` (EX_OK) or one usage line on `err`
// (EX_USAGE).
std::optional<int> answer_command_line(std::span<const char* const> arguments, const ProgramText& program,
                                       OutputStream& out, OutputStream& err);

}  // namespace plume
