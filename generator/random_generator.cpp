#include "generator/random_generator.h"

namespace plume {
namespace {

constexpr std::uint64_t kHundredthsPerDay = 24ULL * 60 * 60 * 100;

// SplitMix64: small, fast, and every seed gives a well-mixed stream.
std::uint64_t next_value(RandomGenerator& random) {
    std::uint64_t z = (random.state += 0x9E3779B97F4A7C15ULL);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
}

}  // namespace

void seed_random(RandomGenerator& random, std::uint64_t seed) {
    random.state = seed;
}

void seed_random_from_clock(RandomGenerator& random, Clock& clock) {
    const ClockTime now = clock.utc_time();
    const auto part = [](int value) { return static_cast<std::uint64_t>(value); };
    const std::uint64_t hundredths =
        ((part(now.hours) * 60 + part(now.minutes)) * 60 + part(now.seconds)) * 100 + part(now.hundredths);
    // The date too: a run started at the same time every day (a daily
    // timer, a cron line) draws anew each day.
    seed_random(random, static_cast<std::uint64_t>(now.days) * kHundredthsPerDay + hundredths);
}

std::uint64_t random_below(RandomGenerator& random, std::uint64_t n) {
    if (n == 0) {
        return 0;
    }
    // Values below 2^64 mod n would be drawn once too often; draw again.
    const std::uint64_t threshold = (0 - n) % n;
    std::uint64_t value = next_value(random);
    while (value < threshold) {
        value = next_value(random);
    }
    return value % n;
}

}  // namespace plume
