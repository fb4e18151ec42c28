#include <gtest/gtest.h>

#include <algorithm>

#include "setup/config_editor.h"
#include "setup/setup_run.h"
#include "setup_machine.h"
#include "test_support.h"

namespace plume {
namespace {

using test::make_config;
using test::row_text;

// Adds the common route through the main menu to the shared setup machine, which supplies the
// screen, keyboard, speaker and files.
struct Machine : test::SetupMachine {
    // From the main menu into the editor, the given keys, then out of the
    // editor (answering the save question if one comes) and the program.
    void run_editor(const std::function<void(MemoryKeyboard&)>& keys) {
        keyboard.press(kKeyEnter);
        keys(keyboard);
        keyboard.press(kKeyEscape);  // out of the main menu
        run_setup(ui, files);
        // An unexpected question would use up the Esc meant for the main menu and leave the
        // program asking for a key that is not there.
        EXPECT_FALSE(keyboard.ran_dry());
    }
    std::string config_file() {
        const MemoryEntry* entry = files.find("PLUME.CFG");
        return entry == nullptr ? "<none>" : entry->bytes;
    }
};

// Each arrow counts as one key in the numbering of seen, although it is an extended key.
void down(MemoryKeyboard& k, int times) {
    for (int i = 0; i < times; ++i) {
        k.press_extended(scan::kDown);
    }
}

TEST(ConfigEditor, ShowsTheFourValues) {
    Machine m;
    m.files.add_file("PLUME.CFG", make_config({"c:\\bbs\\plume.ans", "c:\\bbs\\plume.asc", "pcb", "2"}));
    m.run_editor([](MemoryKeyboard& k) { k.press(kKeyEscape); });
    const TextScreen& s = m.seen.at(1);
    EXPECT_EQ(row_text(s, 11, 10, 33), "\xD5\xCD\xB5 Edit Configuration \xC6");
    // The label and its colon fill columns 12 to 32, and the value starts in column 34. Later
    // tests read values from there.
    EXPECT_EQ(row_text(s, 13, 12, 68), "ANSI Filename       : c:\\bbs\\plume.ans                   ");
    EXPECT_EQ(row_text(s, 14, 12, 69), "ASCII Filename      : c:\\bbs\\plume.asc                    ");
    EXPECT_EQ(row_text(s, 15, 12, 62), "BBS Type            : PCboard                      ");
    EXPECT_EQ(row_text(s, 16, 12, 62), "Display Color       : Blue                         ");
    EXPECT_EQ(read_cell(s, 12, 13).attribute, 0x1F);  // field 1 selected
    EXPECT_EQ(read_cell(s, 12, 14).attribute, 0x07);
    EXPECT_EQ(read_cell(s, 34, 13).attribute, 0x03);
    EXPECT_EQ(row_text(s, 25, 1, 65), "Esc=Exit [drive:][path]filename.ext for the ANSI display file    ");
    // The main menu's top edge, visible above the editor, is dimmed.
    EXPECT_EQ(read_cell(s, 29, 10), (Cell{213, 0x08}));
    EXPECT_EQ(read_cell(s, 33, 10), (Cell{'P', 0x07}));
    // After the editor closes the menu's frame is normal again.
    EXPECT_EQ(read_cell(m.seen.at(2), 29, 10), (Cell{213, 0x03}));
    EXPECT_EQ(read_cell(m.seen.at(2), 33, 10), (Cell{'P', 0x1E}));
    // Leaving without a change writes nothing, so the lower-case pcb survives although the screen
    // shows the full name.
    EXPECT_EQ(m.config_file(), make_config({"c:\\bbs\\plume.ans", "c:\\bbs\\plume.asc", "pcb", "2"}));
}

// Codes with the blanks a hand edit leaves around them are named as plume
// will use them (it cuts the blanks), and are kept as read until changed.
TEST(ConfigEditor, CodesWithBlanksAroundThemAreNamedAsPlumeUsesThem) {
    Machine m;
    const std::string stored = make_config({"a.ans", "a.asc", "PCB ", " 5"});
    m.files.add_file("PLUME.CFG", stored);
    m.run_editor([](MemoryKeyboard& k) { k.press(kKeyEscape); });
    const TextScreen& s = m.seen.at(1);
    EXPECT_EQ(row_text(s, 15, 12, 62), "BBS Type            : PCboard                      ");
    EXPECT_EQ(row_text(s, 16, 12, 62), "Display Color       : Ramdom Colors                ");
    EXPECT_EQ(m.config_file(), stored);
}

// A missing file, and one over 64 KiB, which is no configuration: the
// message, then the editor starts from empty values; the junk file stays
// until a save replaces it.
TEST(ConfigEditor, MissingOrTooLargeFileShowsTheMessageAndEmptyValues) {
    // The first four lines would be a valid configuration on their own. Only the size makes the
    // file unusable, so reading just its start would fail this test.
    const std::string too_large = "a.ans\r\na.asc\r\nPCB\r\n1\r\n" + std::string(kMaxConfigBytes, 'x');
    for (const bool missing : {true, false}) {
        Machine m;
        if (!missing) {
            m.files.add_file("PLUME.CFG", too_large);
        }
        TextScreen during;
        int waited = 0;
        // The message is shown during a delay, not while a key is awaited, so the screen has to be
        // copied here. The waits are summed to show that they come to three seconds in total.
        m.speaker.on_delay([&](int ms) {
            waited += ms;
            during = m.screen;
        });
        m.keyboard.press(kKeyEnter);
        m.keyboard.press(kKeyEscape);
        m.keyboard.press(kKeyEscape);
        run_setup(m.ui, m.files);
        EXPECT_EQ(waited, 3000) << missing;
        EXPECT_EQ(row_text(during, 13, 20, 57), "Unable to read PLUME.CFG - recreating.") << missing;
        EXPECT_EQ(read_cell(during, 29, 10).attribute, 0x08);  // the menu is dimmed meanwhile
        const TextScreen& s = m.seen.at(1);
        EXPECT_EQ(row_text(s, 13, 34, 68), std::string(35, ' '));
        EXPECT_EQ(row_text(s, 15, 34, 62), "None                         ");
        EXPECT_EQ(row_text(s, 16, 34, 62), "None                         ");
        // Falling back to empty values does not count as a change: the single Esc leaves the
        // editor without a save question.
        EXPECT_EQ(m.config_file(), missing ? "<none>" : too_large);
    }
}

TEST(ConfigEditor, ColourCycleMarksChangedAndSaves) {
    Machine m;
    m.run_editor([](MemoryKeyboard& k) {
        down(k, 3);
        k.press(kKeyEnter);  // "" -> "1"
        k.press(kKeyEscape);
        k.type("y");
    });
    // One Enter to open the editor, three arrows and the Enter on the colour make five keys.
    EXPECT_EQ(row_text(m.seen.at(5), 16, 34, 62), "White                        ");
    // All four lines are written, with the three empty values as bare line ends.
    EXPECT_EQ(m.config_file(), "\r\n\r\n\r\n1\r\n");
}

TEST(ConfigEditor, NextColorCode) {
    // The leading number is raised by one while it is below 5; from 5 upwards it starts again at
    // 1. So "3x" gives 4, "07" gives 1 because 7 is too high, and -3 only moves to -2. Text
    // without a number counts as 0 and gives 1.
    const std::pair<const char*, const char*> cases[] = {
        {"1", "2"}, {"4", "5"},     {"5", "1"},   {"3x", "4"}, {"07", "1"},    {"", "1"},
        {"x", "1"}, {"99999", "1"}, {"-3", "-2"}, {"0", "1"},  {"32767", "1"},
    };
    for (const auto& [code, next] : cases) {
        EXPECT_EQ(next_color_code(Text(code)).to_string(), next) << code;
    }
    EXPECT_EQ(color_scheme_name(Text("5")), "Ramdom Colors                ");
    EXPECT_EQ(color_scheme_name(Text("7")), "None                         ");
    // Type codes are matched without regard to case, and an unlisted one is shown as None.
    EXPECT_EQ(bbs_type_name(Text("wc")), "Wildcat!                     ");
    EXPECT_EQ(bbs_type_name(Text("RA")), "None                         ");
}

TEST(ConfigEditor, SixLinesBecomeFourAndTwoLinesGainEmptyOnes) {
    Machine six;
    six.files.add_file("PLUME.CFG", make_config({"a", "b", "SF", "1", "five", "six"}));
    six.run_editor([](MemoryKeyboard& k) {
        down(k, 3);
        k.press(kKeyEnter);
        k.press(kKeyEscape);
        k.press(kKeyEnter);  // Enter answers yes
    });
    // Saving writes only the four known lines, so the fifth and sixth are gone.
    EXPECT_EQ(six.config_file(), make_config({"a", "b", "SF", "2"}));

    Machine two;
    two.files.add_file("PLUME.CFG", make_config({"a.ans", "a.asc"}));
    two.run_editor([](MemoryKeyboard& k) {
        down(k, 3);
        k.press(kKeyEnter);
        // From the colour field one step up reaches the BBS type. Its pick list is left with Esc,
        // so the type stays empty and the colour is the only change.
        k.press_extended(scan::kUp);
        k.press(kKeyEnter);  // pick list
        k.press(kKeyEscape);
        k.press(kKeyEscape);
        k.type("y");
    });
    EXPECT_EQ(two.config_file(), make_config({"a.ans", "a.asc", "", "1"}));
}

// The stored code is replaced only by an actual pick, and a save is offered only if the text
// differs. Picking PCB over pcb is therefore a change, while picking it over PCB is not.
TEST(ConfigEditor, BbsTypeCodesKeptUnlessAnotherIsPicked) {
    struct Case {
        const char* name;
        std::string stored;
        int picks_down;  // items to move down in the pick list, -1 for Esc
        std::string saved;
    };
    // The list opens on its first item, so 2 reaches the third and 6 the seventh and last.
    const Case cases[] = {
        {"pcb kept on Esc", "pcb", -1, "pcb"},
        {"pcb becomes PCB when PCboard is picked", "pcb", 2, "PCB"},
        {"PCB picked again asks nothing", "PCB", 2, "PCB"},
        {"RA kept on Esc", "RA", -1, "RA"},
        {"PCB stored when picked over RA", "RA", 2, "PCB"},
        {"UNLISTED stores NONE", "SF", 6, "NONE"},
    };
    for (const Case& c : cases) {
        Machine m;
        const std::string original = make_config({"x.ans", "x.asc", c.stored, "3"});
        m.files.add_file("PLUME.CFG", original);
        m.run_editor([&](MemoryKeyboard& k) {
            down(k, 2);
            k.press(kKeyEnter);
            if (c.picks_down < 0) {
                k.press(kKeyEscape);
            } else {
                down(k, c.picks_down);
                k.press(kKeyEnter);
            }
            k.press(kKeyEscape);
            // The answer is queued only when the question is due; otherwise the y would go to the
            // main menu.
            if (c.saved != c.stored) {
                k.type("y");
            }
        });
        EXPECT_EQ(m.config_file(), make_config({"x.ans", "x.asc", c.saved, "3"})) << c.name;
    }
}

TEST(ConfigEditor, PickListWindowAndDimmedEditor) {
    Machine m;
    m.files.add_file("PLUME.CFG", make_config({"x", "y", "RA", "1"}));
    m.run_editor([](MemoryKeyboard& k) {
        down(k, 2);
        k.press(kKeyEnter);
        k.press(kKeyEscape);
        k.press(kKeyEscape);
    });
    // The unlisted RA is shown as None but stays in the file as it was.
    EXPECT_EQ(row_text(m.seen.at(3), 15, 34, 62), "None                         ");  // RA
    const TextScreen& pick = m.seen.at(4);
    EXPECT_EQ(row_text(pick, 9, 40, 52), "\xD5\xCD\xB5 BBS \xC6\xCD\xCD\xCD\xB8");
    // The seven items fill rows 11 to 17, the first being selected on opening.
    EXPECT_EQ(row_text(pick, 11, 42, 49), "Velta   ");
    EXPECT_EQ(read_cell(pick, 42, 11).attribute, 0x1F);
    EXPECT_EQ(row_text(pick, 17, 42, 49), "UNLISTED");
    EXPECT_EQ(row_text(pick, 25, 10, 65), "Velta from Korvane                                      ");
    // Only the window behind the pick list is dimmed, its frame to 0x08 and its title to 0x07.
    // Both regain their colours once the list closes, which the seen.at(5) checks below show.
    EXPECT_EQ(read_cell(pick, 10, 11), (Cell{213, 0x08}));  // the editor's frame, dimmed
    EXPECT_EQ(read_cell(pick, 14, 11), (Cell{'E', 0x07}));
    EXPECT_EQ(read_cell(m.seen.at(5), 10, 11), (Cell{213, 0x03}));
    EXPECT_EQ(read_cell(m.seen.at(5), 14, 11), (Cell{'E', 0x1E}));
    EXPECT_EQ(m.config_file(), make_config({"x", "y", "RA", "1"}));
}

TEST(ConfigEditor, EditingAFileNameUpperCasesTypedLetters) {
    Machine m;
    m.files.add_file("PLUME.CFG", make_config({"old.ans", "b", "", ""}));
    // The End key puts the cursor behind the old name, so the x is appended and not placed at the
    // front.
    m.run_editor([](MemoryKeyboard& k) {
        k.press(kKeyEnter);
        k.press_extended(scan::kEnd);
        k.type("x");
        k.press(kKeyEnter);
        k.press(kKeyEscape);
        k.type("y");
    });
    // While editing: the label plain, ">" in place of its colon.
    const TextScreen& editing = m.seen.at(2);
    EXPECT_EQ(read_cell(editing, 12, 13).attribute, 0x07);
    EXPECT_EQ(read_cell(editing, 32, 13), (Cell{'>', 0x09}));
    // The unused part of the field is filled with a shade character while it is edited.
    EXPECT_EQ(row_text(editing, 13, 34, 42), "old.ans\xB0\xB0");
    EXPECT_EQ(read_cell(editing, 34, 13).attribute, 0x1F);
    EXPECT_TRUE(is_cursor_visible(editing));
    // After: highlighted again with its colon back.
    EXPECT_EQ(read_cell(m.seen.at(5), 32, 13), (Cell{':', 0x1F}));
    // Only the typed letter is raised to upper case; the old part of the name keeps its own.
    EXPECT_EQ(m.config_file(), make_config({"old.ansX", "b", "", ""}));
}

// A DOS path typed in (copied from the PC board) is kept, to be mended,
// and plumecfg says at once that plume would not write it; a Linux path
// is taken without a word.
TEST(ConfigEditor, ADosPathIsToldWhenItIsEntered) {
    struct Case {
        const char* typed;
        bool told;
    };
    const Case cases[] = {{"C:\\BBS\\TEXT\\PLUME.ANS", true}, {"/home/bbs/text/plume.ans", false}};
    for (const Case& c : cases) {
        Machine m;
        m.files.add_file("PLUME.CFG", make_config({"", "b", "", ""}));
        std::string message;
        m.speaker.on_delay([&](int ms) {
            if (ms == 3000) {
                message = row_text(m.screen, 13, 1, 80);
            }
        });
        m.run_editor([&](MemoryKeyboard& k) {
            k.press(kKeyEnter);
            k.type(c.typed);
            k.press(kKeyEnter);
            k.press(kKeyEscape);
            k.type("y");
        });
        EXPECT_EQ(
            message.find("A DOS path: give its Linux path (/ between folders, no drive letter)") != std::string::npos,
            c.told)
            << c.typed << ": " << message;
        std::string stored = c.typed;  // in capitals, as plumecfg stores names
        std::transform(stored.begin(), stored.end(), stored.begin(),
                       [](char ch) { return ch >= 'a' && ch <= 'z' ? static_cast<char>(ch - 'a' + 'A') : ch; });
        EXPECT_EQ(m.config_file(), make_config({stored, "b", "", ""})) << c.typed;
    }
}

TEST(ConfigEditor, NoQuestionWithoutChangesAndNoSaveOnNo) {
    const std::string original = make_config({"a", "b", "TG", "4"});
    Machine escaped;  // Esc while editing a name changes nothing
    escaped.files.add_file("PLUME.CFG", original);
    escaped.run_editor([](MemoryKeyboard& k) {
        k.press(kKeyEnter);
        k.type("zzz");
        // This Esc ends the field edit and throws the typed text away; the next one leaves the
        // editor, which then has nothing to ask about.
        k.press(kKeyEscape);
        k.press(kKeyEscape);
    });
    EXPECT_EQ(escaped.config_file(), original);

    Machine refused;
    refused.files.add_file("PLUME.CFG", original);
    refused.run_editor([](MemoryKeyboard& k) {
        down(k, 3);
        k.press(kKeyEnter);
        k.press(kKeyEscape);
        k.type("n");
        // Enter goes straight back into the editor because the main menu still has that item
        // selected.
        k.press(kKeyEnter);  // the editor again shows the file's values
        k.press(kKeyEscape);
    });
    EXPECT_EQ(refused.config_file(), original);
    // The colour had been cycled from 4 to 5 before the refusal, so Purple shows that 4 was read
    // again from the file.
    EXPECT_EQ(row_text(refused.seen.at(8), 16, 34, 62), "Purple                       ");
}

TEST(ConfigEditor, LongNamesAreCutToTheirFields) {
    Machine m;
    const std::string name(50, 'n');
    m.files.add_file("PLUME.CFG", make_config({name, name, "", ""}));
    m.run_editor([](MemoryKeyboard& k) { k.press(kKeyEscape); });
    // The ANSI value is 35 columns wide and leaves column 69 blank before the frame in column 70.
    // The ASCII value is one wider and touches the frame.
    EXPECT_EQ(row_text(m.seen.at(1), 13, 34, 70), std::string(35, 'n') + " \xB3");
    EXPECT_EQ(row_text(m.seen.at(1), 14, 34, 70), std::string(36, 'n') + "\xB3");
}

// A value with colour codes is shown as plain text within its field, and
// nothing of it reaches the window's frame or the rows beside it.
TEST(ConfigEditor, ColourCodedNamesStayInTheirFields) {
    Machine m;
    // The mix covers blinking and out-of-range codes, a doubled percent sign and a broken code, so
    // any interpretation of them would shift or recolour the row.
    const std::string coded = "%157%AB%140%CD%310%EF%080%GH%990%IJ%079%KL%284%MN%%151%OP%14%QR";
    m.files.add_file("PLUME.CFG", make_config({coded, coded, "", ""}));
    m.run_editor([](MemoryKeyboard& k) { k.press(kKeyEscape); });
    const TextScreen& s = m.seen.at(1);
    EXPECT_EQ(row_text(s, 13, 34, 70), coded.substr(0, 35) + " \xB3");
    EXPECT_EQ(row_text(s, 14, 34, 70), coded.substr(0, 36) + "\xB3");
    // The row below the two names is read up to the frame to show that nothing spilled into it.
    EXPECT_EQ(row_text(s, 15, 34, 70), "None                         " + std::string(7, ' ') + "\xB3");
    EXPECT_EQ(read_cell(s, 11, 14).character, ' ');  // inside the left edge
}

// The ASCII field is 36 columns wide but edited 35 wide: after a shorter
// name is kept, its 36th column is blank too.
TEST(ConfigEditor, AFieldIsClearedOverItsWholeWidth) {
    Machine m;
    m.files.add_file("PLUME.CFG", make_config({"a", std::string(40, 'n'), "", ""}));
    m.run_editor([](MemoryKeyboard& k) {
        down(k, 1);
        k.press(kKeyEnter);
        k.press_extended(scan::kHome);
        // Ten deletions leave 30 of the 40 characters. The edit works on the whole stored name,
        // since the 35 columns shown would leave only 25.
        for (int i = 0; i < 10; ++i) {
            k.press_extended(scan::kDelete);
        }
        k.press(kKeyEnter);
        k.press(kKeyEscape);
        // The answer no discards the edit; only the redrawn list matters here.
        k.type("n");
    });
    // Enter, Down, Enter, Home, ten Deletes and Enter make 15 keys.
    const TextScreen& after_edit = m.seen.at(15);  // the editor's list, before its Esc
    EXPECT_EQ(row_text(after_edit, 14, 34, 69), std::string(30, 'n') + std::string(6, ' '));
}

// Every entry reads PLUME.CFG afresh: values that the file no longer has
// are empty, not those of the last entry.
TEST(ConfigEditor, EachEntryStartsFromEmptyValues) {
    Machine m;
    m.files.add_file("PLUME.CFG", make_config({"a.ans", "a.asc", "PCB", "3"}));
    m.keyboard.press(kKeyEnter);
    m.keyboard.press(kKeyEscape);  // out of the editor, nothing changed
    m.keyboard.on_key([&](int keys) {
        m.seen[keys] = m.screen;
        // Two keys taken means that the first visit is over and the main menu is waiting.
        // Replacing the file at this point gives the second visit different contents to read.
        if (keys == 2) {
            m.files.add_file("PLUME.CFG", make_config({"b.ans", "b.asc"}));
        }
    });
    m.keyboard.press(kKeyEnter);
    m.keyboard.press(kKeyEscape);
    m.keyboard.press(kKeyEscape);
    run_setup(m.ui, m.files);
    EXPECT_EQ(row_text(m.seen.at(1), 15, 34, 40), "PCboard");
    EXPECT_EQ(row_text(m.seen.at(3), 13, 34, 38), "b.ans");
    // The second file ends after two lines, so the type and colour must fall back to None and not
    // keep PCB and 3.
    EXPECT_EQ(row_text(m.seen.at(3), 15, 34, 37), "None");
    EXPECT_EQ(row_text(m.seen.at(3), 16, 34, 37), "None");
    EXPECT_EQ(m.config_file(), make_config({"b.ans", "b.asc"}));
}

// A save that fails keeps the old file and says so; one whose folder the
// disk did not confirm says what is so: the new file is in place, but may
// not outlive a power loss.
TEST(ConfigEditor, AFailedSaveKeepsTheOldFileAndSaysSo) {
    for (const bool folder_unsynced : {false, true}) {
        Machine m;
        const std::string original = make_config({"a", "b", "", "1"});
        m.files.add_file("PLUME.CFG", original);
        if (folder_unsynced) {
            m.files.fail_folder_sync(EIO);
        } else {
            m.files.limit_output_size(5);
        }
        std::string message;
        m.speaker.on_delay([&](int ms) {
            if (ms == 3000) {
                message = row_text(m.screen, 13, 1, 80);
            }
        });
        m.keyboard.press(kKeyEnter);
        down(m.keyboard, 3);
        m.keyboard.press(kKeyEnter);
        m.keyboard.press(kKeyEscape);
        m.keyboard.type("y");
        m.keyboard.press(kKeyEscape);
        run_setup(m.ui, m.files);
        EXPECT_NE(message.find(folder_unsynced ? "PLUME.CFG written, but the disk did not confirm its folder"
                                               : "Unable to write PLUME.CFG"),
                  std::string::npos)
            << message;
        EXPECT_EQ(m.config_file() == original, !folder_unsynced);
    }
}

}  // namespace
}  // namespace plume
