/*
 * Rings one bell per run of sound: a change of pitch without a tone_off between stays silent.
 */
#include "platform/posix/terminal_speaker.h"

#include "platform/ecma48.h"
#include "platform/posix/sleep.h"

namespace plume {

void TerminalSpeaker::tone_on(int) {
    if (!sounding_) {
        write_to_terminal(device_, terminal_control(TerminalControl::Bell));
    }
    sounding_ = true;
}

// Sends nothing, but lets the next tone_on ring again.
void TerminalSpeaker::tone_off() {
    sounding_ = false;
}

void TerminalSpeaker::delay(int milliseconds) {
    sleep_milliseconds(milliseconds);
}

}  // namespace plume
