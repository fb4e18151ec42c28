// A speaker on a virtual clock: records every tone and wait, sleeps never.
#pragma once

#include <functional>
#include <vector>

#include "platform/memory/event_log.h"
#include "platform/speaker.h"

namespace plume {

struct SpeakerEvent {
    enum class Kind { ToneOn, ToneOff, Delay };
    Kind kind;
    int value;  // Hz for ToneOn, ms for Delay, 0 for ToneOff
    bool operator==(const SpeakerEvent&) const = default;
};

class MemorySpeaker final : public Speaker {
public:
    explicit MemorySpeaker(EventLog* log = nullptr) : log_(log) {}
    void tone_on(int frequency_hz) override;
    void tone_off() override;
    void delay(int milliseconds) override;

    // Called at every wait, so that a test can look at the screen while a
    // timed message stands.
    void on_delay(std::function<void(int)> hook) { on_delay_ = std::move(hook); }

    const std::vector<SpeakerEvent>& events() const { return events_; }
    long elapsed_ms() const { return elapsed_ms_; }

private:
    void log(std::string event);

    EventLog* log_;
    std::vector<SpeakerEvent> events_;
    long elapsed_ms_ = 0;
    std::function<void(int)> on_delay_;
};

}  // namespace plume
