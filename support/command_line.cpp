#include "support/command_line.h"

#include <sysexits.h>

#include <string>

#include "support/product_version.h"

namespace plume {
namespace {

void say(OutputStream& stream, const std::string& text) {
    int ignored = 0;
    stream.write(text, ignored);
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
        say(out, usage_line(program) + "\n" + std::string(program.about));
        return EX_OK;
    }
    if (only == "--version") {
        say(out, std::string(program.name) + " " + std::string(kProductVersion) + "\n");
        return EX_OK;
    }
    say(err, usage_line(program));
    return EX_USAGE;
}

}  // namespace plume
