// The local time of day of the running system.
#pragma once

#include "platform/clock.h"

namespace plume {

class SystemClock final : public Clock {
public:
    TimeOfDay time_of_day() override;
};

}  // namespace plume
