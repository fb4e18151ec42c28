/*
 * Copies one terminal's terminfo entry into a plain struct, and fills in the parameters of the
 * strings that take them. Loading makes the entry curses' current terminal, asks for each
 * capability by its short name, and releases the entry once the answers are copied. Padding is
 * stripped during the load, so the strings expanded later carry none. Both halves go through
 * curses' global state and buffers, so results are copied into std::string before they are
 * returned.
 */
#include "platform/terminfo/terminfo.h"

#include <curses.h>
#include <term.h>

#include <algorithm>
#include <array>
#include <cstdint>

namespace plume {
namespace {

using StringField = std::string Terminfo::*;

// Pairs a terminfo name with the member that receives its string, so one loop can fill them all; a
// name paired with the wrong member still compiles.
struct StringCapability {
    const char* name;
    StringField field;
};

// Every string capability the setup program sends, by its terminfo name.
constexpr std::array<StringCapability, 40> kStrings = {{
    {"cup", &Terminfo::move_to},
    {"hpa", &Terminfo::move_to_column},
    {"cuf", &Terminfo::move_right},
    {"cub1", &Terminfo::move_left},
    {"cr", &Terminfo::row_start},
    {"cud1", &Terminfo::move_down},
    {"clear", &Terminfo::clear_all},
    {"el", &Terminfo::erase_row},
    {"ed", &Terminfo::erase_below},
    {"ech", &Terminfo::erase_cells},
    {"rep", &Terminfo::repeat_glyph},
    {"ich", &Terminfo::insert_blanks},
    {"ich1", &Terminfo::insert_blank},
    {"smir", &Terminfo::insert_mode_on},
    {"rmir", &Terminfo::insert_mode_off},
    {"sgr0", &Terminfo::attributes_off},
    {"sgr", &Terminfo::attributes_set},
    {"op", &Terminfo::colors_off},
    {"setaf", &Terminfo::foreground},
    {"setab", &Terminfo::background},
    {"bold", &Terminfo::bold},
    {"dim", &Terminfo::dim},
    {"rev", &Terminfo::reverse},
    {"blink", &Terminfo::blink},
    {"smacs", &Terminfo::line_drawing_on},
    {"rmacs", &Terminfo::line_drawing_off},
    {"enacs", &Terminfo::line_drawing_setup},
    {"acsc", &Terminfo::line_drawing_map},
    {"rmam", &Terminfo::wrap_off},
    {"smam", &Terminfo::wrap_on},
    {"smcup", &Terminfo::screen_enter},
    {"rmcup", &Terminfo::screen_leave},
    {"rmkx", &Terminfo::keypad_off},
    {"civis", &Terminfo::cursor_hide},
    {"cnorm", &Terminfo::cursor_show},
    {"cvvis", &Terminfo::cursor_strong},
    {"Ss", &Terminfo::shape_set},
    {"Se", &Terminfo::shape_reset},
    {"bel", &Terminfo::bell_sound},
    {"flash", &Terminfo::bell_flash},
}};

// tigetstr's answer for a name that is no string capability.
bool is_string(const char* value) {
    // Null means the entry lacks the capability or cancels it; neither null nor -1 may be read as
    // text.
    return value != nullptr && reinterpret_cast<std::intptr_t>(value) != -1;
}

// The string without its padding (`$<5>`, `$<2*/>`): delays for terminals
// that lose bytes, which every terminal here has flow control or speed
// enough not to need; sent as they stand they would show as text.
std::string without_padding(std::string_view text) {
    std::string plain;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '$' && i + 1 < text.size() && text[i + 1] == '<') {
            // Only a closed marker made of digits, dots, stars and slashes counts as padding:
            // "ab$<50>c" becomes "abc", while "$<x>" or an unclosed "$<5" is kept as text.
            const std::size_t end = text.find('>', i);
            if (end != std::string_view::npos &&
                text.substr(i + 2, end - i - 2).find_first_not_of("0123456789.*/") == std::string_view::npos) {
                // Stops on the '>', which the loop's own increment then steps over.
                i = end;
                continue;
            }
        }
        plain += text[i];
    }
    return plain;
}

std::string string_capability(const char* name) {
    const char* value = tigetstr(const_cast<char*>(name));
    return is_string(value) ? without_padding(value) : std::string();
}

bool flag_capability(const char* name) {
    // tigetflag gives 0 for an absent flag and -1 for a name that is no flag, so both read as
    // false.
    return tigetflag(const_cast<char*>(name)) > 0;
}

}  // namespace

bool load_terminfo(const char* name, Terminfo& terminfo) {
    int status = 0;
    // With a status pointer, setupterm returns an error; without one it would print a message and
    // exit the program. On failure the caller's struct is left untouched.
    if (setupterm(const_cast<char*>(name), -1, &status) != OK) {
        return false;
    }
    terminfo = Terminfo{};
    for (const StringCapability& capability : kStrings) {
        terminfo.*capability.field = string_capability(capability.name);
    }
    terminfo.color_count = tigetnum(const_cast<char*>("colors"));
    // Clamped because this is a bit mask: -1 has every bit set and would claim that all attributes
    // clash with colours.
    terminfo.attributes_without_colors = std::max(0, tigetnum(const_cast<char*>("ncv")));  // -1 absent, -2 cancelled
    terminfo.wraps_at_margin = flag_capability("am");
    terminfo.wraps_late = flag_capability("xenl");
    terminfo.moves_in_attributes = flag_capability("msgr");
    terminfo.erases_in_color = flag_capability("bce");
    // Must follow the last lookup, since the tiget calls read the current terminal.
    del_curterm(cur_term);
    return true;
}

std::string with_parameters(const std::string& capability, int first, int second) {
    if (capability.empty()) {
        return {};
    }
    // The string itself may adjust its values: a cup of "\E[%i%p1%d;%p2%dH" given 4 and 9 yields
    // row 5, column 10, as %i adds one to both.
    const char* filled = tiparm(capability.c_str(), first, second);
    return filled != nullptr ? std::string(filled) : std::string();
}

std::string with_attributes(const std::string& sgr, const Attributes& attributes) {
    if (sgr.empty()) {
        return {};
    }
    // standout, underline, reverse, blink, dim, bold, invisible, protect, line drawing
    const char* filled = tiparm(sgr.c_str(), 0, 0, static_cast<int>(attributes.reverse),
                                static_cast<int>(attributes.blink), static_cast<int>(attributes.dim),
                                static_cast<int>(attributes.bold), 0, 0, static_cast<int>(attributes.line_drawing));
    // sgr takes nine parameters by position, so reverse with bold is passed as 0,0,1,0,0,1,0,0,0.
    return filled != nullptr ? std::string(filled) : std::string();
}

}  // namespace plume
