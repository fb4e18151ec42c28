// A wait of so many milliseconds to an absolute deadline on the monotonic
// clock, so that a signal which interrupts it does not stretch it.
#pragma once

namespace plume {

void sleep_milliseconds(int milliseconds);

}  // namespace plume
