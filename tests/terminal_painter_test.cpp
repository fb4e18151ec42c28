#include "platform/terminfo/terminal_painter.h"

#include <unistd.h>

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "lacking_terminal.h"
#include "platform/ansi_interpreter.h"
#include "platform/keyboard.h"
#include "platform/pc_colors.h"
#include "platform/terminfo/terminal_colors.h"
#include "platform/terminfo/terminal_glyphs.h"
#include "platform/text_screen.h"
#include "setup/setup_run.h"
#include "setup_machine.h"
#include "test_support.h"

namespace plume {
namespace {

using test::feed_terminal;
using test::first_difference;
using test::lacking_terminal;
using test::LackingTerminal;

// A PC ANSI console as terminfo describes it: what the interpreter obeys
// (no hpa, no ed), with xterm's colour strings (9x for bright text).
Terminfo pc_console() {
    return Terminfo{
        .move_to = "\x1b[%i%p1%d;%p2%dH",
        .move_right = "\x1b[%p1%dC",
        .erase_row = "\x1b[K",
        .attributes_off = "\x1b[0m",
        .foreground = "\x1b[%?%p1%{8}%<%t3%p1%d%e9%p1%{8}%-%d%;m",
        .background = "\x1b[4%p1%dm",
        .bold = "\x1b[1m",
        .blink = "\x1b[5m",
        .wrap_off = "\x1b[?7l",
        .wrap_on = "\x1b[?7h",
        .wraps_at_margin = true,
        .moves_in_attributes = true,
        .erases_in_color = true,
    };
}

constexpr ColorSupport kSixteen{.depth = ColorDepth::Sixteen};
constexpr ColorSupport kEight{.depth = ColorDepth::Eight};

// The console's own glyph for a cell is its code page 437 byte.
std::array<PaintedGlyph, kScreenCells> glyphs_of(const std::array<Cell, kScreenCells>& cells,
                                                 const ColorSupport& support) {
    std::array<PaintedGlyph, kScreenCells> glyphs{};
    for (std::size_t i = 0; i < kScreenCells; ++i) {
        const char byte = static_cast<char>(cells[i].character);
        glyphs[i] = painted_glyph(terminal_look(cells[i], support), false, std::string_view(&byte, 1));
    }
    return glyphs;
}

// Bytes the console takes as glyphs (no ESC, CR or LF), boxes and letters.
std::uint8_t any_character(std::mt19937& random) {
    static constexpr std::string_view kLetters = "Edit Configuration About";
    switch (random() % 4) {
        case 0:
            return static_cast<std::uint8_t>(0xB0 + random() % 48);
        case 1:
            return static_cast<std::uint8_t>(1 + random() % 9);
        case 2:
            return ' ';
        default:
            return static_cast<std::uint8_t>(kLetters[random() % kLetters.size()]);
    }
}

std::uint8_t any_attribute(std::mt19937& random) {
    return pc::attribute_of(static_cast<int>(random() % 16), static_cast<int>(random() % 8), random() % 8 == 0);
}

// One step of a session: a few cells, a highlight moved, a row's or the
// screen's end blanked, the last cell, or nothing at all.
void change_screen(std::array<Cell, kScreenCells>& cells, std::mt19937& random) {
    const auto at = [](int column, int row) {
        return static_cast<std::size_t>((row - 1) * kScreenColumns + column - 1);
    };
    const int column = 1 + static_cast<int>(random() % kScreenColumns);
    const int row = 1 + static_cast<int>(random() % kScreenRows);
    const std::uint8_t attribute = any_attribute(random);
    switch (random() % 6) {
        case 0:
            for (unsigned n = 1 + random() % 5; n > 0; --n) {
                cells[random() % kScreenCells] = Cell{any_character(random), any_attribute(random)};
            }
            break;
        case 1:
            for (int c = column; c <= std::min(kScreenColumns, column + 20); ++c) {
                cells[at(c, row)].attribute = attribute;
            }
            break;
        case 2:
            for (int c = column; c <= kScreenColumns; ++c) {
                cells[at(c, row)] = Cell{' ', attribute};
            }
            break;
        case 3:
            for (std::size_t i = at(column, row); i < kScreenCells; ++i) {
                cells[i] = Cell{' ', pc::attribute_of(pc::kLightGrey, pc::kBlack)};
            }
            break;
        case 4:
            cells[kScreenCells - 1] = Cell{any_character(random), attribute};
            break;
        default:
            break;
    }
}

struct Console {
    const char* name;
    Terminfo terminfo;
    bool draws_last_cell;
};

// A session of random updates painted as differences and interpreted: the
// console shows the model after each update, cell by cell, and an update
// that changes nothing sends nothing.
TEST(TerminalPainter, TheConsoleShowsTheModelAfterEveryUpdate) {
    Terminfo scrolls_at_last_cell = pc_console();
    scrolls_at_last_cell.wrap_off.clear();
    scrolls_at_last_cell.wrap_on.clear();
    Terminfo no_margin = pc_console();
    no_margin.wraps_at_margin = false;
    no_margin.wrap_off.clear();
    no_margin.wrap_on.clear();
    no_margin.erases_in_color = false;
    const Console consoles[] = {
        {"wrap suspended for the last cell", pc_console(), true},
        {"no way to the last cell", scrolls_at_last_cell, false},
        {"no margin, no coloured erase", no_margin, true},
    };
    for (const Console& console : consoles) {
        for (const ColorSupport& support : {kSixteen, kEight}) {
            std::mt19937 random(20261220);
            TextScreen shown;
            AnsiInterpreter state;
            if (!console.terminfo.wraps_at_margin) {
                feed_ansi(shown, state, "\x1b[?7l");
            }
            std::array<Cell, kScreenCells> model{};
            for (Cell& cell : model) {
                cell = Cell{any_character(random), any_attribute(random)};
            }
            std::array<Cell, kScreenCells> before{};
            std::array<bool, kScreenCells> changed{};
            changed.fill(true);
            TerminalPen pen;
            for (int update = 0; update < 300; ++update) {
                std::string out;
                paint_screen(out, console.terminfo, TerminalSize{.width = 80, .height = 25}, pen,
                             glyphs_of(model, support), changed);
                if (update > 0 && model == before) {
                    EXPECT_EQ(out, "") << console.name << ", update " << update;
                }
                feed_ansi(shown, state, out);
                const std::size_t compared = console.draws_last_cell ? kScreenCells : kScreenCells - 1;
                for (std::size_t i = 0; i < compared; ++i) {
                    // A blank shows its background (and blink) alone.
                    constexpr std::uint8_t kShownOnABlank = 0xF0;
                    const bool blank = model[i].character == ' ' && shown.cells[i].character == ' ';
                    const Cell seen{shown.cells[i].character,
                                    static_cast<std::uint8_t>(blank ? shown.cells[i].attribute & kShownOnABlank
                                                                    : shown.cells[i].attribute)};
                    const Cell wanted{
                        model[i].character,
                        static_cast<std::uint8_t>(blank ? model[i].attribute & kShownOnABlank : model[i].attribute)};
                    ASSERT_EQ(seen, wanted)
                        << console.name << ", " << (support.depth == ColorDepth::Eight ? 8 : 16) << " colours, update "
                        << update << ", column " << i % 80 + 1 << ", row " << i / 80 + 1;
                }
                before = model;
                change_screen(model, random);
                for (std::size_t i = 0; i < kScreenCells; ++i) {
                    changed[i] = !(model[i] == before[i]);
                }
            }
        }
    }
}

// Blanks to the end of the screen in the terminal's own colours are one
// erase where the terminal has it; the pen's look stays, so the next update
// sets only what differs. Blanks in a colour are written, whatever bce the
// entry claims: a terminal that borrows the entry may erase to its own.
TEST(TerminalPainter, BlanksToTheEndAreErasedAndTheLookIsKept) {
    Terminfo terminfo = pc_console();
    terminfo.erase_below = "\x1b[J";
    constexpr ColorSupport kOwnColors{};
    std::array<Cell, kScreenCells> model{};
    model.fill(Cell{' ', pc::attribute_of(pc::kLightGrey, pc::kBlack)});
    std::array<bool, kScreenCells> changed{};
    for (std::size_t i = 1000; i < kScreenCells; ++i) {
        changed[i] = true;
    }
    TerminalPen pen;
    std::string out;
    const TerminalSize size{.width = 80, .height = 25};
    paint_screen(out, terminfo, size, pen, glyphs_of(model, kOwnColors), changed);
    EXPECT_EQ(out, "\x1b[13;41H\x1b[0m\x1b[J");
    // Where the terminal is larger, an erase would reach cells that are not
    // the model's: the blanks are written.
    out.clear();
    pen = TerminalPen{};
    paint_screen(out, terminfo, TerminalSize{.width = 81, .height = 25}, pen, glyphs_of(model, kOwnColors), changed);
    EXPECT_EQ(out.find("\x1b[K"), std::string::npos);
    EXPECT_EQ(out.find("\x1b[J"), std::string::npos);
    // Blue blanks: written, never erased.
    std::array<Cell, kScreenCells> blue{};
    blue.fill(Cell{' ', pc::attribute_of(pc::kLightGrey, pc::kBlue)});
    out.clear();
    pen = TerminalPen{};
    paint_screen(out, terminfo, size, pen, glyphs_of(blue, kSixteen), changed);
    EXPECT_EQ(out.find("\x1b[J"), std::string::npos) << out;
    EXPECT_EQ(out.find("\x1b[K"), std::string::npos) << out;
    // The next update: one letter in the same look.
    changed.fill(false);
    changed[0] = true;
    model[0] = Cell{'E', pc::attribute_of(pc::kLightGrey, pc::kBlack)};
    out.clear();
    pen = TerminalPen{};
    paint_screen(out, terminfo, size, pen, glyphs_of(model, kOwnColors), changed);
    const std::string first = out;
    out.clear();
    model[0] = Cell{'F', pc::attribute_of(pc::kLightGrey, pc::kBlack)};
    pen.column = 0;
    paint_screen(out, terminfo, size, pen, glyphs_of(model, kOwnColors), changed);
    EXPECT_EQ(out, "\x1b[1;1HF") << first;
}

// Unchanged glyphs between two changes are written again where that is
// shorter than the move over them, and skipped where it is not.
TEST(TerminalPainter, ShortGapsAreWrittenLongOnesSkipped) {
    const Terminfo terminfo = pc_console();
    std::array<Cell, kScreenCells> model{};
    std::array<bool, kScreenCells> changed{};
    for (const int column : {1, 4, 20}) {
        changed[static_cast<std::size_t>(column - 1)] = true;
        model[static_cast<std::size_t>(column - 1)] = Cell{'x', 0x07};
    }
    TerminalPen pen{.column = 1, .row = 1, .look_known = true, .look = terminal_look(Cell{' ', 0x07}, kSixteen)};
    std::string out;
    paint_screen(out, terminfo, TerminalSize{.width = 80, .height = 25}, pen, glyphs_of(model, kSixteen), changed);
    EXPECT_EQ(out, "x  x\x1b[15Cx");
}

struct Entry {
    const char* name;
    Terminfo terminfo;
    bool utf8;
    bool draws_last_cell;
    // What the terminal really has, where that is not what its entry says.
    std::optional<Terminfo> terminal = std::nullopt;
};

Terminfo recorded(const char* name) {
    Terminfo terminfo;
    EXPECT_TRUE(load_terminfo(name, terminfo)) << name;
    return terminfo;
}

// Recorded entries that lack what others have (bce, msgr, civis, colours,
// xenl, rep, ech, hpa, a line-drawing set apart from sgr0; linux-m: no
// colours, but dim), and hand-made ones for what no entry here lacks alone.
std::vector<Entry> lacking_entries() {
    Terminfo no_insert = recorded("ansi");  // the last cell can only scroll
    no_insert.insert_blanks.clear();
    Terminfo sixteen_no_msgr = recorded("xterm-16color");
    sixteen_no_msgr.moves_in_attributes = false;
    sixteen_no_msgr.erases_in_color = false;
    Terminfo insert_mode_only = recorded("ansi");
    insert_mode_only.insert_blanks.clear();
    insert_mode_only.insert_mode_on = "\x1b[4h";
    insert_mode_only.insert_mode_off = "\x1b[4l";
    // An sgr that leaves the line-drawing set to smacs and rmacs.
    Terminfo sgr_without_line_drawing = recorded("vt100");
    sgr_without_line_drawing.attributes_set = "\x1b[0%?%p1%p6%|%t;1%;%?%p2%t;4%;%?%p1%p3%|%t;7%;%?%p4%t;5%;m";
    // A line wrap that can be turned off and not on again, on a terminal
    // whose last cell would scroll.
    Terminfo no_smam = recorded("xterm-16color");
    no_smam.wrap_on.clear();
    no_smam.wraps_late = false;
    std::vector<Entry> entries;
    for (const bool utf8 : {true, false}) {
        for (const char* name : {"xterm-256color", "screen", "ansi", "vt100", "xterm-mono", "linux", "vt220", "putty",
                                 "tmux-256color", "cons25", "linux-m"}) {
            entries.push_back({name, recorded(name), utf8, true});
        }
        entries.push_back({"ansi without ich", no_insert, utf8, false});
        entries.push_back({"ansi with insert mode only", insert_mode_only, utf8, true});
        entries.push_back({"16 colours, no msgr, no bce", sixteen_no_msgr, utf8, true});
        entries.push_back({"vt100 with an sgr without the line-drawing set", sgr_without_line_drawing, utf8, true});
        entries.push_back({"xterm-16color without xenl, with rmam and no smam", no_smam, utf8, true});
    }
    return entries;
}

// Entries that another terminal borrows without having all they say: GNU
// screen under TERM=xterm-256color and TERM=xterm (screen has no rep and,
// by default, no bce) and under TERM=linux (no bce).
std::vector<Entry> borrowed_entries() {
    std::vector<Entry> entries;
    for (const bool utf8 : {true, false}) {
        for (const char* name : {"xterm-256color", "xterm", "linux"}) {
            Terminfo screen = recorded(name);
            screen.repeat_glyph.clear();
            screen.erases_in_color = false;
            entries.push_back({name, recorded(name), utf8, true, screen});
        }
    }
    return entries;
}

std::array<PaintedGlyph, kScreenCells> glyphs_for(const std::array<Cell, kScreenCells>& cells, const Entry& entry) {
    const ColorSupport colors = color_support(entry.terminfo);
    const std::string_view map =
        entry.terminfo.line_drawing_on.empty() ? std::string_view() : std::string_view(entry.terminfo.line_drawing_map);
    std::array<PaintedGlyph, kScreenCells> glyphs{};
    for (std::size_t i = 0; i < kScreenCells; ++i) {
        glyphs[i] = cell_glyph(cells[i], colors, entry.utf8, map);
    }
    return glyphs;
}

// Random sessions on terminals that lack things, each as such a terminal
// would show it: every cell as the model has it after every update, the
// bottom right one too wherever the terminal has a way to it, no sequence
// the entry does not have, and the line wrap left as it was.
TEST(TerminalPainter, EveryEntryShowsTheModelAfterEveryUpdate) {
    for (const Entry& entry : lacking_entries()) {
        const std::string name = std::string(entry.name) + (entry.utf8 ? " in UTF-8" : " in ASCII");
        std::mt19937 random(20261221);
        LackingTerminal shown = lacking_terminal(entry.terminfo, entry.utf8);
        feed_terminal(shown, entry.terminfo.line_drawing_setup);
        std::array<Cell, kScreenCells> model{};
        for (Cell& cell : model) {
            cell = Cell{any_character(random), any_attribute(random)};
        }
        std::array<bool, kScreenCells> changed{};
        changed.fill(true);
        TerminalPen pen;
        for (int update = 0; update < 200; ++update) {
            std::string out;
            const auto glyphs = glyphs_for(model, entry);
            paint_screen(out, entry.terminfo, TerminalSize{.width = 80, .height = 25}, pen, glyphs, changed);
            feed_terminal(shown, out);
            ASSERT_EQ(first_difference(shown, glyphs, !entry.draws_last_cell), "") << name << ", update " << update;
            ASSERT_EQ(shown.faults, std::vector<std::string>{}) << name << ", update " << update;
            // The line wrap as the terminal had it: the shell after the
            // program gets it back.
            ASSERT_EQ(shown.wraps, entry.terminfo.wraps_at_margin) << name << ", update " << update;
            const std::array<Cell, kScreenCells> before = model;
            change_screen(model, random);
            for (std::size_t i = 0; i < kScreenCells; ++i) {
                changed[i] = !(model[i] == before[i]);
            }
        }
    }
}

// The setup program's own screens, one for each key it reads, on a walk
// through the menu, the about box, the editor with its two lists, the line
// editor and its colour box, and the save question; without PLUME.CFG its
// timed message too. Drawn for a colour or a monochrome display.
std::vector<TextScreen> program_screens(bool monochrome) {
    std::vector<TextScreen> screens;
    for (const bool with_config : {true, false}) {
        test::SetupMachine m;
        m.screen.video_mode = monochrome ? kVideoModeMonochrome : kVideoModeColor;
        if (with_config) {
            m.files.add_file("PLUME.CFG", "PLUME.ANS\r\nPLUME.ASC\r\nPCB\r\n5\r\n");
        }
        // Each key typed once the screen before it is drawn, so that none is
        // flushed.
        const std::vector<std::pair<bool, std::uint8_t>> walk = {
            {true, scan::kDown},   {false, kKeyEnter},                       // the about box
            {false, kKeyEnter},    {true, scan::kUp},   {false, kKeyEnter},  // the editor
            {true, scan::kDown},   {true, scan::kDown}, {false, kKeyEnter},  // the BBS types
            {true, scan::kDown},   {false, kKeyEnter},  {true, scan::kDown},
            {false, kKeyEnter},  // the next colour scheme
            {true, scan::kUp},     {true, scan::kUp},   {true, scan::kUp},
            {false, kKeyEnter},                                              // the ANSI file name in the line editor
            {true, scan::kInsert}, {false, 'x'},        {false, kKeyCtrlP},  // the colour box
            {true, scan::kRight},  {false, kKeyEscape}, {false, kKeyEnter},
            {false, kKeyEscape},  // the save question
            {false, 'N'},          {false, kKeyEscape},
        };
        for (const auto& [extended, code] : walk) {
            if (extended) {
                m.keyboard.press_extended(code);
            } else {
                m.keyboard.press(code);
            }
            m.keyboard.pause();
        }
        run_setup(m.ui, m.files);
        EXPECT_FALSE(m.keyboard.ran_dry());
        for (const auto& [keys, screen] : m.seen) {
            screens.push_back(screen);
        }
        screens.push_back(m.screen);  // the last frame, as the program leaves it
    }
    return screens;
}

// Every screen of the program, in order, painted as the terminal backend
// paints it (the cells whose glyph changed) on each terminal that lacks
// something: the terminal shows each one as the model has it.
TEST(TerminalPainter, EveryEntryShowsEveryScreenOfTheProgram) {
    const std::vector<TextScreen> color = program_screens(false);
    const std::vector<TextScreen> monochrome = program_screens(true);
    ASSERT_GT(color.size(), 20u);
    std::vector<Entry> entries = lacking_entries();
    for (Entry& borrowed : borrowed_entries()) {
        entries.push_back(std::move(borrowed));
    }
    for (const Entry& entry : entries) {
        const std::string name = std::string(entry.name) + (entry.terminal ? " in GNU screen" : "") +
                                 (entry.utf8 ? " in UTF-8" : " in ASCII");
        const bool mono = color_support(entry.terminfo).depth == ColorDepth::Monochrome;
        LackingTerminal shown = lacking_terminal(entry.terminal.value_or(entry.terminfo), entry.utf8);
        feed_terminal(shown, entry.terminfo.line_drawing_setup);
        TerminalPen pen;
        std::array<PaintedGlyph, kScreenCells> before{};
        std::array<bool, kScreenCells> changed{};
        changed.fill(true);
        int number = 0;
        for (const TextScreen& screen : mono ? monochrome : color) {
            const auto glyphs = glyphs_for(screen.cells, entry);
            for (std::size_t i = 0; i < kScreenCells && number > 0; ++i) {
                changed[i] = !(glyphs[i] == before[i]);
            }
            std::string out;
            paint_screen(out, entry.terminfo, TerminalSize{.width = 80, .height = 25}, pen, glyphs, changed);
            feed_terminal(shown, out);
            ASSERT_EQ(first_difference(shown, glyphs, !entry.draws_last_cell), "") << name << ", screen " << number;
            ASSERT_EQ(shown.faults, std::vector<std::string>{}) << name << ", screen " << number;
            before = glyphs;
            ++number;
        }
    }
}

// An entry as infocmp lists it, one capability a line: flags, numbers and
// strings by their names, the strings with infocmp's escapes undone.
struct Listing {
    std::set<std::string> flags;
    std::map<std::string, int> numbers;
    std::map<std::string, std::string> strings;
};

// infocmp's escapes undone, and padding ($<5>, $<2*/>) left out, as the
// reader leaves it out.
std::string unescaped(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char ch = text[i];
        if (ch == '$' && i + 1 < text.size() && text[i + 1] == '<') {
            const std::size_t end = text.find('>', i);
            const std::string_view inside = text.substr(i + 2, end == std::string_view::npos ? 0 : end - i - 2);
            if (end != std::string_view::npos && !inside.empty() &&
                inside.find_first_not_of("0123456789.*/") == std::string_view::npos) {
                i = end;
                continue;
            }
        }
        if (ch == '^' && i + 1 < text.size()) {
            const char next = text[++i];
            out += next == '?' ? '\x7F' : static_cast<char>(next & 0x1F);
        } else if (ch == '\\' && i + 1 < text.size()) {
            const char next = text[++i];
            if (next >= '0' && next <= '7') {
                int value = 0;
                for (int digits = 0; digits < 3 && i < text.size() && text[i] >= '0' && text[i] <= '7'; ++digits) {
                    value = value * 8 + (text[i++] - '0');
                }
                --i;
                out += static_cast<char>(value == 0 ? 0x80 : value);
            } else {
                const std::map<char, char> named = {{'E', '\x1B'}, {'e', '\x1B'}, {'n', '\n'}, {'l', '\n'}, {'r', '\r'},
                                                    {'t', '\t'},   {'b', '\b'},   {'f', '\f'}, {'s', ' '}};
                const auto found = named.find(next);
                out += found != named.end() ? found->second : next;
            }
        } else {
            out += ch;
        }
    }
    return out;
}

Listing infocmp_listing(const std::string& name) {
    Listing listing;
    FILE* pipe = ::popen(("infocmp -1 " + name + " 2>/dev/null").c_str(), "r");
    if (pipe == nullptr) {
        return listing;
    }
    char line[4096];
    while (std::fgets(line, sizeof line, pipe) != nullptr) {
        std::string_view text = line;
        if (text.empty() || text.front() != '\t') {
            continue;  // the comment and the names
        }
        text.remove_prefix(1);
        while (!text.empty() && (text.back() == '\n' || text.back() == ',')) {
            text.remove_suffix(1);
        }
        if (const std::size_t equals = text.find('='); equals != std::string_view::npos) {
            listing.strings[std::string(text.substr(0, equals))] = unescaped(text.substr(equals + 1));
        } else if (const std::size_t hash = text.find('#'); hash != std::string_view::npos) {
            listing.numbers[std::string(text.substr(0, hash))] =
                std::stoi(std::string(text.substr(hash + 1)), nullptr, 0);
        } else {
            listing.flags.emplace(text);
        }
    }
    ::pclose(pipe);
    return listing;
}

// What the recorded entries hold, as this system's infocmp lists each (so
// that the test follows the ncurses release, whose entries change), so
// that a flag or a string read under the wrong name shows: the emulator
// would otherwise lack the same things the painter thinks the terminal
// lacks.
TEST(Terminfo, RecordedEntriesReadAsInfocmpListsThem) {
    for (const char* name : {"xterm-256color", "vt100", "ansi", "linux", "screen", "xterm-mono", "cons25"}) {
        const Listing listed = infocmp_listing(name);
        ASSERT_FALSE(listed.strings.empty()) << name << ": infocmp lists nothing";
        const auto string_of = [&](const char* capability) {
            const auto found = listed.strings.find(capability);
            return found == listed.strings.end() ? std::string() : found->second;
        };
        const Terminfo t = recorded(name);
        EXPECT_EQ(t.wraps_at_margin, listed.flags.count("am") == 1) << name;
        EXPECT_EQ(t.wraps_late, listed.flags.count("xenl") == 1) << name;
        EXPECT_EQ(t.moves_in_attributes, listed.flags.count("msgr") == 1) << name;
        EXPECT_EQ(t.erases_in_color, listed.flags.count("bce") == 1) << name;
        EXPECT_EQ(t.color_count, listed.numbers.count("colors") == 1 ? listed.numbers.at("colors") : -1) << name;
        EXPECT_EQ(t.attributes_without_colors, listed.numbers.count("ncv") == 1 ? listed.numbers.at("ncv") : 0) << name;
        EXPECT_EQ(t.cursor_hide, string_of("civis")) << name;
        EXPECT_EQ(t.erase_cells, string_of("ech")) << name;
        EXPECT_EQ(t.line_drawing_on, string_of("smacs")) << name;
        EXPECT_EQ(t.insert_mode_on, string_of("smir")) << name;
    }
}

// An entry made for the test, compiled by tic, whose strings carry
// padding in each of its forms (a delay, one per line affected, one that
// must be kept): every capability comes without it, and a "$<" that is no
// padding stays as it is.
TEST(Terminfo, PaddingIsLeftOutInEachForm) {
    const test::ScratchDir folder;
    const std::string source = folder.file("padded.src");
    test::write_file_bytes(source,
                           "plume-padded|a terminal with padding,\n"
                           "\tam, colors#8, cols#80, lines#25, pairs#64,\n"
                           "\tclear=\\E[H\\E[J$<50>, cup=\\E[%i%p1%d;%p2%dH$<5*>, el=\\E[K$<2*/>, ed=\\E[J$<1.5/>,\n"
                           "\tsgr0=\\E[m, setaf=\\E[3%p1%dm, setab=\\E[4%p1%dm, bold=\\E[1m$<x>,\n");
    const int compiled = test::in_child([&] {
        ::execlp("tic", "tic", "-x", "-o", folder.path().c_str(), source.c_str(), nullptr);
        return 127;
    });
    ASSERT_EQ(compiled, 0) << "tic could not compile the entry";
    ASSERT_EQ(::setenv("TERMINFO", folder.path().c_str(), 1), 0);
    Terminfo padded;
    const bool loaded = load_terminfo("plume-padded", padded);
    ::unsetenv("TERMINFO");
    ASSERT_TRUE(loaded);
    EXPECT_EQ(padded.clear_all, "\x1b[H\x1b[J");
    EXPECT_EQ(padded.move_to, "\x1b[%i%p1%d;%p2%dH");
    EXPECT_EQ(padded.erase_row, "\x1b[K");
    EXPECT_EQ(padded.erase_below, "\x1b[J");
    EXPECT_EQ(padded.bold, "\x1b[1m$<x>");
}

// A run of one glyph is written out, never repeated by rep: the entries
// that have rep are those other terminals borrow (GNU screen under
// TERM=xterm-256color draws the glyph once and drops the rest). Blanks are
// erased by ech only in the terminal's own colours (the cursor staying,
// so the next glyph is reached by a move): in a colour, a terminal that
// claims bce and lacks it would erase them to its own.
TEST(TerminalPainter, RunsAreWrittenAndOnlyBlanksOfTheOwnColoursErased) {
    const Terminfo xterm = recorded("xterm-256color");
    std::array<Cell, kScreenCells> model{};
    model.fill(Cell{176, pc::attribute_of(pc::kLightGrey, pc::kBlack)});
    for (int column = 6; column <= 75; ++column) {
        model[static_cast<std::size_t>(80 + column - 1)] = Cell{' ', pc::attribute_of(pc::kLightGrey, pc::kBlue)};
    }
    std::array<bool, kScreenCells> changed{};
    changed.fill(true);
    const auto has_rep = [](const std::string& bytes) {
        for (std::size_t at = bytes.find("\x1b["); at != std::string::npos; at = bytes.find("\x1b[", at + 1)) {
            std::size_t end = at + 2;
            while (end < bytes.size() && bytes[end] >= '0' && bytes[end] <= '9') {
                ++end;
            }
            if (end > at + 2 && end < bytes.size() && bytes[end] == 'b') {
                return true;
            }
        }
        return false;
    };
    TerminalPen pen;
    std::string out;
    paint_screen(out, xterm, TerminalSize{.width = 80, .height = 25}, pen,
                 glyphs_for(model, Entry{"xterm-256color", xterm, false, true}), changed);
    EXPECT_FALSE(has_rep(out)) << out;
    EXPECT_NE(out.find("\x1b[44m" + std::string(70, ' ') + "\x1b[40m"), std::string::npos)
        << "row 2: the blanks in blue written, in the line-drawing set they share with the shade";
    EXPECT_EQ(out.find('X'), std::string::npos) << out;
    out.clear();
    pen = TerminalPen{};
    paint_screen(out, xterm, TerminalSize{.width = 80, .height = 25}, pen,
                 glyphs_for(model, Entry{"xterm-256color", xterm, true, true}), changed);
    std::size_t shades = 0;
    for (std::size_t at = out.find("\u2591"); at != std::string::npos; at = out.find("\u2591", at + 1)) {
        ++shades;
    }
    EXPECT_EQ(shades, kScreenCells - 70) << "the shade in UTF-8, three bytes, written out";
    // The console without colours: blanks in its own colours are erased,
    // and the cursor, which an erase leaves where it was, moved over them;
    // blanks that blink, or show a background (in reverse there), are
    // written, since an erase would drop what shows.
    Terminfo monochrome = recorded("linux");
    monochrome.color_count = -1;
    const Entry console{"linux without colours", monochrome, false, true};
    const struct {
        const char* name;
        std::uint8_t attribute;
        bool erased;
    } blanks[] = {{"own colours", pc::attribute_of(pc::kLightGrey, pc::kBlack), true},
                  {"blinking", pc::attribute_of(pc::kLightGrey, pc::kBlack, true), false},
                  {"on a background", pc::attribute_of(pc::kLightGrey, pc::kBlue), false}};
    for (const auto& blank : blanks) {
        std::array<Cell, kScreenCells> own = model;
        for (int column = 6; column <= 75; ++column) {
            own[static_cast<std::size_t>(80 + column - 1)] = Cell{' ', blank.attribute};
        }
        out.clear();
        pen = TerminalPen{};
        paint_screen(out, console.terminfo, TerminalSize{.width = 80, .height = 25}, pen, glyphs_for(own, console),
                     changed);
        EXPECT_EQ(out.find("\x1b[70X\x1b[76G") != std::string::npos, blank.erased) << blank.name << ": " << out;
        LackingTerminal seen = lacking_terminal(console.terminfo, false);
        feed_terminal(seen, console.terminfo.line_drawing_setup);
        feed_terminal(seen, out);
        EXPECT_EQ(first_difference(seen, glyphs_for(own, console)), "") << blank.name;
    }
    // vt100 has neither: the same screen as glyphs, and as the model.
    const Entry vt100{"vt100", recorded("vt100"), false, true};
    LackingTerminal shown = lacking_terminal(vt100.terminfo, false);
    feed_terminal(shown, vt100.terminfo.line_drawing_setup);
    out.clear();
    pen = TerminalPen{};
    const auto glyphs = glyphs_for(model, vt100);
    paint_screen(out, vt100.terminfo, TerminalSize{.width = 80, .height = 25}, pen, glyphs, changed);
    feed_terminal(shown, out);
    EXPECT_EQ(first_difference(shown, glyphs), "");
    EXPECT_TRUE(shown.faults.empty());
}

// Where an entry's ncv says bold or blink does not show with colours, the
// look has not that one beside them (bright text of eight colours then
// stays readable on its own dark colour), the other kept; ncv as the
// entry gives it, its bits those of sgr's parameters (blink 8, bold 32,
// beside others that do not matter here); a monochrome look is not
// touched.
TEST(TerminalColors, WhatNcvForbidsBesideColoursIsNotSet) {
    const Cell bright_blinking{'x', pc::attribute_of(pc::kBlue + pc::kBright, pc::kBlue, true)};
    const struct {
        int ncv;
        bool bold;
        bool blink;
    } cases[] = {
        {0, true, true}, {32, false, true}, {8, true, false}, {40, false, false}, {1 | 2 | 4 | 16, true, true}};
    for (const auto& c : cases) {
        Terminfo eight = recorded("xterm");
        eight.color_count = 8;
        eight.attributes_without_colors = c.ncv;
        const TerminalLook look = terminal_look(bright_blinking, color_support(eight));
        EXPECT_EQ(look.bold, c.bold) << "ncv=" << c.ncv;
        EXPECT_EQ(look.blink, c.blink) << "ncv=" << c.ncv;
        EXPECT_TRUE(look.bold || look.foreground != look.background)
            << "ncv=" << c.ncv << ": the text vanished into its background";
    }
    Terminfo mono = recorded("xterm-mono");
    mono.attributes_without_colors = kNoColorBold | kNoColorBlink;
    EXPECT_TRUE(terminal_look(bright_blinking, color_support(mono)).bold);
}

// A row's start is one CR away, the next row's a CR and the entry's move
// down (LF is raw: ONLCR is off); any other row's by cup.
TEST(TerminalPainter, ARowsStartIsReachedByCarriageReturn) {
    const Terminfo xterm = recorded("xterm-256color");
    const Terminfo putty = recorded("putty");  // its move down is an index, ESC D
    const struct {
        const Terminfo& terminfo;
        int row;
        const char* bytes;
    } cases[] = {
        {xterm, 3, "\r"}, {xterm, 4, "\r\n"}, {putty, 4, "\r\033D"}, {xterm, 5, "\x1b[5;1H"}, {xterm, 2, "\x1b[2;1H"},
    };
    for (const auto& c : cases) {
        TerminalPen pen{.column = 40, .row = 3, .look_known = true};
        std::string out;
        move_pen(out, c.terminfo, pen, 1, c.row);
        EXPECT_EQ(out, c.bytes) << "to row " << c.row;
    }
}

// An attribute turned off is all of them off and the rest on again: by
// sgr in one string where that is shorter than sgr0 and each one.
TEST(TerminalPainter, AttributesGoOffBySgrWhereShorter) {
    const Terminfo vt100 = recorded("vt100");
    std::array<PaintedGlyph, kScreenCells> glyphs{};
    glyphs.fill(painted_glyph(TerminalLook{}, false, " "));
    glyphs[0] = painted_glyph(TerminalLook{.bold = true}, false, "x");
    std::array<bool, kScreenCells> changed{};
    changed[0] = true;
    TerminalPen pen{.column = 1, .row = 1, .look_known = true, .look = TerminalLook{.bold = true, .reverse = true}};
    std::string out;
    paint_screen(out, vt100, TerminalSize{.width = 80, .height = 25}, pen, glyphs, changed);
    EXPECT_EQ(out, "\x1b[0;1m\x0fx");
}

}  // namespace
// After a row's last cell the painter does not trust where the cursor
// went (the margin's wrap, or a terminal that was widened and has not been
// told yet): the next glyph, on the next row's first cell too, is reached
// by an absolute move, as tmux's tty_cursor does.
TEST(TerminalPainter, ARowsLastCellIsFollowedByAnAbsoluteMove) {
    const Terminfo xterm = recorded("xterm-256color");
    std::array<PaintedGlyph, kScreenCells> glyphs{};
    glyphs.fill(painted_glyph(TerminalLook{}, false, " "));
    std::array<bool, kScreenCells> changed{};
    for (const auto& [column, row, text] : {std::tuple{80, 3, "x"}, {1, 4, "y"}, {2, 4, "z"}}) {
        const std::size_t cell = static_cast<std::size_t>((row - 1) * kScreenColumns + column - 1);
        glyphs[cell] = painted_glyph(TerminalLook{}, false, text);
        changed[cell] = true;
    }
    TerminalPen pen{.column = 1, .row = 1, .look_known = true};
    std::string out;
    paint_screen(out, xterm, TerminalSize{.width = 80, .height = 25}, pen, glyphs, changed);
    EXPECT_EQ(out, "\x1b[3;80Hx\x1b[4;1Hyz");
}

}  // namespace plume
