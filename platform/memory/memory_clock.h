// A clock that shows the time a test sets.
#pragma once

#include "platform/clock.h"

namespace plume {

class MemoryClock final : public Clock {
public:
    explicit MemoryClock(const LocalTime& now = {}) : now_(now) {}
    LocalTime local_time() override { return now_; }
    void set(const LocalTime& now) { now_ = now; }

private:
    LocalTime now_;
};

}  // namespace plume
