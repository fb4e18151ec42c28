// The setup program's world on memory backends, for its tests: a screen,
// a scripted keyboard, a virtual clock and a file tree, with the screen
// kept each time the program waits for a key, and the line editor's bounds
// checked then.
#pragma once

#include <gtest/gtest.h>

#include <map>

#include "platform/memory/memory_file_system.h"
#include "platform/memory/memory_keyboard.h"
#include "platform/memory/memory_speaker.h"
#include "platform/text_screen.h"
#include "ui/line_editor.h"
#include "ui/ui.h"

namespace plume::test {

struct SetupMachine {
    TextScreen screen;
    MemoryKeyboard keyboard;
    MemorySpeaker speaker;
    MemoryFileSystem files;
    Ui ui{screen, keyboard, speaker, {}, {}};
    std::map<int, TextScreen> seen;  // by the number of keys read before

    SetupMachine() {
        keyboard.on_key([this](int keys) {
            seen[keys] = screen;
            if (ui.current_edit != nullptr && !line_edit_holds(*ui.current_edit)) {
                ADD_FAILURE() << "the line edit is out of bounds before key " << keys << ": position "
                              << ui.current_edit->pos << " in " << ui.current_edit->text.size() << " characters";
            }
        });
    }
};

}  // namespace plume::test
