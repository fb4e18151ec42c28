/*
 * Answers the command-line forms that the programs share and writes their usage, version and error
 * texts. Both option parsers end in answer_option, which gives an exit status once it has answered
 * and nothing otherwise. answer_command_line then refuses what is left over, while
 * answer_help_or_version hands it back to its caller.
 */
#include "support/command_line.h"

#include <sysexits.h>

#include <string>

#include "platform/file_system.h"
#include "support/product_version.h"
#include "support/text_helpers.h"

namespace plume {
namespace {

// A failed write is dropped: there is no further stream to report it on, and the caller's exit
// status still tells of the problem.
void say(OutputStream& stream, const std::string& text) {
    int ignored = 0;
    stream.write(text, ignored);
}

// The answer on standard output, or, where that cannot be written (a full
// disk, a closed pipe), why not on standard error.
int answer(std::string_view name, OutputStream& out, OutputStream& err, const std::string& text) {
    int error = 0;
    if (out.write(text, error)) {
        return EX_OK;
    }
    say(err, std::string(name) + ": standard output: " + error_text(error) + "\n");
    return EX_IOERR;
}

std::string version_line(std::string_view name) {
    return std::string(name) + " " + std::string(kProductVersion) + "\n";
}

// --help or --version answered, for any program's texts; nothing for any
// other argument.
std::optional<int> answer_option(std::string_view only, const ToolText& tool, OutputStream& out, OutputStream& err) {
    if (only == "--help") {
        return answer(tool.name, out, err, std::string(tool.usage) + "\n" + std::string(tool.help));
    }
    if (only == "--version") {
        return answer(tool.name, out, err, version_line(tool.name));
    }
    return std::nullopt;
}

// For the name plume and the mode option --check this gives "usage: plume [--help | --version |
// --check]"; without a mode option the last choice is left out.
std::string usage_line(const ProgramText& program) {
    const std::string mode = program.mode_option.empty() ? "" : " | " + std::string(program.mode_option);
    return "usage: " + std::string(program.name) + " [--help | --version" + mode + "]\n";
}

}  // namespace

// Without the test for an empty mode option, a program that has none would take a single empty
// argument as its mode.
bool asks_for_mode(std::span<const char* const> arguments, const ProgramText& program) {
    return !program.mode_option.empty() && arguments.size() == 1 && arguments[0] == program.mode_option;
}

std::optional<int> answer_command_line(std::span<const char* const> arguments, const ProgramText& program,
                                       OutputStream& out, OutputStream& err) {
    if (arguments.empty() || asks_for_mode(arguments, program)) {
        return std::nullopt;
    }
    // ToolText holds only views, so this string must stay alive until refuse_usage has written it.
    const std::string usage = usage_line(program);
    const ToolText text{.name = program.name, .usage = usage, .help = program.about};
    // Only a lone argument can be an option: "--help --version" together matches neither and ends
    // in the usage refusal.
    if (const std::optional<int> answered = answer_option(arguments.size() == 1 ? arguments[0] : "", text, out, err)) {
        return answered;
    }
    return refuse_usage(text, err);
}

std::optional<int> answer_help_or_version(std::span<const std::string> arguments, const ToolText& tool,
                                          OutputStream& out, OutputStream& err) {
    return arguments.size() == 1 ? answer_option(arguments[0], tool, out, err) : std::nullopt;
}

int refuse_usage(const ToolText& tool, OutputStream& err) {
    say(err, std::string(tool.usage));
    return EX_USAGE;
}

int complain(const ToolText& tool, OutputStream& err, int exit_code, std::string_view text) {
    say(err, std::string(tool.name) + ": " + std::string(text) + "\n");
    return exit_code;
}

int confirm_written(const ToolText& tool, OutputStream& err, FileSystem& files) {
    int error = 0;
    std::string failed;
    if (files.sync_folders(error, failed)) {
        return EX_OK;
    }
    // sync_folders names the output in `failed`; printable keeps control bytes in that name off
    // the terminal.
    return complain(tool, err, EX_IOERR,
                    printable(failed) + ": " + std::string(kFolderNotConfirmed) + ": " + error_text(error));
}

}  // namespace plume
