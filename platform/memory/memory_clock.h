// A clock that shows the time a test sets.
#pragma once

#include "platform/clock.h"

namespace plume {

class MemoryClock final : public Clock {
public:
    explicit MemoryClock(const ClockTime& now = {}) : now_(now) {}
    ClockTime utc_time() override { return now_; }
    void set(const ClockTime& now) { now_ = now; }

private:
    ClockTime now_;
};

}  // namespace plume
