#include "generator/generator_run.h"

#include <algorithm>
#include <optional>
#include <string>

#include "config/config_file.h"
#include "generator/ansi_display.h"
#include "generator/ascii_display.h"
#include "generator/banner.h"
#include "generator/bbs_codes.h"
#include "generator/random_generator.h"
#include "generator/thought_database.h"
#include "platform/cp437.h"
#include "platform/pc_colors.h"
#include "support/console_helpers.h"

namespace plume {
namespace {

constexpr int kStepWaitMs = 500;
constexpr int kMessageWaitMs = 2000;
// A display file is opened with at most this many characters of its name.
constexpr std::size_t kMaxOpenedName = 79;

struct Run {
    GeneratorPlatform& p;
    GeneratorConfig config;
    ThoughtRecord thought;
    RandomGenerator random;
};

void show_status(Run& run, int column, int row, int color, std::string_view text) {
    run.p.console.move_cursor(column, row);
    run.p.console.set_text_color(color);
    run.p.console.write_text(text);
    run.p.console.write_line_end();
}

void show_step(Run& run, int row, std::string_view text) {
    show_status(run, 5, row, pc::kWhite, text);
    run.p.speaker.delay(kStepWaitMs);
}

void show_display_message(Run& run, int row, std::string_view text) {
    run.p.console.move_cursor(6, row);
    error_beep(run.p.speaker);
    run.p.console.set_text_color(pc::kLightRed);
    run.p.console.write_text(text);
    run.p.speaker.delay(kMessageWaitMs);
}

std::string unable_to_create(const Text& name) {
    return "Plumewhistler was unable to create " + name.to_string();
}

// A name as a message may show it: control bytes written as \xNN, so that
// none reaches a terminal or a mail.
std::string printable(std::string_view name) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string shown;
    for (char ch : name) {
        const auto byte = static_cast<std::uint8_t>(ch);
        if (is_control_byte(byte)) {
            shown += "\\x";
            shown.push_back(kHex[byte >> 4]);
            shown.push_back(kHex[byte & 15]);
        } else {
            shown.push_back(ch);
        }
    }
    return shown;
}

void write_error_line(Run& run, std::string_view text) {
    int ignored = 0;
    run.p.standard_error.write("plume: " + std::string(text) + "\n", ignored);
}

// A failure that the panel shows, told on standard error too where nobody
// sees the panel.
void report(Run& run, std::string_view text) {
    if (run.p.panel_failures_to_standard_error) {
        write_error_line(run, text);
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

std::string_view opened_name(const Text& name) {
    return name.view().substr(0, kMaxOpenedName);
}

struct DisplayKind {
    std::string_view label;  // as the messages name the file
    int unable_row;          // of the message for a file that cannot be created
};

constexpr DisplayKind kAnsiDisplay{.label = "ANSI", .unable_row = 17};
constexpr DisplayKind kAsciiDisplay{.label = "ASCII", .unable_row = 18};
constexpr int kNoNameRow = 18;

bool has_control_byte(std::string_view name) {
    return std::any_of(name.begin(), name.end(),
                       [](char ch) { return is_control_byte(static_cast<std::uint8_t>(ch)); });
}

// Why a display file of that name must not be written, or nothing: a name
// with a control byte is no file a sysop meant, and the run's own inputs
// are never written over.
std::optional<std::string> refusal_of(Run& run, std::string_view name) {
    if (has_control_byte(name)) {
        return "the name holds a control character";
    }
    if (run.p.files.same_file(name, kGeneratorReading.file_name)) {
        return "it is PLUME.CFG";
    }
    if (run.p.files.same_file(name, kThoughtDatabaseName)) {
        return "it is PLUME.DAT";
    }
    return std::nullopt;
}

// The display file created, or null once the panel (and standard error,
// where that is not the panel) said why it was not.
std::unique_ptr<OutputFile> create_display(Run& run, const Text& name, const DisplayKind& kind) {
    if (name.empty()) {
        show_display_message(run, kNoNameRow,
                             "Plumewhistler was unable to create your " + std::string(kind.label) + " Display File");
        report(run, "no " + std::string(kind.label) + " display file is named in PLUME.CFG");
        return nullptr;
    }
    const std::string_view opened = opened_name(name);
    std::optional<std::string> reason = refusal_of(run, opened);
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
        report(run, "cannot create " + printable(opened) + ": " + *reason);
    }
    return file;
}

// Each step returns the exit code that ends the run, or nothing to go on.
using StepResult = std::optional<int>;

// Step 2: PLUME.CFG.
StepResult read_configuration(Run& run) {
    if (!file_exists(run.p.files, kGeneratorReading.file_name)) {
        error_beep(run.p.speaker);
        error_beep(run.p.speaker);
        show_status(run, 5, 8, pc::kWhite, "ERROR! - PLUME.CFG was not found!          ");
        report(run, "PLUME.CFG not found in " + printable(run.p.directory));
        return EX_OK;
    }
    int error = 0;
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
StepResult read_thought(Run& run) {
    if (!file_exists(run.p.files, kThoughtDatabaseName)) {
        error_beep(run.p.speaker);
        show_status(run, 5, 8, pc::kWhite, "ERROR! - PLUME.DAT was not found");
        report(run, "PLUME.DAT not found in " + printable(run.p.directory));
        return EX_OK;
    }
    seed_random_from_clock(run.random, run.p.clock);
    show_step(run, 5, " Reading PLUME.DAT       ");
    ThoughtDatabase database;
    int error = 0;
    if (!open_thought_database(run.p.files, database, error)) {
        run.p.console.clear_screen();
        run.p.console.set_text_color(pc::kYellow);
        run.p.console.write_text("*FATAL* error: PLUME.DAT missing or invalid!");
        run.p.console.write_line_end();
        error_beep(run.p.speaker);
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
    const std::unique_ptr<OutputFile> file = create_display(run, name, kAnsiDisplay);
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
    return std::nullopt;
}

// Step 5: the ASCII display, and the end of the run.
int make_ascii_display(Run& run) {
    const Text& name = run.config.ascii_file_name;
    const std::unique_ptr<OutputFile> file = create_display(run, name, kAsciiDisplay);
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
    return EX_OK;
}

}  // namespace

int run_generator(GeneratorPlatform& platform) {
    Run run{platform, {}, {}, {}};
    set_cursor_visible(platform.console, false);
    platform.console.clear_screen();
    int error = 0;
    if (!platform.standard_output.write(banner_bytes(kProductVersion), error)) {
        return fail(run, EX_IOERR, "standard output", "cannot write the banner", error);
    }
    for (StepResult (*step)(Run&) : {read_configuration, read_thought}) {
        if (const StepResult exit_code = step(run)) {
            return *exit_code;
        }
    }
    show_step(run, 6, " Creating Displays    ");
    if (const StepResult exit_code = make_ansi_display(run)) {
        return *exit_code;
    }
    return make_ascii_display(run);
}

}  // namespace plume
