// The time of day and date of the running system, in UTC.
#pragma once

#include <ctime>

#include "platform/clock.h"

namespace plume {

class SystemClock final : public Clock {
public:
    ClockTime utc_time() override;
};

// An instant of the system's clock as a ClockTime: whatever the local time
// zone, its summer time included.
ClockTime clock_time_at(const timespec& instant);

}  // namespace plume
