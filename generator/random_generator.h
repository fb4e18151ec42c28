// The run's pseudo-random generator: seeded once from the clock, then drawn
// uniformly.
#pragma once

#include <cstdint>

#include "platform/clock.h"

namespace plume {

struct RandomGenerator {
    std::uint64_t state = 0;
};

// The date, hours, minutes, seconds and hundredths all take part, in UTC,
// each moment its own seed: two runs seeded at the same moment draw the
// same numbers, runs at the same time of day on other days draw anew, and
// the hour that the local clocks go back repeats no seed.
void seed_random_from_clock(RandomGenerator& random, Clock& clock);
void seed_random(RandomGenerator& random, std::uint64_t seed);

// Uniform over 0 to n - 1 (no modulo bias); 0 for n = 0.
std::uint64_t random_below(RandomGenerator& random, std::uint64_t n);

}  // namespace plume
