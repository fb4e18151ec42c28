// A soak of plumecfg on the memory backends: thousands of random key
// sequences from a fixed seed through the main menu, the editor, the pick
// list, the line editor and the dialogs. After each one the program has
// ended, every window it opened is closed (the whole screen is as it was at
// the start), and PLUME.CFG is either the old file or a complete new one.
#include <gtest/gtest.h>

#include <cstdio>
#include <random>

#include "setup/setup_run.h"
#include "setup_machine.h"
#include "test_support.h"

namespace plume {
namespace {

constexpr int kSequences = 3000;
constexpr int kMaxKeys = 60;

void press_random_key(std::mt19937& rng, MemoryKeyboard& keyboard) {
    static constexpr std::uint8_t kExtended[] = {
        scan::kUp,     scan::kDown,     scan::kLeft,      scan::kRight,   scan::kHome, scan::kEnd,    scan::kInsert,
        scan::kDelete, scan::kCtrlLeft, scan::kCtrlRight, scan::kCtrlEnd, scan::kF1,   scan::kPageUp, scan::kF12};
    const int pick = std::uniform_int_distribution<int>(0, 99)(rng);
    if (pick < 25) {
        keyboard.press_extended(pick % 2 ? scan::kUp : scan::kDown);
    } else if (pick < 42) {
        keyboard.press(kKeyEnter);
    } else if (pick < 52) {
        keyboard.press(kKeyEscape);
    } else if (pick < 62) {
        keyboard.press_extended(
            kExtended[std::uniform_int_distribution<std::size_t>(0, std::size(kExtended) - 1)(rng)]);
    } else if (pick < 80) {
        keyboard.press(static_cast<std::uint8_t>(std::uniform_int_distribution<int>(32, 126)(rng)));
    } else if (pick < 86) {
        keyboard.press(pick % 2 ? 'y' : 'n');
    } else if (pick < 90) {
        keyboard.press(kKeyCtrlP);
    } else if (pick < 95) {
        keyboard.press(kKeyBackspace);
    } else {
        keyboard.press(static_cast<std::uint8_t>(std::uniform_int_distribution<int>(0, 255)(rng)));
    }
}

bool is_complete_config(const std::string& bytes) {
    std::size_t lines = 0;
    for (std::size_t i = bytes.find("\r\n"); i != std::string::npos; i = bytes.find("\r\n", i + 2)) {
        ++lines;
    }
    return lines == 4 && bytes.size() >= 8 && bytes.compare(bytes.size() - 2, 2, "\r\n") == 0;
}

TEST(Soak, RandomKeysThroughEveryScreen) {
    std::mt19937 rng(20261220);
    const std::string configs[] = {"", test::make_config({"plume.ans", "plume.asc", "PCB", "5"}),
                                   test::make_config({"a", "b", "ra", "07", "five", "six"})};
    int saves = 0;
    int failed_saves = 0;
    for (int sequence = 0; sequence < kSequences; ++sequence) {
        test::SetupMachine m;
        for (int i = 0; i < 2000; ++i) {
            m.screen.cells[static_cast<std::size_t>(i)] =
                Cell{static_cast<std::uint8_t>(i % 251), static_cast<std::uint8_t>(i % 127)};
        }
        m.screen.cursor_row = 1 + sequence % 25;
        const TextScreen before = m.screen;
        const std::string& old = configs[sequence % 3];
        if (!old.empty()) {
            m.files.add_file("PLUME.CFG", old);
        }
        const bool disk_full = sequence % 10 == 9;
        if (disk_full) {
            m.files.limit_output_size(5);  // less than the smallest file of four lines
        }
        bool refused = false;
        m.speaker.on_delay([&](int) {
            refused = refused || test::row_text(m.screen, 13).find("Unable to write PLUME.CFG") != std::string::npos;
        });
        const int keys = std::uniform_int_distribution<int>(1, kMaxKeys)(rng);
        for (int k = 0; k < keys; ++k) {
            press_random_key(rng, m.keyboard);
        }
        ASSERT_EQ(run_setup(m.ui, m.files), 0) << "sequence " << sequence;
        ASSERT_EQ(m.screen.cells, before.cells) << "sequence " << sequence;
        ASSERT_EQ(m.screen.area.right, 80);
        ASSERT_EQ(m.screen.cursor_row, before.cursor_row);
        ASSERT_TRUE(is_cursor_visible(m.screen));
        const MemoryEntry* file = m.files.find("PLUME.CFG");
        if (file == nullptr) {
            ASSERT_TRUE(old.empty()) << "sequence " << sequence;
        } else if (file->bytes != old) {
            ASSERT_FALSE(disk_full) << "sequence " << sequence;
            ASSERT_TRUE(is_complete_config(file->bytes)) << "sequence " << sequence;
            ++saves;
        }
        ASSERT_TRUE(!refused || disk_full) << "sequence " << sequence;
        failed_saves += refused ? 1 : 0;
    }
    std::printf("soak: %d sequences of 1 to %d keys, %d saves, %d saves refused by a full disk\n", kSequences, kMaxKeys,
                saves, failed_saves);
    // The sequences did reach the save, both ways.
    EXPECT_GT(saves, 50);
    EXPECT_GT(failed_saves, 0);
}

}  // namespace
}  // namespace plume
