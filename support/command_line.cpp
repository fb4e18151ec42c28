#include "support/command_line.h"

#include <sysexits.h>

#include <string>

#include "platform/file_system.h"
#include "support/product_version.h"

namespace plume {
namespace {

void say(OutputStream& stream, const std::string& text) {
    int ignored = 0;
    stream.write(text, ignored);
}

// The answer on standard output, or, where that cannot be written (a full
// disk, a closed pipe), why not on standard error.
int answer(const ProgramText& program, OutputStream& out, OutputStream& err, const std::string& text) {
    int error = 0;
    if (out.write(text, error)) {
        return EX_OK;
    }
    say(err, std::string(program.name) + ": standard output: " + error_text(error) + "\n");
    return EX_IOERR;
}

std::string usage_line(const ProgramText& program) {
    const std::string mode = program.mode_option.empty() ? "" : " | " + std::string(program.mode_option);
    return "usage: " + std::string(program.name) + " [--help | --version" + mode + "]\n";
}

}  // namespace

bool asks_for_mode(std::span<const char* const> arguments, const ProgramText& program) {
    return !program.mode_option.empty() && arguments.size() == 1 && arguments[0] == program.mode_option;
}

std::optional<int> answer_command_line(std::span<const char* const> arguments, const ProgramText& program,
                                       OutputStream& out, OutputStream& err) {
    if (arguments.empty() || asks_for_mode(arguments, program)) {
        return std::nullopt;
    }
    const std::string_view only = arguments.size() == 1 ? arguments[0] : "";
    if (only == "--help") {
        return answer(program, out, err, usage_line(program) + "\n" + std::string(program.about));
    }
    if (only == "--version") {
        return answer(program, out, err, std::string(program.name) + " " + std::string(kProductVersion) + "\n");
    }
    say(err, usage_line(program));
    return EX_USAGE;
}

}  // namespace plume
