// The time of day in UTC to the hundredth of a second, and the UTC date:
// a clock that the local time's changes (summer time) never set back.
#pragma once

namespace plume {

struct ClockTime {
    int hours = 0;
    int minutes = 0;
    int seconds = 0;
    int hundredths = 0;
    long days = 0;  // the UTC date, as days since 1970-01-01
};

class Clock {
public:
    virtual ~Clock() = default;
    virtual ClockTime utc_time() = 0;
};

}  // namespace plume
