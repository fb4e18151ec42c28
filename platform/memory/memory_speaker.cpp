/*
 * Records tones, silences and waits as events, with a text copy in the log where one was given; a
 * wait only adds to the elapsed time.
 */
#include "platform/memory/memory_speaker.h"

#include <string>

namespace plume {

void MemorySpeaker::log(std::string event) {
    if (log_ != nullptr) {
        log_->events.push_back(std::move(event));
    }
}

void MemorySpeaker::tone_on(int frequency_hz) {
    log("tone " + std::to_string(frequency_hz));
    events_.push_back({SpeakerEvent::Kind::ToneOn, frequency_hz});
}

void MemorySpeaker::tone_off() {
    log("silence");
    events_.push_back({SpeakerEvent::Kind::ToneOff, 0});
}

void MemorySpeaker::delay(int milliseconds) {
    // The hook runs before the wait is recorded, so elapsed_ms() and events() do not include it
    // yet.
    if (on_delay_) {
        on_delay_(milliseconds);
    }
    log("delay " + std::to_string(milliseconds));
    events_.push_back({SpeakerEvent::Kind::Delay, milliseconds});
    elapsed_ms_ += milliseconds;
}

}  // namespace plume
