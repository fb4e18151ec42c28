/*
 * Shows the four settings, lets the operator change them in place, and saves them on request.
 * edit_configuration loads the values into the shared setup.config, draws them, and runs a list
 * whose Enter action hands each row to a name edit, the BBS pick list or the colour cycle. These
 * write straight into setup.config and set Editor::changed, which decides whether the save
 * question comes up on leaving. Labels are worked out from the stored codes each time a value is
 * drawn, so drawing does not alter the codes.
 */
#include "setup/config_editor.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "config/bbs_types.h"
#include "config/color_schemes.h"
#include "config/config_file.h"
#include "config/dos_paths.h"
#include "platform/pc_colors.h"
#include "setup/selection_list.h"
#include "support/text_helpers.h"
#include "ui/color_text.h"
#include "ui/dialogs.h"
#include "ui/line_editor.h"
#include "ui/windows.h"

namespace plume {
namespace {

constexpr WindowFrame kEditorWindow = standard_window(10, 11, 70, 18, "Edit Configuration");
constexpr WindowFrame kPickWindow = standard_window(40, 9, 52, 19, "BBS");

constexpr int kValueColumn = 24;
constexpr int kMaxFileName = 78;
constexpr int kMessageMs = 3000;

// One number serves three purposes: the item number in the list, the index in kFields plus 1, and
// the interior row minus 1. kAsciiField is 2, so it is item 2, kFields[1] and row 3. Reordering
// needs the same change in kFields.
enum Field : std::uint8_t { kAnsiField = 1, kAsciiField, kBbsField, kColorField };

constexpr std::array<SelectionItem, 4> kFields = {{
    {"ANSI Filename       :", "[drive:][path]filename.ext for the ANSI display file    "},
    {"ASCII Filename      :", "[drive:][path]filename.ext for the ASCII display file   "},
    {"BBS Type            :", "The type of BBS software codes to use in display files  "},
    {"Display Color       :", "The color of the ANSI display file                      "},
}};

struct Editor {
    SetupContext& setup;
    bool changed = false;
};

// Sets the active area itself, since another window may have been open since the last call. It
// blanks nothing first, so a new text must be at least as long as the old one to cover it; the
// names are padded for that.
void write_value(Ui& ui, Field field, std::string_view text) {
    set_active_area(ui.screen, frame_interior(kEditorWindow));
    move_cursor(ui.screen, kValueColumn, field + 1);
    set_colors(ui.screen, pc::kCyan, pc::kBlack);
    write_text(ui.screen, text);
}

// The columns each name field shows; names are edited 35 wide.
constexpr std::uint8_t kAnsiFieldWidth = 35;
constexpr std::uint8_t kAsciiFieldWidth = 36;
constexpr std::uint8_t kEditedWidth = 35;

std::uint8_t shown_width(Field field) {
    return field == kAnsiField ? kAnsiFieldWidth : kAsciiFieldWidth;
}

// A name as plain text (colour codes not interpreted), cut to exactly its
// field's width, so that nothing is drawn beyond the field.
Text shown_name(const Text& name, Field field) {
    return pad_to_width(name, shown_width(field), ' ');
}

void write_values(Editor& e) {
    Ui& ui = e.setup.ui;
    const GeneratorConfig& c = e.setup.config;
    // The padded name is a temporary that lives until the whole call ends, so its view stays valid
    // while it is drawn.
    write_value(ui, kAnsiField, shown_name(c.ansi_file_name, kAnsiField).view());
    write_value(ui, kAsciiField, shown_name(c.ascii_file_name, kAsciiField).view());
    write_value(ui, kBbsField, bbs_type_name(c.bbs_code));
    write_value(ui, kColorField, color_scheme_name(c.color_code));
}

void edit_file_name(Editor& e, Field field) {
    Ui& ui = e.setup.ui;
    move_cursor(ui.screen, 2, field + 1);
    set_colors(ui.screen, pc::kLightGrey, pc::kBlack);
    write_text(ui.screen, kFields[static_cast<std::size_t>(field - 1)].text);
    // The 21-character label fills columns 2 to 22, so the marker takes the place of its colon.
    move_cursor(ui.screen, 22, field + 1);
    set_colors(ui.screen, pc::kLightBlue, pc::kBlack);
    write_text(ui.screen, ">");
    move_cursor(ui.screen, kValueColumn, field + 1);
    // A reference to the options kept in the shared Ui, so what is set here outlasts this edit.
    // Only the visible width and the colour-code display are put back afterwards.
    LineEditorOptions& o = ui.editor;
    o.active_fg = pc::kWhite;
    o.active_bg = pc::kBlue;
    o.idle_fg = pc::kCyan;
    o.idle_bg = pc::kBlack;
    o.upper_case = true;
    o.numeric_only = false;
    o.visible_width = kEditedWidth;
    o.show_color_codes = true;
    Text& value = field == kAnsiField ? e.setup.config.ansi_file_name : e.setup.config.ascii_file_name;
    // Edited as a copy, so that the old name is still there to compare with and an unchanged one
    // does not lead to the save question.
    Text copy = value;
    edit_line(ui, copy, kMaxFileName);
    o.visible_width = 0;
    o.show_color_codes = false;
    // The editor redrew its 35 columns; the rest of a wider field is
    // cleared too, so that no character of the old value stays.
    for (int column = kValueColumn + kEditedWidth; column < kValueColumn + shown_width(field); ++column) {
        // Reached once for the ASCII field, at column 24 + 35 = 59, and never for the ANSI field,
        // which is exactly 35 wide.
        move_cursor(ui.screen, column, field + 1);
        set_colors(ui.screen, pc::kCyan, pc::kBlack);
        write_text(ui.screen, " ");
    }
    if (!(copy == value)) {
        value = copy;
        e.changed = true;
    }
    // Kept as typed, to be mended, but plume would not write it.
    if (is_dos_path(copy.view())) {
        // The reason's first character is overwritten with a capital, so it reads as a sentence of
        // its own; front() needs it not to be empty.
        std::string told(kDosPathReason);
        told.front() = 'A';
        show_timed_message(ui, told, kMessageMs);
    }
}

void choose_bbs_type(Editor& e) {
    Ui& ui = e.setup.ui;
    WindowFrame dimmed = kEditorWindow;
    dimmed.frame_color = pc::kDarkGrey;
    repaint_frame_dimmed(ui.screen, dimmed);
    if (pick_bbs_type(e.setup)) {
        e.changed = true;
    }
    repaint_frame_normal(ui.screen, kEditorWindow);
    write_value(ui, kBbsField, bbs_type_name(e.setup.config.bbs_code));
}

void cycle_color(Editor& e) {
    e.setup.config.color_code = next_color_code(e.setup.config.color_code);
    // Set on every step, so going from 3 through 4, 5, 1 and 2 back to 3 still brings up the save
    // question.
    e.changed = true;
    write_value(e.setup.ui, kColorField, color_scheme_name(e.setup.config.color_code));
}

}  // namespace

// The setting that plume will use, which reads the codes without the
// blanks a hand edit may leave around them; the codes stay as read.
std::string_view bbs_type_name(const Text& code) {
    const BbsType type = bbs_type_from_code(value_as_read(code, kGeneratorReading));
    const std::string_view label = bbs_type_entry(type).field_label;
    // A type without a field label is shown under the label of None, so the field is not left
    // blank.
    return label.empty() ? bbs_type_entry(BbsType::None).field_label : label;
}

std::string_view color_scheme_name(const Text& code) {
    return color_scheme_entry(color_scheme_from_code(value_as_read(code, kGeneratorReading))).field_label;
}

// Counts up and wraps after 5: 3 gives 4, 5 gives 1, and 40000, which does not fit 16 bits, gives
// 1 as well.
Text next_color_code(const Text& code) {
    const std::int32_t number = text_to_int(code.view());
    // Used as a signed 16-bit number; one that does not fit starts over.
    const bool fits = number >= INT16_MIN && number <= INT16_MAX;
    int next = fits ? number + 1 : 1;
    if (next > 5) {
        next = 1;
    }
    return int_to_text(next);
}

void load_setup_config(SetupContext& setup) {
    // A false result leaves the default values in setup.config, and editing goes on with those.
    // Nothing is written here; the file is made only by a save.
    if (!read_setup_config(setup.files, setup.config)) {
        show_timed_message(setup.ui, "Unable to read PLUME.CFG - recreating.", kMessageMs);
    }
}

void save_setup_config(SetupContext& setup) {
    switch (write_setup_config(setup.files, setup.config)) {
        case SaveResult::Saved:
            break;
        case SaveResult::NotWritten:
            show_timed_message(setup.ui, "Unable to write PLUME.CFG", kMessageMs);
            break;
        case SaveResult::NotConfirmed:
            show_timed_message(setup.ui, "PLUME.CFG " + std::string(kFolderNotConfirmed), kMessageMs);
            break;
    }
}

bool pick_bbs_type(SetupContext& setup) {
    Ui& ui = setup.ui;
    ScreenSave save;
    open_window(ui.screen, save, kPickWindow);
    std::vector<SelectionItem> items;
    std::vector<std::string_view> codes;
    for (const BbsTypeEntry& entry : bbs_types()) {
        // Types without a pick label are left out, so an item number is not an index into the type
        // table. codes grows in step with items, which keeps item n at codes[n - 1].
        if (!entry.pick_label.empty()) {
            items.push_back(SelectionItem{entry.pick_label, entry.pick_help});
            codes.push_back(entry.code);
        }
    }
    SelectionList list{items, ui.screen.area};
    bool replaced = false;
    run_selection_list(ui, list, [&](int item) {
        const std::string_view code = codes[static_cast<std::size_t>(item - 1)];
        // Choosing the code already stored counts as no change.
        if (!(setup.config.bbs_code == code)) {
            setup.config.bbs_code = Text(code);
            replaced = true;
        }
        // Any choice closes the list, unlike in the editor's own list.
        return true;
    });
    restore_screen_area(ui.screen, save);
    return replaced;
}

void edit_configuration(SetupContext& setup) {
    Ui& ui = setup.ui;
    // Read anew on each entry, so changes the operator declined to save last time are dropped.
    load_setup_config(setup);
    Editor e{setup};
    ScreenSave save;
    open_window(ui.screen, save, kEditorWindow);
    for (int field = kAnsiField; field <= kColorField; ++field) {
        move_cursor(ui.screen, 2, field + 1);
        set_colors(ui.screen, pc::kLightGrey, pc::kBlack);
        write_text(ui.screen, kFields[static_cast<std::size_t>(field - 1)].text);
    }
    write_values(e);
    SelectionList list{kFields, frame_interior(kEditorWindow)};
    run_selection_list(ui, list, [&](int item) {
        switch (item) {
            case kAnsiField:
            case kAsciiField:
                edit_file_name(e, static_cast<Field>(item));
                break;
            case kBbsField:
                choose_bbs_type(e);
                break;
            default:
                cycle_color(e);
                break;
        }
        // Keeps the list open after each edit, so several settings can be changed before the one
        // save question.
        return false;
    });
    restore_screen_area(ui.screen, save);
    // Without a change the question is not asked at all.
    if (e.changed && ask_yes_no(ui, "Save Changes? ")) {
        save_setup_config(setup);
    }
}

}  // namespace plume
