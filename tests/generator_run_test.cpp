#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <string>
#include <vector>

#include "generator/ansi_display.h"
#include "generator/ascii_display.h"
#include "generator/color_layouts.h"
#include "generator/generator_run.h"
#include "generator/random_generator.h"
#include "generator/thought_database.h"
#include "platform/memory/memory_clock.h"
#include "platform/memory/memory_console.h"
#include "platform/memory/memory_file_system.h"
#include "platform/memory/memory_output_stream.h"
#include "platform/memory/memory_speaker.h"
#include "test_support.h"

namespace plume {
namespace {

using test::expected_banner;
using test::make_config;
using test::make_database;
using test::row_text;
using K = SpeakerEvent::Kind;

// The whole machine on memory backends: the banner on standard output is
// drawn into the same screen as the status panel, as a console driver would.
struct Harness {
    // Members are built in the order they are declared. The screen and the log must therefore
    // stand above the console, the output stream and the speaker that are built on them, and the
    // platform, which takes all the others, must stay last.
    TextScreen screen;
    EventLog log;  // the console's texts and the speaker's tones, in order
    MemoryConsole console{screen, &log};
    MemoryOutputStream standard_output{screen};
    // Built without the screen, unlike standard_output, so failure lines are compared through
    // bytes() and leave the panel's cells out of it.
    MemoryOutputStream standard_error;
    MemorySpeaker speaker{&log};
    // The time is fixed at noon, so runs pick from the same seed unless a test sets the clock.
    // With a database of one thought the time makes no difference to the pick.
    MemoryClock clock{ClockTime{12, 0, 0, 0}};
    MemoryFileSystem files;
    // Joins the backends above. The fields not given here (directory, journal, panel_watched,
    // panel_failures_to_standard_error) keep their defaults, and a test that needs others sets
    // them before it calls run().
    GeneratorPlatform platform{console, standard_output, standard_error, speaker, clock, files};

    int run() { return run_generator(platform); }
    std::uint8_t attribute(int column, int row) const { return read_cell(screen, column, row).attribute; }
    int beeps() const {
        int count = 0;
        for (const SpeakerEvent& e : speaker.events()) {
            // Kind and value must both match, so a beep adds one however many further tones and
            // delays follow its first.
            count += e == SpeakerEvent{K::ToneOn, 800} ? 1 : 0;
        }
        return count;
    }
    // Lists the panel's pauses in order and leaves out the short delays inside beeps. The cutoff
    // of 500 ms works because beeps are shorter: with PLUME.CFG missing, two of them take 500 ms
    // together. If a beep's own delay grew to 500 ms, it would show up here as a pause.
    std::vector<int> waits() const {
        std::vector<int> ms;
        for (const SpeakerEvent& e : speaker.events()) {
            if (e.kind == K::Delay && e.value >= 500) {
                ms.push_back(e.value);
            }
        }
        return ms;
    }
    // The beeps (each starts with its 800 Hz tone) and the failure texts.
    std::vector<std::string> beeps_and_failures() const {
        // Reduces the shared log to what the order tests compare. An rfind from position 0 that
        // returns 0 means "starts with", so progress texts such as " Reading PLUME.CFG" drop out.
        // The failure texts lose the five characters of "text ", so "text ERROR! - ..." becomes
        // "ERROR! - ...". A failure text with a new opening has to be added here, or it goes
        // unseen.
        std::vector<std::string> seen;
        for (const std::string& event : log.events) {
            if (event == "tone 800") {
                seen.emplace_back("beep");
            } else if (event.rfind("text ERROR", 0) == 0 || event.rfind("text *FATAL*", 0) == 0 ||
                       event.rfind("text Plumewhistler was unable", 0) == 0) {
                seen.push_back(event.substr(5));
            }
        }
        return seen;
    }
    // One thought by default, so that the pick is certain and a test can know the text in advance.
    // Passing {} is not the same as leaving the argument out: it makes a database without records.
    void install(const std::vector<std::string>& config, const std::vector<std::string>& thoughts = {"A thought."}) {
        files.add_file("PLUME.CFG", make_config(config));
        files.add_file("PLUME.DAT", make_database(thoughts));
    }
};

// A case's setup: PLUME.CFG of these lines alone, or with PLUME.DAT of
// these thoughts.
std::function<void(Harness&)> configured(std::vector<std::string> lines) {
    // The lines are moved into the lambda, because the returned function is called later, when
    // this function's parameter is gone.
    return [lines = std::move(lines)](Harness& h) { h.files.add_file("PLUME.CFG", make_config(lines)); };
}
std::function<void(Harness&)> installed(std::vector<std::string> lines,
                                        std::vector<std::string> thoughts = {"A thought."}) {
    return [lines = std::move(lines), thoughts = std::move(thoughts)](Harness& h) { h.install(lines, thoughts); };
}

// The reference run in which everything works. The other tests show how each failure departs from
// it: which panel lines are absent, how long the run waits and where the cursor is left.
TEST(GeneratorRun, CompleteRunDrawsBannerAndStatusPanel) {
    Harness h;
    h.install({"PLUME.ANS", "PLUME.ASC", "PCB", "1"});
    EXPECT_EQ(h.run(), EX_OK);
    EXPECT_EQ(h.standard_output.bytes(), expected_banner());
    EXPECT_EQ(h.standard_error.bytes(), "");

    struct Line {
        int row;
        std::string text;
    };
    // The texts are given with their trailing blanks, since those are drawn too. " Reading
    // PLUME.CFG       " has 25 characters and so fills columns 5 to 29, and the loop below expects
    // the same white attribute on the blanks as on the letters.
    for (const Line& line : {Line{4, " Reading PLUME.CFG       "}, Line{5, " Reading PLUME.DAT       "},
                             Line{6, " Creating Displays    "}, Line{7, " Adding PCboard Features!   "}}) {
        EXPECT_EQ(row_text(h.screen, line.row, 5, 4 + static_cast<int>(line.text.size())), line.text);
        for (int column = 5; column < 5 + static_cast<int>(line.text.size()); ++column) {
            EXPECT_EQ(h.attribute(column, line.row), 0x0F) << column << "," << line.row;
        }
        // The frame stays around the line.
        EXPECT_EQ(read_cell(h.screen, 3, line.row), (Cell{0xB3, 0x01}));
        EXPECT_EQ(read_cell(h.screen, 68, line.row), (Cell{0xB3, 0x01}));
    }
    // The rows between the frame and the final cursor row stay blank. Failure messages are written
    // on rows 17 and 18, so this also shows that none was left there.
    for (int row = 10; row <= 22; ++row) {
        EXPECT_EQ(row_text(h.screen, row), std::string(80, ' ')) << row;
    }
    EXPECT_EQ(h.screen.cursor_column, 1);
    EXPECT_EQ(h.screen.cursor_row, 23);
    EXPECT_TRUE(is_cursor_visible(h.screen));
    // Three pauses of half a second and no longer one. A display that cannot be made adds 2000 ms,
    // as the test with both names empty shows.
    EXPECT_EQ(h.waits(), (std::vector<int>{500, 500, 500}));
    EXPECT_EQ(h.beeps(), 0);
    // rfind with position 0 compares the start of the file alone, so these two lines pin the
    // opening bytes of each display and leave the rest to other tests.
    EXPECT_EQ(h.files.find("PLUME.ANS")->bytes.rfind(" \r\n@CLS@\r\n\x1b[?7h", 0), 0u);
    EXPECT_EQ(h.files.find("PLUME.ASC")->bytes.rfind("@CLS@\r\n \r\n \r\n", 0), 0u);
}

// The top edge is made of pieces that must add up to columns 3 to 68: a corner, six line cells (4
// to 9), the bracket at 10, a blank, the title at 12 to 60, the bracket at 61, six more line cells
// and the corner. The bottom edge is the plain form of the same 66 columns: 1 + 64 + 1.
TEST(GeneratorRun, BannerFrameCellForCell) {
    Harness h;  // no PLUME.CFG: the banner stays, F1 writes inside it
    h.run();
    const TextScreen& s = h.screen;
    EXPECT_EQ(read_cell(s, 3, 2), (Cell{0xDA, 0x01}));
    for (int column = 4; column <= 9; ++column) {
        EXPECT_EQ(read_cell(s, column, 2), (Cell{0xC4, 0x01}));
    }
    EXPECT_EQ(read_cell(s, 10, 2), (Cell{'[', 0x09}));
    // The character alone is compared here. The blank's attribute is left open, while the cells
    // around it are checked in full.
    EXPECT_EQ(read_cell(s, 11, 2).character, ' ');
    EXPECT_EQ(row_text(s, 2, 12, 31), "Plumewhistler v2.20 ");
    EXPECT_EQ(row_text(s, 2, 32, 60), "(c) 2026 Plumewhistler Team  ");
    for (int column = 12; column <= 60; ++column) {
        EXPECT_EQ(h.attribute(column, 2), 0x03) << column;
    }
    EXPECT_EQ(read_cell(s, 61, 2), (Cell{']', 0x09}));
    EXPECT_EQ(row_text(s, 2, 62, 68), std::string(6, '\xC4') + "\xBF");
    EXPECT_EQ(h.attribute(68, 2), 0x01);
    for (int row = 3; row <= 8; ++row) {
        EXPECT_EQ(read_cell(s, 3, row), (Cell{0xB3, 0x01})) << row;
        EXPECT_EQ(read_cell(s, 68, row), (Cell{0xB3, 0x01})) << row;
        // Columns 1 and 2 lie outside the frame and have to stay blank, even on row 8, where the
        // missing-configuration message is written inside it.
        EXPECT_EQ(row_text(s, row, 1, 2), "  ");
    }
    EXPECT_EQ(row_text(s, 9, 3, 68), "\xC0" + std::string(64, '\xC4') + "\xD9");
    EXPECT_EQ(h.attribute(68, 9), 0x01);
    EXPECT_EQ(row_text(s, 1), std::string(80, ' '));
    EXPECT_EQ(row_text(s, 10), std::string(80, ' '));
}

TEST(GeneratorRun, MissingConfigurationBeepsTwiceAndTouchesNothing) {
    Harness h;
    h.files.add_file("PLUME.DAT", make_database({"x"}));
    h.files.add_file("OLD.ANS", "old");
    // Taken after the setup and before the run, so the comparison below covers the contents of the
    // files as well as their names. PLUME.DAT and an old display are there to be left alone.
    const auto before = h.files.entries();
    EXPECT_EQ(h.run(), EX_OK);
    EXPECT_EQ(h.beeps(), 2);
    EXPECT_EQ(row_text(h.screen, 8, 5, 47), "ERROR! - PLUME.CFG was not found!          ");
    EXPECT_EQ(h.attribute(5, 8), 0x0F);
    // The line for reading PLUME.CFG belongs to row 4 and is absent: the lookup fails before the
    // run gets as far as announcing the file.
    EXPECT_EQ(row_text(h.screen, 4, 5, 20), std::string(16, ' '));
    EXPECT_EQ(h.files.entries(), before);
    EXPECT_EQ(h.files.outputs_created(), 0);
    EXPECT_FALSE(is_cursor_visible(h.screen));
    EXPECT_EQ(h.screen.cursor_row, 9);
    EXPECT_EQ(h.screen.cursor_column, 1);
    // The whole time is that of the two beeps. This failure adds no panel pause of its own.
    EXPECT_EQ(h.speaker.elapsed_ms(), 500);
}

TEST(GeneratorRun, MissingDatabaseBeepsOnce) {
    Harness h;
    // The name is in small letters on purpose. The run finds it although it asks in other letters,
    // so a lookup that minded the case would end in the missing-configuration path and beep twice.
    h.files.add_file("plume.cfg", make_config({"a", "b", "", ""}));
    EXPECT_EQ(h.run(), EX_OK);
    EXPECT_EQ(h.beeps(), 1);
    EXPECT_EQ(row_text(h.screen, 4, 5, 29), " Reading PLUME.CFG       ");
    EXPECT_EQ(row_text(h.screen, 5, 5, 29), std::string(25, ' '));
    EXPECT_EQ(row_text(h.screen, 8, 5, 36), "ERROR! - PLUME.DAT was not found");
    EXPECT_EQ(h.files.outputs_created(), 0);
    EXPECT_FALSE(is_cursor_visible(h.screen));
}

// A directory under the database's name passes the lookup and fails at the open. That is a
// different path from a missing file: the panel is wiped, and the message stands alone on row 1
// instead of inside the frame on row 8. The exit status is still EX_OK.
TEST(GeneratorRun, UnopenableDatabaseClearsTheScreen) {
    Harness h;
    h.files.add_file("PLUME.CFG", make_config({"a", "b", "", ""}));
    h.files.add_directory("PLUME.DAT");
    EXPECT_EQ(h.run(), EX_OK);
    EXPECT_EQ(row_text(h.screen, 1, 1, 44), "*FATAL* error: PLUME.DAT missing or invalid!");
    // The mask keeps the low four bits, the foreground colour, so the test does not depend on the
    // background.
    EXPECT_EQ(h.attribute(1, 1) & 0x0F, 14);
    for (int row = 2; row <= 25; ++row) {
        EXPECT_EQ(row_text(h.screen, row), std::string(80, ' ')) << row;
    }
    EXPECT_EQ(h.beeps(), 1);
    EXPECT_EQ(h.screen.cursor_row, 2);
    EXPECT_EQ(h.files.outputs_created(), 0);
}

TEST(GeneratorRun, BothNamesEmptyShowsM1ThenM3OnRow18) {
    Harness h;
    // The first name is two blanks and the second is empty. Both have to count as no name, which
    // for the first relies on the configuration's values being trimmed.
    h.install({"  ", "", "PCB", "1"});
    EXPECT_EQ(h.run(), EX_OK);
    EXPECT_EQ(row_text(h.screen, 18, 6, 63), "Plumewhistler was unable to create your ASCII Display File");
    EXPECT_EQ(h.attribute(6, 18) & 0x0F, 12);
    EXPECT_EQ(h.beeps(), 2);
    // The three usual pauses, then 2000 ms for each of the two messages. The order test shows that
    // the ANSI message comes first, and the text checked above is the ASCII one that is left on
    // row 18.
    EXPECT_EQ(h.waits(), (std::vector<int>{500, 500, 500, 2000, 2000}));
    EXPECT_EQ(h.files.outputs_created(), 0);
    EXPECT_EQ(row_text(h.screen, 7, 5, 30), std::string(26, ' '));  // no package line
    EXPECT_FALSE(is_cursor_visible(h.screen));
    EXPECT_EQ(h.screen.cursor_column, 64);  // right behind the message
    EXPECT_EQ(h.screen.cursor_row, 18);
}

TEST(GeneratorRun, AnsiFileNotCreatableStillWritesAscii) {
    Harness h;
    h.install({"TEXT", "plume.asc", "WC", "2"});
    // The directory is "text" and the configuration says "TEXT". The display cannot be created
    // because names match without regard to letter case, while the message shows the name as it
    // was configured.
    h.files.add_directory("text");
    EXPECT_EQ(h.run(), EX_OK);
    EXPECT_EQ(row_text(h.screen, 17, 6, 44), "Plumewhistler was unable to create TEXT");
    EXPECT_EQ(h.attribute(6, 17) & 0x0F, 12);
    // No package line when the ANSI display was not made, although the configuration names a type
    // that has one.
    EXPECT_EQ(row_text(h.screen, 7, 5, 35), std::string(31, ' '));
    const std::string& ascii = h.files.find("plume.asc")->bytes;
    // The last nine bytes are the seven of @PAUSE@ and the line end. They show that the ASCII
    // display was written to its end after the ANSI one had failed.
    EXPECT_EQ(ascii.substr(ascii.size() - 9), "@PAUSE@\r\n");
    // The ASCII display decides how the run leaves the cursor: written, it ends visible on row 23
    // even though the ANSI display failed. The next test has the opposite pair and ends with the
    // cursor hidden.
    EXPECT_TRUE(is_cursor_visible(h.screen));
    EXPECT_EQ(h.screen.cursor_row, 23);
}

TEST(GeneratorRun, AsciiFileNotCreatableEndsWithCursorHidden) {
    Harness h;
    // 8 + 90 + 4 = 102 characters in a folder that does not exist. The message is 35 characters
    // longer, 137 in all: from column 6, row 18 takes 75 of them and row 19 the other 62.
    const std::string name = "missing/" + std::string(90, 'n') + ".asc";  // longer than 79
    h.install({"plume.ans", name, "", "3"});
    EXPECT_EQ(h.run(), EX_OK);
    const std::string message = "Plumewhistler was unable to create " + name;
    // The message shows the whole name and runs on into the next row.
    EXPECT_EQ(row_text(h.screen, 18, 6, 80), message.substr(0, 75));
    EXPECT_EQ(row_text(h.screen, 19, 1, static_cast<int>(message.size()) - 75), message.substr(75));
    EXPECT_NE(h.files.find("plume.ans"), nullptr);
    EXPECT_FALSE(is_cursor_visible(h.screen));
}

// One file named for both displays, directly or by letter case, would end
// as the ASCII display alone: the run makes the ANSI display and says that
// the ASCII one is the same file.
TEST(GeneratorRun, BothNamesOneFileMakeTheAnsiDisplayAndSaySo) {
    struct Case {
        const char* ansi;
        const char* ascii;
    };
    for (const Case& c : {Case{"same.txt", "same.txt"}, Case{"PLUME.TXT", "plume.txt"}}) {
        Harness h;
        h.install({c.ansi, c.ascii, "", "1"}, {"same"});
        h.platform.directory = "/bbs";
        h.platform.panel_failures_to_standard_error = true;
        EXPECT_EQ(h.run(), EX_OK) << c.ascii;
        ASSERT_EQ(h.files.entries().count(c.ansi), 1u) << c.ascii;
        EXPECT_EQ(h.files.entries().size(), 3u) << c.ascii;  // PLUME.CFG, PLUME.DAT and the one display
        EXPECT_NE(h.files.find(c.ansi)->bytes.find("\x1B["), std::string::npos) << c.ascii;
        // The fixed part of the message has 35 characters and starts at column 6, so the text ends
        // at column 40 plus the length of the name. The panel shows the name as configured for the
        // ASCII display.
        EXPECT_EQ(row_text(h.screen, 18, 6, 40 + static_cast<int>(std::string_view(c.ascii).size())),
                  "Plumewhistler was unable to create " + std::string(c.ascii))
            << c.ascii;
        // Standard error names the file as it exists, not as it was asked for: with "plume.txt"
        // configured, the line still says PLUME.TXT, the name under which the ANSI display was
        // just made.
        EXPECT_EQ(h.standard_error.bytes(),
                  "plume: cannot create /bbs/" + std::string(c.ansi) + ": it is the ANSI display file too\n")
            << c.ascii;
    }
}

TEST(GeneratorRun, EmptyDatabaseIsADataErrorAndNoDisplayIsTouched) {
    // No bytes at all, and 70 bytes, one short of a record of 71. Both hold zero complete records
    // and have to end alike.
    for (const std::string& bytes : {std::string(), std::string(70, 'x')}) {
        Harness h;
        h.files.add_file("PLUME.CFG", make_config({"a.ans", "a.asc", "", "1"}));
        h.files.add_file("PLUME.DAT", bytes);
        h.files.add_file("a.ans", "old");
        EXPECT_EQ(h.run(), EX_DATAERR);
        // The database was found and opened, so its line is on the panel. The failure comes at the
        // counting, still before a display is created.
        EXPECT_EQ(row_text(h.screen, 5, 5, 29), " Reading PLUME.DAT       ");
        EXPECT_EQ(h.files.outputs_created(), 0);
        EXPECT_EQ(h.files.find("a.ans")->bytes, "old");
        EXPECT_EQ(h.standard_error.bytes(), "plume: PLUME.DAT: holds no complete 71-byte record\n");
    }
}

// A database cut while the run reads it is a read that failed, not one
// without records.
TEST(GeneratorRun, ADatabaseThatShrankIsAReadFailure) {
    Harness h;
    h.install({"a.ans", "a.asc", "", "1"}, {});
    // Room for five records, 71 * 5 = 355 bytes, that the file claims and cannot deliver. With the
    // same empty database and no vanished bytes the run would say that there is no complete record
    // and end with EX_DATAERR.
    h.files.find("PLUME.DAT")->vanished_bytes = std::uint64_t{71} * 5;
    EXPECT_EQ(h.run(), EX_IOERR);
    EXPECT_EQ(h.standard_error.bytes(), "plume: PLUME.DAT: cannot read: the file came up short\n");
    EXPECT_EQ(h.files.outputs_created(), 0);
}

TEST(GeneratorRun, FailedWritesAreFatalAndKeepOldFiles) {
    Harness h;
    h.install({"a.ans", "a.asc", "", "1"});
    h.files.add_file("a.ans", "old ansi");
    // Room for 100 bytes lets the file be created and fails it while it is being written. Such a
    // failure ends the run with EX_IOERR, unlike a display that cannot be created, which gets a
    // message on the panel and EX_OK.
    h.files.limit_output_size(100);
    EXPECT_EQ(h.run(), EX_IOERR);
    EXPECT_EQ(h.files.find("a.ans")->bytes, "old ansi");
    // The run stops at the first failed write, so the ASCII display is not begun.
    EXPECT_EQ(h.files.find("a.asc"), nullptr);
    EXPECT_EQ(h.standard_error.bytes(), "plume: a.ans: cannot write: No space left on device\n");
}

TEST(GeneratorRun, UnreadableConfigurationAndBannerFailuresAreFatal) {
    Harness unreadable;
    unreadable.install({"a", "b", "", ""});
    // The file is there but cannot be opened, so the lookup succeeds and the open fails. The run
    // must not treat this like a missing configuration, which ends with EX_OK.
    unreadable.files.find("PLUME.CFG")->readable = false;
    EXPECT_EQ(unreadable.run(), EX_IOERR);
    EXPECT_EQ(unreadable.standard_error.bytes(), "plume: PLUME.cfg: cannot open: Permission denied\n");

    Harness closed;
    closed.install({"a", "b", "", ""});
    // The banner goes out before any display is made, so a closed standard output ends the run
    // with nothing written.
    closed.standard_output.fail_writes(EPIPE);
    EXPECT_EQ(closed.run(), EX_IOERR);
    EXPECT_EQ(closed.standard_error.bytes(), "plume: standard output: cannot write the banner: Broken pipe\n");
    EXPECT_EQ(closed.files.outputs_created(), 0);

    // A lookup that fails is a read failure, never "not found".
    for (const std::string_view name : {"PLUME.CFG", "PLUME.DAT"}) {
        Harness failed;
        failed.install({"a", "b", "", ""});
        failed.files.fail_lookup(std::string(name), EIO);
        EXPECT_EQ(failed.run(), EX_IOERR) << name;
        // Named as the run asks for it, as its other failures are.
        const std::string asked = name == "PLUME.CFG" ? "PLUME.cfg" : "PLUME.DAT";
        EXPECT_EQ(failed.standard_error.bytes(), "plume: " + asked + ": cannot look it up: Input/output error\n");
        EXPECT_EQ(failed.files.outputs_created(), 0) << name;
    }
}

TEST(GeneratorRun, DisplayNamesAreOpenedWithTheirFirst79Characters) {
    Harness h;
    // 79 characters are kept and the seven of "IGNORED" are cut off. The file is looked for under
    // the short name alone.
    const std::string name = std::string(79, 'a');
    h.install({name + "IGNORED", "b", "", ""});
    EXPECT_EQ(h.run(), EX_OK);
    EXPECT_NE(h.files.find(name), nullptr);
}

// Each failure beeps and writes in its own order: F1 two beeps then the
// text, F3 the text then the beep, a display message the beep then the text.
TEST(GeneratorRun, BeepsAndTextsComeInTheirOrder) {
    struct Case {
        const char* name;
        std::function<void(Harness&)> make;
        std::vector<std::string> seen;
    };
    const Case cases[] = {
        {"PLUME.CFG missing", [](Harness&) {}, {"beep", "beep", "ERROR! - PLUME.CFG was not found!          "}},
        {"PLUME.DAT missing", configured({"a", "b", "", ""}), {"beep", "ERROR! - PLUME.DAT was not found"}},
        {"PLUME.DAT unopenable",
         [](Harness& h) {
             h.files.add_file("PLUME.CFG", make_config({"a", "b", "", ""}));
             h.files.add_directory("PLUME.DAT");
         },
         {"*FATAL* error: PLUME.DAT missing or invalid!", "beep"}},
        {"both names empty",
         installed({"", "", "", ""}),
         {"beep", "Plumewhistler was unable to create your ANSI Display File", "beep",
          "Plumewhistler was unable to create your ASCII Display File"}},
        {"both files not creatable",
         installed({"gone/a", "gone/b", "", ""}),
         {"beep", "Plumewhistler was unable to create gone/a", "beep", "Plumewhistler was unable to create gone/b"}},
    };
    for (const Case& c : cases) {
        Harness h;
        c.make(h);
        EXPECT_EQ(h.run(), EX_OK) << c.name;
        // Compared in full, with the blanks behind the PLUME.CFG message, so a change to the
        // padding fails here as well as in the screen tests.
        EXPECT_EQ(h.beeps_and_failures(), c.seen) << c.name;
    }
}

// The thought comes from the time of day: two times, two records, each the
// one its seed draws.
TEST(GeneratorRun, TheClockSeedsThePick) {
    std::vector<std::string> thoughts;
    thoughts.reserve(50);
    for (int i = 0; i < 50; ++i) {
        thoughts.push_back("Thought " + std::to_string(i));
    }
    const ClockTime times[] = {ClockTime{12, 0, 0, 0}, ClockTime{23, 59, 59, 99}};
    std::vector<std::uint64_t> picked;
    for (const ClockTime& time : times) {
        MemoryClock clock(time);
        RandomGenerator random;
        // Repeats the run's own steps outside it: seed from the same time, then one draw below the
        // number of thoughts. The prediction holds only while picking the thought is the first
        // thing the run draws, so an earlier draw, for a colour say, would break this test.
        seed_random_from_clock(random, clock);
        const std::uint64_t index = random_below(random, thoughts.size());
        picked.push_back(index);
        Harness h;
        h.clock.set(time);
        h.install({"a.ans", "a.asc", "", ""}, thoughts);
        EXPECT_EQ(h.run(), EX_OK);
        // The line end behind the number is needed: without it "Thought 1" would also be found in
        // "Thought 12".
        EXPECT_NE(h.files.find("a.asc")->bytes.find("    Thought " + std::to_string(index) + "\r\n"), std::string::npos)
            << index;
    }
    EXPECT_NE(picked[0], picked[1]);  // else the case could not tell seeds apart
}

// Another program's file as PLUME.DAT (an index of strfile's: mostly
// records of no length, some of binary bytes): a run that picks one of its
// records that is no thought ends 65 with a line and writes no display;
// one that picks a sound thought writes it. No control byte of the file
// ever reaches a display. A database of plumedat's with a stray flawed
// record still shows it, as it always did.
TEST(GeneratorRun, AnotherProgramsFileIsNoDatabase) {
    // Five records, of which three are empty and one holds control bytes. Four of five are no
    // thoughts, which is what makes the file count as foreign, while the fifth can still be picked
    // and shown.
    const std::string foreign =
        std::string(3 * kThoughtRecordSize, '\0') + test::make_record("a\x1a\x0c\x1b") + test::make_record("sound");
    int failed = 0;
    int written = 0;
    for (int hundredths = 0; hundredths < 100; ++hundredths) {
        Harness h;
        // The hundredths are the one thing that changes, so the loop tries a hundred clock times.
        // It does not predict which record a time picks. It checks that the status fits the
        // outcome and, after the loop, that both outcomes came up.
        h.clock.set(ClockTime{12, 0, 0, hundredths});
        h.install({"a.ans", "a.asc", "", ""});
        h.files.find("PLUME.DAT")->bytes = foreign;
        const int status = h.run();
        if (status == EX_DATAERR) {
            ++failed;
            EXPECT_EQ(h.standard_error.bytes(),
                      "plume: PLUME.DAT: not a database of plumedat's: most of its records hold no thought (make one "
                      "with plumedat build)\n");
            EXPECT_EQ(h.files.find("a.asc"), nullptr);
        } else {
            ++written;
            EXPECT_EQ(status, EX_OK);
            EXPECT_NE(h.files.find("a.asc")->bytes.find("    sound\r\n"), std::string::npos);
        }
    }
    EXPECT_GT(failed, 0);  // the seeds reached both kinds of record
    EXPECT_GT(written, 0);
    Harness h;
    // The single record holds the byte 1, and it reaches the ASCII display unchanged.
    h.install({"a.ans", "a.asc", "", ""}, {"A \x01 smile"});
    EXPECT_EQ(h.run(), EX_OK);
    EXPECT_NE(h.files.find("a.asc")->bytes.find("A \x01 smile"), std::string::npos);
}

// Row 7 after the ANSI display, for every type: the line with its blanks,
// in white, and nothing after it.
TEST(GeneratorRun, PackageLineOfEveryType) {
    struct Case {
        const char* code;
        std::string line;
    };
    const Case cases[] = {
        {"SF", " Adding Spitfire Features!   "},     {"RG", " Adding Renegade Features!   "},
        {"VL", " Adding Velta Features!        "},   {"PCB", " Adding PCboard Features!   "},
        {"WC", " Adding WildCat Features!     "},    {"TG", " Adding Telegard 2.x Features! "},
        {"RA", " Adding R. A. BBS Features!      "}, {"NONE", ""},
    };
    for (const Case& c : cases) {
        Harness h;
        h.install({"a.ans", "a.asc", c.code, "1"});
        EXPECT_EQ(h.run(), EX_OK);
        const int length = static_cast<int>(c.line.size());
        // For "NONE" the length is 0 and the range runs from column 5 to 4, which stands for an
        // empty text. The loop below then has no column to visit, and the last check shows that
        // column 5 was not painted either.
        EXPECT_EQ(row_text(h.screen, 7, 5, 4 + length), c.line) << c.code;
        for (int column = 5; column < 5 + length; ++column) {
            EXPECT_EQ(h.attribute(column, 7), 0x0F) << c.code << " column " << column;
        }
        EXPECT_NE(h.attribute(5 + length, 7), 0x0F) << c.code << ": the line runs on";
    }
}

// Nobody sees the panel: the same files and lines, without a wait or a beep.
TEST(GeneratorRun, UnwatchedRunNeitherWaitsNorBeeps) {
    for (const std::vector<std::string>& config :
         {std::vector<std::string>{"a.ans", "a.asc", "PCB", "1"}, std::vector<std::string>{"", "", "PCB", "1"}}) {
        Harness watched;
        watched.install(config);
        Harness unwatched;
        unwatched.install(config);
        unwatched.platform.panel_watched = false;
        // The two runs share no object, so it does not matter which of them the comparison
        // evaluates first.
        EXPECT_EQ(unwatched.run(), watched.run());
        // Shows that the same configuration does wait when watched. Without this, the silence
        // checked on the next line could come from a run that has nothing to wait for.
        EXPECT_FALSE(watched.speaker.events().empty());
        EXPECT_TRUE(unwatched.speaker.events().empty()) << config[0];
        EXPECT_EQ(unwatched.files.entries(), watched.files.entries());
        EXPECT_EQ(unwatched.standard_error.bytes(), watched.standard_error.bytes());
    }
    // The missing configuration takes a path of its own, with two beeps when watched, so it is
    // tried apart from the two runs above.
    Harness missing;
    missing.platform.panel_watched = false;
    EXPECT_EQ(missing.run(), EX_OK);
    EXPECT_TRUE(missing.speaker.events().empty());
}

TEST(GeneratorRun, JournalLinesCarryTheirPriority) {
    struct Case {
        const char* name;
        std::vector<std::string> config;
        bool journal;
        std::string error;
    };
    // The number in angle brackets is a syslog priority: 6 for information, 5 for a notice, 3 for
    // an error. A display without a name is a notice while the other one is written and an error
    // when neither is. Outside the journal the prefix and the "wrote" line are both left out.
    const Case cases[] = {
        {"both written",
         {"a.ans", "/text/A.ASC", "", "1"},
         true,
         "<6>plume: wrote /bbs/a.ans and /text/a.asc: \"Th\xE2\x95\x90ught \xE2\x98\xBA\"\n"},
        {"one written",
         {"", "a.asc", "", "1"},
         true,
         "<5>plume: no ANSI display file is named in PLUME.CFG\n<6>plume: wrote /bbs/a.asc: \"Th\xE2\x95\x90ught "
         "\xE2\x98\xBA\"\n"},
        {"none written",
         {"", "", "", "1"},
         true,
         "<3>plume: no ANSI display file is named in PLUME.CFG\n"
         "<3>plume: no ASCII display file is named in PLUME.CFG\n"},
        {"not the journal", {"", "a.asc", "", "1"}, false, "plume: no ANSI display file is named in PLUME.CFG\n"},
    };
    for (const Case& c : cases) {
        Harness h;
        // The thought is stored in the code page of the displays and told in UTF-8: byte CD
        // becomes the double line E2 95 90, and byte 01 the smiling face E2 98 BA.
        h.install(c.config, {"Th\xCDught \x01"});
        h.files.add_directory("/text");
        // The first case asks for /text/A.ASC and finds this file, so the journal names it in
        // small letters. An absolute name is also told as it is, without /bbs in front.
        h.files.add_file("/text/a.asc", "old");
        h.platform.directory = "/bbs";
        h.platform.panel_failures_to_standard_error = true;
        h.platform.journal = c.journal;
        EXPECT_EQ(h.run(), EX_OK) << c.name;
        EXPECT_EQ(h.standard_error.bytes(), c.error) << c.name;
    }
}

// A display whose commit fails was not written, and the journal never
// says it was: only what was committed is named.
TEST(GeneratorRun, AFailedCommitIsNeverJournalledAsWritten) {
    struct Case {
        const char* failing;
        std::string error;
    };
    // When a.ans fails, the run ends there and no "wrote" line follows. When a.asc fails, the ANSI
    // display is already committed, so the error is followed by a line that names a.ans alone.
    const Case cases[] = {
        {"a.ans", "<3>plume: a.ans: cannot write: Input/output error\n"},
        {"a.asc", "<3>plume: a.asc: cannot write: Input/output error\n<6>plume: wrote /bbs/a.ans: \"A thought.\"\n"},
    };
    for (const Case& c : cases) {
        Harness h;
        h.install({"a.ans", "a.asc", "", "1"});
        h.files.add_file(c.failing, "old");
        h.files.fail_commit(c.failing, EIO);
        h.platform.directory = "/bbs";
        h.platform.panel_failures_to_standard_error = true;
        h.platform.journal = true;
        EXPECT_EQ(h.run(), EX_IOERR) << c.failing;
        EXPECT_EQ(h.standard_error.bytes(), c.error) << c.failing;
        // The old contents survive, since the new bytes take the file's place at the commit and
        // not before.
        EXPECT_EQ(h.files.find(c.failing)->bytes, "old") << c.failing;
    }
}

// "wrote" means on the disk: the names are synced once, after both
// displays and before the journal's line; a sync that the disk does not
// confirm is a failure, with its line and status whoever started the run
// (the journal or not), and names the display whose folder it was.
TEST(GeneratorRun, AFolderSyncIsConfirmedBeforeWroteWhereverTheLineGoes) {
    struct Case {
        bool journal;
        int failure;
        const char* failed;  // the display whose folder the disk did not confirm
        const char* said;
    };
    const Case cases[] = {
        {true, 0, "", "<6>plume: wrote /bbs/a.ans and /bbs/a.asc: \"A thought.\"\n"},
        {false, 0, "", ""},
        {true, EIO, "a.asc",
         "<3>plume: /bbs/a.asc: written, but the disk did not confirm its folder: Input/output error\n"},
        {false, EIO, "a.ans",
         "plume: /bbs/a.ans: written, but the disk did not confirm its folder: Input/output error\n"},
    };
    for (const Case& c : cases) {
        Harness h;
        h.install({"a.ans", "a.asc", "", "1"});
        h.platform.directory = "/bbs";
        h.platform.panel_failures_to_standard_error = true;
        h.platform.journal = c.journal;
        // A failure of 0 plants nothing, so the first two cases run this same line and succeed.
        h.files.fail_folder_sync(c.failure, c.failed);
        EXPECT_EQ(h.run(), c.failure == 0 ? EX_OK : EX_IOERR) << c.said;
        // One sync covers both displays, and it is made on success and failure alike, with the
        // journal or without it.
        EXPECT_EQ(h.files.folder_syncs(), 1) << c.said;
        EXPECT_EQ(h.standard_error.bytes(), c.said);
    }
}

// plume --check: what a run would do, and the run's first failure as the
// exit status; nothing is written, drawn or waited for.
TEST(GeneratorRun, CheckTellsWhatARunWouldDo) {
    struct Case {
        const char* name;
        std::function<void(Harness&)> make;
        int exit_code;
        std::string report;
    };
    // The statuses are the check's own. A missing PLUME.CFG gives EX_NOINPUT here, while a run
    // shows it on the panel and returns EX_OK, and an unreadable one gives EX_NOINPUT where a run
    // ends with EX_IOERR. The report stops at a file that cannot be used at all, so the lines
    // already told remain in front of the failure.
    const Case cases[] = {
        {"all well",
         [](Harness& h) {
             // One display is new and the other exists under small letters, so the report has both
             // outcomes, "created" and "replaced by rename". It names the existing file as it is
             // on the disk.
             h.install({"a.ans", "/TEXT/A.ASC", "PCB", "5"}, {"one", "two"});
             h.files.add_directory("/text");
             h.files.add_file("/text/a.asc", "old");
         },
         EX_OK,
         "PLUME.CFG: /bbs/PLUME.CFG\nPLUME.DAT: /bbs/PLUME.DAT, 2 thoughts\nBBS type: PCboard\n"
         "colour scheme: Ramdom Colors\nANSI display: /bbs/a.ans, created\n"
         "ASCII display: /text/a.asc, replaced by rename\n"},
        {"PLUME.CFG missing", [](Harness&) {}, EX_NOINPUT, "PLUME.CFG: not found in /bbs\n"},
        {"PLUME.CFG not to be looked up",
         [](Harness& h) {
             h.install({"a", "b", "", ""});
             h.files.fail_lookup("PLUME.CFG", EIO);
         },
         EX_IOERR, "PLUME.CFG: cannot look it up: Input/output error\n"},
        {"PLUME.DAT not to be looked up",
         [](Harness& h) {
             h.install({"a", "b", "", ""});
             h.files.fail_lookup("PLUME.DAT", EIO);
         },
         EX_IOERR, "PLUME.CFG: /bbs/PLUME.CFG\nPLUME.DAT: cannot look it up: Input/output error\n"},
        {"PLUME.CFG unreadable",
         [](Harness& h) {
             h.install({"a", "b", "", ""});
             h.files.find("PLUME.CFG")->readable = false;
         },
         EX_NOINPUT, "PLUME.CFG: cannot open: Permission denied\n"},
        {"PLUME.DAT missing", configured({"a", "b", "", ""}), EX_NOINPUT,
         "PLUME.CFG: /bbs/PLUME.CFG\nPLUME.DAT: not found in /bbs\n"},
        {"PLUME.DAT a directory",
         [](Harness& h) {
             h.files.add_file("PLUME.CFG", make_config({"a", "b", "", ""}));
             h.files.add_directory("PLUME.DAT");
         },
         EX_NOINPUT, "PLUME.CFG: /bbs/PLUME.CFG\nPLUME.DAT: cannot open: Is a directory\n"},
        {"PLUME.DAT of more records than a database holds",
         [](Harness& h) {
             h.install({"a", "b", "", ""});
             std::string bytes;
             // 65537 is twice 32768 plus one, so the report has to tell the file's full count
             // apart from the number of records plume reads. Too many records alone is no failure:
             // the status stays EX_OK.
             for (int i = 0; i < 65537; ++i) {
                 bytes += test::make_record("x");
             }
             h.files.find("PLUME.DAT")->bytes = bytes;
         },
         EX_OK,
         "PLUME.CFG: /bbs/PLUME.CFG\nPLUME.DAT: /bbs/PLUME.DAT, 32768 thoughts (of 65537 records: plume reads the "
         "first 32768)\nBBS type: None\ncolour scheme: None\nANSI display: /bbs/a, created\nASCII display: /bbs/b, "
         "created\n"},
        // Another program's file (an index of strfile's): most records have
        // no length a thought has.
        {"PLUME.DAT another program's",
         [](Harness& h) {
             h.install({"a", "b", "", ""});
             // Three of four records are empty, more than half, so the file is refused as foreign.
             // The check still goes on to the type, the scheme and the displays, so one report
             // tells everything.
             h.files.find("PLUME.DAT")->bytes = std::string(3 * kThoughtRecordSize, '\0') + test::make_record("ok");
         },
         EX_DATAERR,
         "PLUME.CFG: /bbs/PLUME.CFG\nPLUME.DAT: /bbs/PLUME.DAT, 4 thoughts\nPLUME.DAT: not a database of plumedat's: "
         "most of its records hold no thought (make one with plumedat build)\nPLUME.DAT: 3 records hold no thought "
         "that plumedat writes, the first record 1: empty thought\nBBS type: None\ncolour scheme: None\nANSI display: "
         "/bbs/a, created\nASCII display: /bbs/b, created\n"},
        // What plumedat check flags, which a run shows as read: a warning.
        {"PLUME.DAT with a flawed record and trailing bytes",
         [](Harness& h) {
             h.install({"a", "b", "", ""});
             // One of three records is flawed, less than half, so the file still counts as a
             // database and the status is a warning. The flaw is the escape byte behind the "a",
             // hence column 2, and "xyz" makes the three trailing bytes.
             h.files.find("PLUME.DAT")->bytes =
                 test::make_record("fine") + test::make_record("a\x1b[2J") + test::make_record("fine") + "xyz";
         },
         kCheckWarning,
         "PLUME.CFG: /bbs/PLUME.CFG\nPLUME.DAT: /bbs/PLUME.DAT, 3 thoughts\nPLUME.DAT: 1 record holds no thought "
         "that plumedat writes, the first record 2: control byte 0x1B at column 2\nPLUME.DAT: 3 trailing bytes after "
         "the last complete record\nBBS type: None\ncolour scheme: None\nANSI display: /bbs/a, created\nASCII "
         "display: /bbs/b, created\n"},
        {"PLUME.DAT without a record", installed({"a", "b", "", ""}, {}), EX_DATAERR,
         "PLUME.CFG: /bbs/PLUME.CFG\nPLUME.DAT: holds no complete 71-byte record\n"},
        {"no ANSI name, ASCII a device",
         [](Harness& h) {
             // The type "XX" and the scheme "9" are not known and are told as None, without a
             // failure. The missing ANSI name does not fail the check either, because the ASCII
             // display can be written.
             h.install({"", "tty", "XX", "9"});
             h.files.add_file("tty", "");
             h.files.find("tty")->is_special = true;
         },
         EX_OK,
         "PLUME.CFG: /bbs/PLUME.CFG\nPLUME.DAT: /bbs/PLUME.DAT, 1 thought\nBBS type: None\ncolour scheme: None\n"
         "ANSI display: none named\n"
         "ASCII display: /bbs/tty, written in place: a device or a FIFO\n"},
        {"both names one file, by letter case", installed({"a.ans", "A.ANS", "", "1"}), EX_CONFIG,
         "PLUME.CFG: /bbs/PLUME.CFG\nPLUME.DAT: /bbs/PLUME.DAT, 1 thought\nBBS type: None\ncolour scheme: White\n"
         "ANSI display: /bbs/a.ans, created\n"
         "ASCII display: /bbs/A.ANS, not written: it is the ANSI display file too\n"},
        {"ANSI display PLUME.DAT, ASCII display a directory",
         [](Harness& h) {
             // "plume.dat" matches the database itself once letter case is ignored, so the check
             // refuses to have it overwritten and reports it under the name it has on the disk.
             h.install({"plume.dat", "dir", "", "1"});
             h.files.add_directory("dir");
         },
         EX_CANTCREAT,
         "PLUME.CFG: /bbs/PLUME.CFG\nPLUME.DAT: /bbs/PLUME.DAT, 1 thought\nBBS type: None\ncolour scheme: White\n"
         "ANSI display: /bbs/PLUME.DAT, not written: it is PLUME.DAT\n"
         "ASCII display: /bbs/dir, not written: Is a directory\n"},
        {"a display larger than the room",
         [](Harness& h) {
             h.install({"a.ans", "a.asc", "", "1"});
             // 600 bytes are too few for the ANSI display and enough for the ASCII one, so the two
             // lines of the report differ under one limit.
             h.files.limit_output_size(600);
         },
         EX_CANTCREAT,
         "PLUME.CFG: /bbs/PLUME.CFG\nPLUME.DAT: /bbs/PLUME.DAT, 1 thought\nBBS type: None\ncolour scheme: White\n"
         "ANSI display: /bbs/a.ans, not written: No space left on device\n"
         "ASCII display: /bbs/a.asc, created\n"},
    };
    for (const Case& c : cases) {
        Harness h;
        c.make(h);
        h.platform.directory = "/bbs";
        // The snapshot is taken after the case's own setup, so what it compares is the effect of
        // the check alone.
        const auto before = h.files.entries();
        EXPECT_EQ(check_generator(h.platform), c.exit_code) << c.name;
        EXPECT_EQ(h.standard_output.bytes(), c.report) << c.name;
        EXPECT_EQ(h.files.entries(), before) << c.name;
        EXPECT_EQ(h.files.outputs_created(), 0) << c.name;
        EXPECT_TRUE(h.speaker.events().empty()) << c.name;
        // The log collects console texts as well as tones, so its being empty shows that the panel
        // was not drawn.
        EXPECT_TRUE(h.log.events.empty()) << c.name;
    }
}

// Two failures: the exit status is the first one a run meets, in the order
// it writes (the ANSI display first), whatever their codes.
TEST(GeneratorRun, CheckExitsWithTheFirstFailureInRunOrder) {
    struct Case {
        const char* name;
        std::vector<std::string> config;
        int exit_code;
    };
    // In the first case both displays fail, and the ASCII one would give EX_CONFIG by itself, as
    // the last case shows. The expected EX_CANTCREAT therefore has to come from the ANSI display.
    const Case cases[] = {
        {"ANSI a directory, ASCII the same name in capitals", {"dir", "DIR", "", "1"}, EX_CANTCREAT},
        {"ANSI a directory, ASCII named none", {"dir", "", "", "1"}, EX_CANTCREAT},
        // One kind of display is no failure: the first is the ASCII one's.
        {"ANSI named none, ASCII a directory", {"", "dir", "", "1"}, EX_CANTCREAT},
        {"ANSI fine, ASCII the same name in capitals", {"a.ans", "A.ANS", "", "1"}, EX_CONFIG},
    };
    for (const Case& c : cases) {
        Harness h;
        h.install(c.config);
        h.files.add_directory("dir");
        EXPECT_EQ(check_generator(h.platform), c.exit_code) << c.name;
    }
}

// The room --check asks for is the largest display a run can write: for
// Random, the largest of the four layouts; a run with a thought of the
// longest length then fits in it, and one byte less fails the check.
TEST(GeneratorRun, CheckAsksForTheRoomOfTheLargestDisplay) {
    const std::string longest(kMaxThoughtLength, 'x');
    ThoughtRecord thought;
    thought.assign(longest);
    // Starts at the largest value there is, so the first layout replaces it, just as the 0 below
    // gives way to the first size.
    std::size_t smallest = SIZE_MAX;
    std::size_t largest = 0;
    for (ColorLayout layout : {ColorLayout::White, ColorLayout::Blue, ColorLayout::Red, ColorLayout::Purple}) {
        const std::size_t size = ansi_display_bytes(BbsType::None, layout, thought, kProductVersion).size();
        smallest = std::min(smallest, size);
        largest = std::max(largest, size);
    }
    // With different sizes, the halfway limit among the cases below has room for the smallest
    // layout and not for the largest. It fails a check that measured just one convenient layout.
    ASSERT_LT(smallest, largest) << "the layouts' sizes must differ for this test";
    // The limit set below applies to both displays. The ASCII one has to fit under every limit
    // tried, or a failed check could be its doing and not the ANSI display's.
    ASSERT_LT(ascii_display_bytes(BbsType::None, thought, kProductVersion).size(), smallest);
    const std::size_t white = ansi_display_bytes(BbsType::None, ColorLayout::White, thought, kProductVersion).size();
    struct Case {
        const char* scheme;
        std::size_t limit;
        int exit_code;
    };
    const Case cases[] = {
        {"5", largest, EX_OK}, {"5", largest - 1, EX_CANTCREAT}, {"5", (smallest + largest) / 2, EX_CANTCREAT},
        {"1", white, EX_OK},   {"1", white - 1, EX_CANTCREAT},
    };
    for (const Case& c : cases) {
        const std::string name = std::string("scheme ") + c.scheme + ", room " + std::to_string(c.limit);
        Harness h;
        h.install({"a.ans", "a.asc", "", c.scheme}, {longest});
        h.files.limit_output_size(c.limit);
        EXPECT_EQ(check_generator(h.platform), c.exit_code) << name;
        // Scheme 1 has one layout, so the size of a real run is known exactly. With scheme 5 the
        // layout depends on the draw, and the file could rightly be smaller than the room asked
        // for.
        if (c.exit_code == EX_OK && std::string_view(c.scheme) == "1") {
            h.run();
            ASSERT_NE(h.files.find("a.ans"), nullptr) << name;
            EXPECT_EQ(h.files.find("a.ans")->bytes.size(), white) << name;
        }
    }
    // A database of short thoughts: the room of its longest, which is what
    // a run writes at most, to the byte.
    ThoughtRecord longer;
    longer.assign("a bit longer");
    const std::size_t short_white =
        ansi_display_bytes(BbsType::None, ColorLayout::White, longer, kProductVersion).size();
    for (const std::size_t limit : {short_white, short_white - 1}) {
        Harness h;
        h.install({"a.ans", "a.asc", "", "1"}, {"short", "a bit longer", "mid"});
        h.files.limit_output_size(limit);
        EXPECT_EQ(check_generator(h.platform), limit == short_white ? EX_OK : EX_CANTCREAT) << limit;
    }
    // The longest the last of the most records a database holds: every
    // record is surveyed, to the 32,768th. The ASCII display is the one
    // whose size follows the thought's length (the ANSI display pads its
    // field): room for a short thought's but not for a 70-character one's
    // fails the check.
    std::vector<std::string> many(kMaxThoughts - 1, "short");
    // Brings the count to exactly kMaxThoughts with the long thought in the last place, so a
    // survey that ends one record early sees nothing but short ones.
    many.push_back(longest);
    ThoughtRecord short_thought;
    short_thought.assign("short");
    const std::size_t short_ascii = ascii_display_bytes(BbsType::None, short_thought, kProductVersion).size();
    const std::size_t long_ascii = ascii_display_bytes(BbsType::None, thought, kProductVersion).size();
    ASSERT_LT(short_ascii, long_ascii);
    // The exact room passes and one byte less fails. The third limit is the telling one: it would
    // pass if the last record were missed, because the short thoughts fit in it.
    for (const std::size_t limit : {long_ascii, long_ascii - 1, short_ascii}) {
        Harness h;
        h.install({"a.ans", "a.asc", "", "1"}, many);
        // Limits the ASCII display alone. The ANSI display is the larger one, as asserted above,
        // so a limit for both would fail it first and hide what is tested here.
        h.files.limit_output_size_of(h.files.resolved_name("a.asc"), limit);
        EXPECT_EQ(check_generator(h.platform), limit == long_ascii ? EX_OK : EX_CANTCREAT)
            << "32,768 records, room for the ASCII display " << limit;
    }
}
}  // namespace
}  // namespace plume
