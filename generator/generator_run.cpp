#include "generator/generator_run.h"

#include <optional>
#include <string>
#include <vector>

#include "config/config_file.h"
#include "generator/ansi_display.h"
#include "generator/ascii_display.h"
#include "generator/banner.h"
#include "generator/bbs_codes.h"
#include "generator/display_names.h"
#include "generator/random_generator.h"
#include "generator/thought_database.h"
#include "platform/cp437.h"
#include "platform/pc_colors.h"
#include "support/console_helpers.h"
#include "support/text_helpers.h"

namespace plume {
namespace {

constexpr int kStepWaitMs = 500;
constexpr int kMessageWaitMs = 2000;
// The journal's priorities (sd-daemon(3)).
constexpr std::string_view kJournalError = "<3>";
constexpr std::string_view kJournalNotice = "<5>";
constexpr std::string_view kJournalInfo = "<6>";

struct Run {
    GeneratorPlatform& p;
    GeneratorConfig config;
    ThoughtRecord thought;
    RandomGenerator random;
    std::vector<std::string> written;  // the display files completed, as opened
};

// The panel's pauses and beeps are for a reader; where nobody sees the
// panel they would only hold up the job.
void wait_for_reader(Run& run, int milliseconds) {
    if (run.p.panel_watched) {
        run.p.speaker.delay(milliseconds);
    }
}

void beep(Run& run) {
    if (run.p.panel_watched) {
        error_beep(run.p.speaker);
    }
}

void show_status(Run& run, int column, int row, int color, std::string_view text) {
    run.p.console.move_cursor(column, row);
    run.p.console.set_text_color(color);
    run.p.console.write_text(text);
    run.p.console.write_line_end();
}

void show_step(Run& run, int row, std::string_view text) {
    show_status(run, 5, row, pc::kWhite, text);
    wait_for_reader(run, kStepWaitMs);
}

void show_display_message(Run& run, int row, std::string_view text) {
    run.p.console.move_cursor(6, row);
    beep(run);
    run.p.console.set_text_color(pc::kLightRed);
    run.p.console.write_text(text);
    wait_for_reader(run, kMessageWaitMs);
}

std::string unable_to_create(const Text& name) {
    return "Plumewhistler was unable to create " + name.to_string();
}

void write_log_line(Run& run, std::string_view priority, std::string_view text) {
    int ignored = 0;
    const std::string prefix = run.p.journal ? std::string(priority) : std::string();
    run.p.standard_error.write(prefix + "plume: " + std::string(text) + "\n", ignored);
}

void write_error_line(Run& run, std::string_view text) {
    write_log_line(run, kJournalError, text);
}

// A failure that the panel shows, told on standard error too where nobody
// sees the panel.
void report(Run& run, std::string_view text, std::string_view priority = kJournalError) {
    if (run.p.panel_failures_to_standard_error) {
        write_log_line(run, priority, text);
    }
}

// One line on standard error; the panel's cursor goes below the panel
// first, so that the line does not land inside it.
int fail(Run& run, int exit_code, std::string_view file, std::string_view what, int error) {
    run.p.console.move_cursor(1, 23);
    std::string line = std::string(file) + ": " + std::string(what);
    if (error != 0) {
        line += ": ";
        line += error_text(error);
    }
    write_error_line(run, line);
    return exit_code;
}

struct DisplayKind {
    std::string_view label;  // as the messages name the file
    int unable_row;          // of the message for a file that cannot be created
    bool made_second;        // after the other display, which its name must not reach
};

constexpr DisplayKind kAnsiDisplay{.label = "ANSI", .unable_row = 17, .made_second = false};
constexpr DisplayKind kAsciiDisplay{.label = "ASCII", .unable_row = 18, .made_second = true};
constexpr int kNoNameRow = 18;

// The display file created, or null once the panel (and standard error,
// where that is not the panel) said why it was not.
std::unique_ptr<OutputFile> create_display(Run& run, const Text& name, const Text& other, const DisplayKind& kind) {
    if (name.empty()) {
        show_display_message(run, kNoNameRow,
                             "Plumewhistler was unable to create your " + std::string(kind.label) + " Display File");
        // A board of one kind of display names only that one: a notice, the
        // run does all that was asked; both unnamed is an error.
        report(run, "no " + std::string(kind.label) + " display file is named in PLUME.CFG",
               other.empty() ? kJournalError : kJournalNotice);
        return nullptr;
    }
    const std::string_view opened = opened_name(name);
    std::optional<std::string> reason = display_refusal(run.p.files, opened);
    // Written twice, the one file would end as the second display alone.
    if (!reason && kind.made_second && names_reach_one_file(run.p.files, opened_name(other), opened)) {
        reason = std::string(kSameFileAsAnsi);
    }
    std::unique_ptr<OutputFile> file;
    if (!reason) {
        int error = 0;
        file = run.p.files.create_output(opened, error);
        if (!file) {
            reason = error_text(error);
        }
    }
    if (!file) {
        show_display_message(run, kind.unable_row, unable_to_create(name));
        // Named as it resolves, as --check and the journal's success line name it.
        report(run, "cannot create " + shown_path(run.p.directory, run.p.files.resolved_name(opened)) + ": " +
                        reason.value_or(std::string()));
    }
    return file;
}

void note_written(Run& run, const Text& name) {
    run.written.emplace_back(opened_name(name));
}

// A display's name as a line shows it: its letter case found. Resolved
// only for a line, since that lists its folder once more.
std::string shown_name(Run& run, const std::string& opened) {
    return shown_path(run.p.directory, run.p.files.resolved_name(opened));
}

// The journal's line of a run that wrote a display: what it wrote, and the
// thought that callers now see.
void log_written(Run& run) {
    if (run.written.empty() || !run.p.journal) {
        return;
    }
    std::string files = shown_name(run, run.written.front());
    for (std::size_t i = 1; i < run.written.size(); ++i) {
        files += " and " + shown_name(run, run.written[i]);
    }
    write_log_line(run, kJournalInfo, "wrote " + files + ": \"" + cp437_glyphs_to_utf8(run.thought.view()) + "\"");
}

// Each step returns the exit code that ends the run, or nothing to go on.
using StepResult = std::optional<int>;

// Step 2: PLUME.CFG.
StepResult read_configuration(Run& run) {
    int error = 0;
    if (!file_exists(run.p.files, kGeneratorReading.file_name, error)) {
        if (error != 0) {
            return fail(run, EX_IOERR, kGeneratorReading.file_name, "cannot look it up", error);
        }
        beep(run);
        beep(run);
        show_status(run, 5, 8, pc::kWhite, "ERROR! - PLUME.CFG was not found!          ");
        report(run, "PLUME.CFG not found in " + printable(run.p.directory));
        return EX_OK;
    }
    std::unique_ptr<InputFile> file = run.p.files.open_input(kGeneratorReading.file_name, error);
    if (!file) {
        return fail(run, EX_IOERR, kGeneratorReading.file_name, "cannot open", error);
    }
    show_step(run, 4, " Reading PLUME.CFG       ");
    if (!read_config(*file, kGeneratorReading, run.config, error)) {
        return fail(run, EX_IOERR, kGeneratorReading.file_name, "cannot read", error);
    }
    return std::nullopt;
}

// Step 3: PLUME.DAT and the pick.
// A picked record that is no thought: where most have no length a thought
// has, the file is another program's (an index of strfile's copied as
// PLUME.DAT), whose bytes would go into both displays; a stray one in a
// database of plumedat's is shown as it always was.
StepResult check_foreign_database(Run& run, ThoughtDatabase& database) {
    int error = 0;
    DatabaseSurvey survey;
    if (!survey_thoughts(database, survey, error)) {
        return fail(run, EX_IOERR, kThoughtDatabaseName, "cannot read", error);
    }
    if (is_foreign_database(survey)) {
        return fail(run, EX_DATAERR, kThoughtDatabaseName, kForeignDatabase, 0);
    }
    return std::nullopt;
}

StepResult read_thought(Run& run) {
    int error = 0;
    if (!file_exists(run.p.files, kThoughtDatabaseName, error)) {
        if (error != 0) {
            return fail(run, EX_IOERR, kThoughtDatabaseName, "cannot look it up", error);
        }
        beep(run);
        show_status(run, 5, 8, pc::kWhite, "ERROR! - PLUME.DAT was not found");
        report(run, "PLUME.DAT not found in " + printable(run.p.directory));
        return EX_OK;
    }
    seed_random_from_clock(run.random, run.p.clock);
    show_step(run, 5, " Reading PLUME.DAT       ");
    ThoughtDatabase database;
    if (!open_thought_database(run.p.files, database, error)) {
        run.p.console.clear_screen();
        run.p.console.set_text_color(pc::kYellow);
        run.p.console.write_text("*FATAL* error: PLUME.DAT missing or invalid!");
        run.p.console.write_line_end();
        beep(run);
        report(run, "cannot open PLUME.DAT: " + error_text(error));
        return EX_OK;
    }
    std::uint64_t count = 0;
    if (!count_thoughts(database, count, error)) {
        return fail(run, EX_IOERR, kThoughtDatabaseName, "cannot get its size", error);
    }
    switch (pick_thought(database, count, run.random, run.thought, error)) {
        case PickResult::Picked:
            return std::nullopt;
        case PickResult::PickedNoThought:
            return check_foreign_database(run, database);
        case PickResult::NoCompleteRecord:
            return fail(run, EX_DATAERR, kThoughtDatabaseName, "holds no complete 71-byte record", 0);
        case PickResult::CameUpShort:
            return fail(run, EX_IOERR, kThoughtDatabaseName, "cannot read: the file came up short", 0);
        case PickResult::ReadFailed:
            break;
    }
    return fail(run, EX_IOERR, kThoughtDatabaseName, "cannot read", error);
}

// Step 4: the ANSI display.
StepResult make_ansi_display(Run& run) {
    const Text& name = run.config.ansi_file_name;
    const std::unique_ptr<OutputFile> file = create_display(run, name, run.config.ascii_file_name, kAnsiDisplay);
    if (!file) {
        return std::nullopt;
    }
    int error = 0;
    const BbsType type = bbs_type_from_code(run.config.bbs_code);
    const std::optional<ColorLayout> layout =
        resolve_color_scheme(color_scheme_from_code(run.config.color_code), run.random);
    if (!file->write(ansi_display_bytes(type, layout, run.thought, kProductVersion), error)) {
        return fail(run, EX_IOERR, name.view(), "cannot write", error);
    }
    show_bbs_status_line(run.p.console, type);
    if (!file->commit(error)) {
        return fail(run, EX_IOERR, name.view(), "cannot write", error);
    }
    note_written(run, name);
    return std::nullopt;
}

// Step 5: the ASCII display, and the end of the run.
int make_ascii_display(Run& run) {
    const Text& name = run.config.ascii_file_name;
    const std::unique_ptr<OutputFile> file = create_display(run, name, run.config.ansi_file_name, kAsciiDisplay);
    if (!file) {
        return EX_OK;
    }
    int error = 0;
    const BbsType type = bbs_type_from_code(run.config.bbs_code);
    if (!file->write(ascii_display_bytes(type, run.thought, kProductVersion), error)) {
        return fail(run, EX_IOERR, name.view(), "cannot write", error);
    }
    run.p.console.move_cursor(1, 23);
    set_cursor_visible(run.p.console, true);
    if (!file->commit(error)) {
        return fail(run, EX_IOERR, name.view(), "cannot write", error);
    }
    note_written(run, name);
    return EX_OK;
}

}  // namespace

int run_generator(GeneratorPlatform& platform) {
    Run run{.p = platform, .config = {}, .thought = {}, .random = {}, .written = {}};
    set_cursor_visible(platform.console, false);
    platform.console.clear_screen();
    int error = 0;
    if (!platform.standard_output.write(banner_bytes(kProductVersion), error)) {
        return fail(run, EX_IOERR, "standard output", "cannot write the banner", error);
    }
    if (const StepResult exit_code = read_configuration(run)) {
        return *exit_code;
    }
    if (const StepResult exit_code = read_thought(run)) {
        return *exit_code;
    }
    show_step(run, 6, " Creating Displays    ");
    const StepResult ansi_exit = make_ansi_display(run);
    const int exit_code = ansi_exit ? *ansi_exit : make_ascii_display(run);
    // "wrote" only once the new names are on the disk, whoever reads the
    // line: the status says it to cron and a BBS event as well.
    std::string failed;
    if (!run.written.empty() && !platform.files.sync_folders(error, failed)) {
        return fail(run, EX_IOERR, shown_name(run, failed), kFolderNotConfirmed, error);
    }
    log_written(run);
    return exit_code;
}

}  // namespace plume
