/*
 * Scripted codes and pause marks share one queue, which read_code() drains from the front while
 * tracking whether it stands between the two codes of an extended key.
 */
#include "platform/memory/memory_keyboard.h"

namespace plume {

void MemoryKeyboard::type(std::string_view text) {
    for (char ch : text) {
        // The cast keeps a byte 0xFF at 255; taken as a signed char it would be -1, the pause
        // mark.
        codes_.push_back(static_cast<std::uint8_t>(ch));
    }
}

void MemoryKeyboard::press(std::uint8_t code) {
    codes_.push_back(code);
}

void MemoryKeyboard::pause() {
    codes_.push_back(kPause);
}

std::size_t MemoryKeyboard::waiting() const {
    std::size_t count = 0;
    for (int code : codes_) {
        count += code == kPause ? 0 : 1;
    }
    return count;
}

void MemoryKeyboard::press_extended(std::uint8_t scan_code) {
    codes_.push_back(0);
    codes_.push_back(scan_code);
}

std::uint8_t MemoryKeyboard::read_code() {
    // The hook runs before the queue is looked at, so keys it adds can still answer this read.
    if (on_key_ && !in_extended_key_) {
        on_key_(keys_read_);
    }
    while (!codes_.empty() && codes_.front() == kPause) {
        codes_.pop_front();
    }
    std::uint8_t code = kKeyEscape;
    if (codes_.empty()) {
        ran_dry_ = true;
    } else {
        code = static_cast<std::uint8_t>(codes_.front());
        codes_.pop_front();
    }
    // A 0 opens an extended key only when it is not itself a second code: 0 then 72 sets the flag,
    // clears it, and counts one key.
    in_extended_key_ = code == 0 && !in_extended_key_;
    keys_read_ += in_extended_key_ ? 0 : 1;
    return code;
}

}  // namespace plume
