// A clock that shows the time a test sets.
#pragma once

#include "platform/clock.h"

namespace plume {

class MemoryClock final : public Clock {
public:
    explicit MemoryClock(TimeOfDay now = {}) : now_(now) {}
    TimeOfDay time_of_day() override { return now_; }
    void set(TimeOfDay now) { now_ = now; }

private:
    TimeOfDay now_;
};

}  // namespace plume
