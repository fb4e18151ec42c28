// Time of day to the hundredth of a second.
#pragma once

namespace plume {

struct TimeOfDay {
    int hours = 0;
    int minutes = 0;
    int seconds = 0;
    int hundredths = 0;
};

class Clock {
public:
    virtual ~Clock() = default;
    virtual TimeOfDay time_of_day() = 0;
};

}  // namespace plume
