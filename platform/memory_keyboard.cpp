/*
 * Feeds read_key() from a queue of codes; an empty queue answers Esc and sets ran_dry_.
 */
#include "platform/memory_keyboard.h"

namespace plume {

void MemoryKeyboard::type(std::string_view text) {
    for (char ch : text) {
        codes_.push_back(static_cast<std::uint8_t>(ch));
    }
}

void MemoryKeyboard::press(std::uint8_t code) { codes_.push_back(code); }

void MemoryKeyboard::press_extended(std::uint8_t scan_code) {
    codes_.push_back(0);
    codes_.push_back(scan_code);
}

std::uint8_t MemoryKeyboard::read_key() {
    // Counts codes, not keys: an extended key takes two reads, and an Esc from the empty queue
    // counts too.
    ++reads_;
    if (codes_.empty()) {
        ran_dry_ = true;
        return kKeyEscape;
    }
    const std::uint8_t code = codes_.front();
    codes_.pop_front();
    return code;
}

}  // namespace plume
