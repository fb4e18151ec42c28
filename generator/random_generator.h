// The run's pseudo-random generator: seeded once from the time of day,
// then drawn uniformly.
#pragma once

#include <cstdint>

#include "platform/clock.h"

namespace plume {

struct RandomGenerator {
    std::uint64_t state = 0;
};

// Hours, minutes, seconds and hundredths all take part; two runs seeded at
// the same time of day draw the same numbers.
void seed_random_from_clock(RandomGenerator& random, Clock& clock);
void seed_random(RandomGenerator& random, std::uint64_t seed);

// Uniform over 0 to n - 1 (no modulo bias); 0 for n = 0.
std::uint64_t random_below(RandomGenerator& random, std::uint64_t n);

}  // namespace plume
