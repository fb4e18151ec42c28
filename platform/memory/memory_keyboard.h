// A keyboard fed from a script, for tests. When the script runs out it
// answers Esc (so every modal loop ends) and remembers that it ran dry.
#pragma once

#include <deque>
#include <functional>
#include <initializer_list>
#include <string_view>

#include "platform/keyboard.h"

namespace plume {

class MemoryKeyboard final : public Keyboard {
public:
    MemoryKeyboard() = default;
    void type(std::string_view text);             // plain codes, one per byte
    void press(std::uint8_t code);                // one plain code
    void press_extended(std::uint8_t scan_code);  // 0, then the scan code
    // The keys after this come later: key_pressed() does not see them until
    // everything before was read.
    void pause();

    bool key_pressed() override { return !codes_.empty() && codes_.front() != kPause; }
    std::uint8_t read_code() override;

    // Called before the first code of every key is read, with the number
    // of keys read so far, so that a test can look at the screen each time
    // the program waits for a key.
    void on_key(std::function<void(int)> hook) { on_key_ = std::move(hook); }

    bool ran_dry() const { return ran_dry_; }
    std::size_t waiting() const;

private:
    static constexpr int kPause = -1;
    std::deque<int> codes_;
    bool ran_dry_ = false;
    int keys_read_ = 0;
    bool in_extended_key_ = false;
    std::function<void(int)> on_key_;
};

}  // namespace plume
