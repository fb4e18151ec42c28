// The speaker of a Linux terminal: a tone that starts from silence rings
// the terminal bell once; waits are real.
#pragma once

#include "platform/posix/terminal_device.h"
#include "platform/speaker.h"

namespace plume {

class TerminalSpeaker final : public Speaker {
public:
    explicit TerminalSpeaker(const TerminalDevice& device) : device_(device) {}
    void tone_on(int frequency_hz) override;
    void tone_off() override;
    void delay(int milliseconds) override;

private:
    const TerminalDevice& device_;
    bool sounding_ = false;
};

}  // namespace plume
