// The local time of day and date of the running system.
#pragma once

#include "platform/clock.h"

namespace plume {

class SystemClock final : public Clock {
public:
    LocalTime local_time() override;
};

}  // namespace plume
