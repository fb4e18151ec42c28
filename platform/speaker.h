// The PC speaker and the millisecond delay.
#pragma once

namespace plume {

class Speaker {
public:
    virtual ~Speaker() = default;
    virtual void tone_on(int frequency_hz) = 0;
    virtual void tone_off() = 0;
    virtual void delay(int milliseconds) = 0;
};

}  // namespace plume
