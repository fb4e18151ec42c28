#include "platform/memory/memory_speaker.h"

namespace plume {

void MemorySpeaker::tone_on(int frequency_hz) {
    events_.push_back({SpeakerEvent::Kind::ToneOn, frequency_hz});
}

void MemorySpeaker::tone_off() {
    events_.push_back({SpeakerEvent::Kind::ToneOff, 0});
}

void MemorySpeaker::delay(int milliseconds) {
    if (on_delay_) {
        on_delay_(milliseconds);
    }
    events_.push_back({SpeakerEvent::Kind::Delay, milliseconds});
    elapsed_ms_ += milliseconds;
}

}  // namespace plume
