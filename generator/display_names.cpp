/*
 * Settles whether a display name may be written and how messages show it. The callers cut the name
 * with opened_name first, so the checks see the same characters that are then opened.
 */
#include "generator/display_names.h"

#include <algorithm>
#include <cstdint>

#include "config/config_file.h"
#include "config/dos_paths.h"
#include "generator/thought_database.h"
#include "platform/cp437.h"
#include "platform/path_case.h"
#include "support/text_helpers.h"

namespace plume {
namespace {

bool has_control_byte(std::string_view name) {
    return std::any_of(name.begin(), name.end(),
                       [](char ch) { return is_control_byte(static_cast<std::uint8_t>(ch)); });
}

}  // namespace

std::string_view opened_name(const Text& name) {
    return name.view().substr(0, kMaxOpenedName);
}

std::optional<std::string> display_refusal(FileSystem& files, std::string_view name) {
    // The tests on the name's own characters come before the file lookups, and the first reason
    // found is the one returned.
    if (has_control_byte(name)) {
        return "the name holds a control character";
    }
    if (is_dos_path(name)) {
        return std::string(kDosPathReason);
    }
    if (files.same_file(name, kGeneratorReading.file_name)) {
        return "it is PLUME.CFG";
    }
    if (files.same_file(name, kThoughtDatabaseName)) {
        return "it is PLUME.DAT";
    }
    return std::nullopt;
}

// An empty name reaches nothing, which lets check_display pass none for the first display. The
// plan is asked for 0 bytes because only its way matters here.
bool names_reach_one_file(FileSystem& files, std::string_view a, std::string_view b) {
    // A device takes both in turn as it takes any bytes (both names
    // /dev/null: a board that shows neither).
    return !a.empty() && !b.empty() &&
           (files.same_file(a, b) || equal_ignoring_case(files.resolved_name(a), files.resolved_name(b))) &&
           files.plan_output(b, 0).way != OutputWay::WriteToDevice;
}

std::string shown_path(std::string_view directory, std::string path) {
    // The empty test must come first, since front() needs a character. "a.ans" under "/bbs"
    // becomes "/bbs/a.ans".
    if (path.empty() || path.front() != '/') {
        path.insert(0, std::string(directory) + "/");
    }
    return printable(path);
}

}  // namespace plume
