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
    return "usage: " + std::string(program.name) + " [--help | --version]\n";
}

}  // namespace

std::optional<int> answer_command_line(std::span<const char* const> arguments, const ProgramText& program,
                                       OutputStream& out, OutputStream& err) {
    if (arguments.empty()) {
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
