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

class MemoryClock final : public Clock {
public:
    explicit MemoryClock(TimeOfDay now = {}) : now_(now) {}
    TimeOfDay time_of_day() override { return now_; }
    void set(TimeOfDay now) { now_ = now; }

private:
    TimeOfDay now_;
};

}  // namespace plume
