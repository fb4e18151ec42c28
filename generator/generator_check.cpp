// plume --check: a run's inputs read as the run reads them and its outputs
// looked at, nothing written.
#include <sysexits.h>

#include <algorithm>
#include <string>

#include "config/bbs_types.h"
#include "config/color_schemes.h"
#include "config/config_file.h"
#include "generator/ansi_display.h"
#include "generator/ascii_display.h"
#include "generator/display_names.h"
#include "generator/generator_run.h"
#include "generator/thought_database.h"
#include "support/console_helpers.h"
#include "support/text_helpers.h"

namespace plume {
namespace {

struct Check {
    GeneratorPlatform& p;
    std::string report;
    int exit_code = EX_OK;         // the first failure a run would meet
    bool cannot_tell = false;      // a display whose room no look can tell
    bool flawed_database = false;  // records that plumedat check flags, which a run shows as read
};

void say(Check& check, std::string_view line) {
    check.report += line;
    check.report += '\n';
}

// Each failure gets its line, but only the first sets the exit code: EX_CONFIG for the ANSI
// display followed by EX_CANTCREAT for the ASCII one leaves EX_CONFIG.
void fail(Check& check, int exit_code, std::string_view line) {
    say(check, line);
    if (check.exit_code == EX_OK) {
        check.exit_code = exit_code;
    }
}

// Table labels carry blanks up to the width of plumecfg's field, which would otherwise stand at
// the end of the report's line.
std::string label_of(std::string_view field_label) {
    return trim_trailing_blanks(Text(field_label)).to_string();
}

// A file that a run looks for: false after saying that it is not there
// (66), or why looking failed (74).
bool check_found(Check& check, std::string_view name, std::string_view label) {
    int error = 0;
    if (file_exists(check.p.files, name, error)) {
        return true;
    }
    // A false result covers both a missing file and a failed lookup; the error code, zero or not,
    // tells them apart.
    if (error != 0) {
        fail(check, EX_IOERR, std::string(label) + ": cannot look it up: " + error_text(error));
    } else {
        fail(check, EX_NOINPUT, std::string(label) + ": not found in " + printable(check.p.directory));
    }
    return false;
}

// Step 2 of a run: PLUME.CFG.
bool check_configuration(Check& check, GeneratorConfig& config) {
    const std::string_view name = kGeneratorReading.file_name;
    if (!check_found(check, name, "PLUME.CFG")) {
        return false;
    }
    int error = 0;
    const std::unique_ptr<InputFile> file = check.p.files.open_input(name, error);
    if (!file) {
        fail(check, EX_NOINPUT, "PLUME.CFG: cannot open: " + error_text(error));
        return false;
    }
    // Read by the generator's own rules, so the values are trimmed here just as they are when a
    // run uses them.
    if (!read_config(*file, kGeneratorReading, config, error)) {
        // Too large to be one is as unreadable as a file that cannot be opened.
        fail(check, error == kErrorTooLarge ? EX_NOINPUT : EX_IOERR, "PLUME.CFG: cannot read: " + error_text(error));
        // Some values may already be filled in at this point; the caller stops on false and does
        // not look at them.
        return false;
    }
    say(check, "PLUME.CFG: " + shown_path(check.p.directory, check.p.files.resolved_name(name)));
    return true;
}

// Step 3 of a run: PLUME.DAT, without a pick; `longest` is the thought
// whose displays are the largest the run can write.
bool check_database(Check& check, ThoughtRecord& longest) {
    if (!check_found(check, kThoughtDatabaseName, "PLUME.DAT")) {
        return false;
    }
    int error = 0;
    ThoughtDatabase database;
    if (!open_thought_database(check.p.files, database, error)) {
        fail(check, EX_NOINPUT, "PLUME.DAT: cannot open: " + error_text(error));
        return false;
    }
    std::uint64_t count = 0;
    if (!count_thoughts(database, count, error)) {
        fail(check, EX_IOERR, "PLUME.DAT: cannot get its size: " + error_text(error));
        return false;
    }
    if (count == 0) {
        fail(check, EX_DATAERR, "PLUME.DAT: holds no complete 71-byte record");
        return false;
    }
    DatabaseSurvey survey;
    if (!survey_thoughts(database, survey, error)) {
        fail(check, EX_IOERR, "PLUME.DAT: cannot read: " + error_text(error));
        return false;
    }
    longest = survey.longest;
    std::string counted =
        std::to_string(std::min<std::uint64_t>(count, kMaxThoughts)) + (count == 1 ? " thought" : " thoughts");
    if (count > kMaxThoughts) {
        counted +=
            " (of " + std::to_string(count) + " records: plume reads the first " + std::to_string(kMaxThoughts) + ")";
    }
    say(check, "PLUME.DAT: " + shown_path(check.p.directory, check.p.files.resolved_name(kThoughtDatabaseName)) + ", " +
                   counted);
    // What plumedat check flags: another program's file fails a run that
    // picks one of its records; a few flawed records are shown as read.
    if (is_foreign_database(survey)) {
        fail(check, EX_DATAERR, "PLUME.DAT: " + std::string(kForeignDatabase));
    }
    if (survey.defects > 0) {
        say(check, "PLUME.DAT: " + std::to_string(survey.defects) +
                       (survey.defects == 1 ? " record holds" : " records hold") +
                       " no thought that plumedat writes, the first " + survey.first_defect);
        check.flawed_database = true;
    }
    if (survey.trailing_bytes > 0) {
        say(check,
            "PLUME.DAT: " + std::to_string(survey.trailing_bytes) + " trailing bytes after the last complete record");
        check.flawed_database = true;
    }
    return true;
}

std::string way_text(const OutputPlan& plan) {
    switch (plan.way) {
        case OutputWay::Replace:
            return "replaced by rename";
        case OutputWay::RewriteInPlace:
            return "rewritten in place: " +
                   (plan.reason.empty() ? std::string("its folder allows no new file") : plan.reason);
        case OutputWay::WriteToDevice:
            return plan.room_unknown ? "written in place: a device, which only a write can tell the room of"
                                     : "written in place: a device or a FIFO";
        case OutputWay::None:
            break;
    }
    return "not written";
}

// Steps 4 and 5 of a run: one display file, for output of at most `size`
// bytes.
// `first`: the display a run makes before this one, which this one's name
// must not reach; empty for the first.
void check_display(Check& check, std::string_view label, const Text& name, const Text& other, std::size_t size,
                   std::string_view first = {}) {
    const std::string heading = std::string(label) + " display: ";
    if (name.empty()) {
        // One kind of display is a board's choice; neither is no board.
        if (other.empty()) {
            fail(check, EX_CONFIG, heading + "not written: PLUME.CFG names none");
        } else {
            say(check, heading + "none named");
        }
        return;
    }
    const std::string_view opened = opened_name(name);
    const std::string shown = shown_path(check.p.directory, check.p.files.resolved_name(opened));
    if (names_reach_one_file(check.p.files, first, opened)) {
        fail(check, EX_CONFIG, heading + shown + ", not written: " + std::string(kSameFileAsAnsi));
        return;
    }
    if (const std::optional<std::string> refusal = display_refusal(check.p.files, opened)) {
        fail(check, EX_CANTCREAT, heading + shown + ", not written: " + *refusal);
        return;
    }
    const OutputPlan plan = check.p.files.plan_output(opened, size);
    if (plan.way == OutputWay::None) {
        fail(check, EX_CANTCREAT, heading + shown + ", not written: " + error_text(plan.error));
        return;
    }
    // A new file takes no other's place.
    int lookup_error = 0;
    const bool created = (plan.way == OutputWay::Replace || plan.way == OutputWay::RewriteInPlace) &&
                         !check.p.files.exists(opened, lookup_error) && lookup_error == 0;
    say(check, heading + shown + ", " + (created ? std::string("created") : way_text(plan)));
    check.cannot_tell = check.cannot_tell || plan.room_unknown;
}

// The largest ANSI display of the thought, over the layouts the scheme can
// draw.
std::size_t largest_ansi_display(BbsType type, ColorScheme scheme, const ThoughtRecord& thought) {
    if (scheme != ColorScheme::Random) {
        RandomGenerator unused;  // only Random draws
        return ansi_display_bytes(type, resolve_color_scheme(scheme, unused), thought, kProductVersion).size();
    }
    std::size_t largest = 0;
    for (ColorLayout layout : {ColorLayout::White, ColorLayout::Blue, ColorLayout::Red, ColorLayout::Purple}) {
        largest = std::max(largest, ansi_display_bytes(type, layout, thought, kProductVersion).size());
    }
    return largest;
}

}  // namespace

int check_generator(GeneratorPlatform& platform) {
    Check check{.p = platform, .report = {}, .exit_code = EX_OK, .cannot_tell = false, .flawed_database = false};
    GeneratorConfig config;
    ThoughtRecord longest;
    if (check_configuration(check, config) && check_database(check, longest)) {
        const BbsType type = bbs_type_from_code(config.bbs_code);
        const ColorScheme scheme = color_scheme_from_code(config.color_code);
        // Named as plumecfg's fields show them.
        const std::string_view bbs = bbs_type_entry(type).field_label;
        say(check, "BBS type: " + label_of(bbs.empty() ? "None" : bbs));
        say(check, "colour scheme: " + label_of(color_scheme_entry(scheme).field_label));
        check_display(check, "ANSI", config.ansi_file_name, config.ascii_file_name,
                      largest_ansi_display(type, scheme, longest));
        check_display(check, "ASCII", config.ascii_file_name, config.ansi_file_name,
                      ascii_display_bytes(type, longest, kProductVersion).size(), opened_name(config.ansi_file_name));
    }
    int error = 0;
    if (!platform.standard_output.write(check.report, error)) {
        int ignored = 0;
        platform.standard_error.write("plume: standard output: cannot write: " + error_text(error) + "\n", ignored);
        return EX_IOERR;
    }
    // Nothing stands in a run's way that a look can see, but a device's
    // room: monitoring's warning (as Nagios plugins and their kin end).
    return check.exit_code == EX_OK && (check.cannot_tell || check.flawed_database) ? kCheckWarning : check.exit_code;
}

}  // namespace plume
