// The local time of day to the hundredth of a second, and the local date.
#pragma once

namespace plume {

struct LocalTime {
    int hours = 0;
    int minutes = 0;
    int seconds = 0;
    int hundredths = 0;
    long days = 0;  // the local date, as days since 1970-01-01
};

class Clock {
public:
    virtual ~Clock() = default;
    virtual LocalTime local_time() = 0;
};

}  // namespace plume
