#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <map>
#include <optional>
#include <set>
#include <string>

#include "generator/ansi_display.h"
#include "generator/random_generator.h"
#include "generator/thought_database.h"
#include "platform/memory/memory_clock.h"
#include "platform/memory/memory_file_system.h"
#include "platform/posix/system_clock.h"
#include "test_support.h"

namespace plume {
namespace {

// Each moment is its own seed: the same moment repeats its draws, a
// hundredth later or the same time on another day draws anew.
TEST(RandomGenerator, SeedFromClockUsesTheDateAndTheHundredths) {
    const auto first_draw = [](const ClockTime& now) {
        MemoryClock clock(now);
        RandomGenerator random;
        seed_random_from_clock(random, clock);
        return random_below(random, 1000000);
    };
    const ClockTime moment{.hours = 13, .minutes = 45, .seconds = 7, .hundredths = 42, .days = 20819};
    EXPECT_EQ(first_draw(moment), first_draw(moment));
    ClockTime later = moment;
    later.hundredths = 43;
    ClockTime next_day = moment;
    next_day.days = 20820;
    EXPECT_NE(first_draw(later), first_draw(moment));
    EXPECT_NE(first_draw(next_day), first_draw(moment));
    RandomGenerator unseeded;
    EXPECT_EQ(random_below(unseeded, 0), 0u);
}

// A timer that starts at the same instant every day (or every hour) picks
// anew each time, as many distinct thoughts of a full database as
// independent uniform picks give: 365 daily picks of 32,768 give 363 on
// average, 8,760 hourly ones about 7,684 (no uniform draw can avoid the
// repeats that the birthday bound sets).
TEST(RandomGenerator, ATimerAtAFixedInstantPicksAnewEachDayAndHour) {
    constexpr std::uint64_t kThoughts = 32768;
    constexpr long kFirstDayOf2027 = 20819;
    const auto distinct = [&](int runs, int hours_apart) {
        std::set<std::uint64_t> picked;
        for (int run = 0; run < runs; ++run) {
            const int hours = run * hours_apart;
            MemoryClock clock(ClockTime{.hours = hours % 24,
                                        .minutes = 0,
                                        .seconds = 0,
                                        .hundredths = 0,
                                        .days = kFirstDayOf2027 + hours / 24});
            RandomGenerator random;
            seed_random_from_clock(random, clock);
            picked.insert(random_below(random, kThoughts));
        }
        return picked.size();
    };
    EXPECT_GE(distinct(365, 24), 355u);
    EXPECT_GE(distinct(365 * 24, 1), 7600u);
}

// Each part of the seed at its own scale: the date's day is worth more than
// any time of the day before it, so that a day's noon and a hundredth past
// it are never the next day's noon.
TEST(RandomGenerator, TheDateAndTheTimeOfDayNeverMeetInOneSeed) {
    const auto seed_at = [](const ClockTime& time) {
        MemoryClock clock(time);
        RandomGenerator random;
        seed_random_from_clock(random, clock);
        return random.state;
    };
    constexpr long kDay = 20819;
    EXPECT_NE(seed_at({.hours = 12, .minutes = 0, .seconds = 0, .hundredths = 1, .days = kDay}),
              seed_at({.hours = 12, .minutes = 0, .seconds = 0, .hundredths = 0, .days = kDay + 1}));
    EXPECT_NE(seed_at({.hours = 23, .minutes = 59, .seconds = 59, .hundredths = 99, .days = kDay}),
              seed_at({.hours = 0, .minutes = 0, .seconds = 0, .hundredths = 0, .days = kDay + 1}));
    EXPECT_EQ(seed_at({.hours = 0, .minutes = 0, .seconds = 0, .hundredths = 0, .days = kDay + 1}) -
                  seed_at({.hours = 23, .minutes = 59, .seconds = 59, .hundredths = 99, .days = kDay}),
              1u);
}

// When the clocks go back an hour (Europe/Berlin, 31 October 2027), 02:30
// summer time and 02:30 winter time are an hour apart on the system's
// clock, and so are their seeds: an hourly timer shows no thought twice.
TEST(RandomGenerator, TheClockGoingBackRepeatsNoSeed) {
    const char* const saved = std::getenv("TZ");
    const std::string kept = saved != nullptr ? saved : "";
    ::setenv("TZ", "CET-1CEST,M3.5.0,M10.5.0/3", 1);  // Berlin's rule, without tzdata
    ::tzset();
    constexpr time_t kSummer0230 = 1824942600;  // 2027-10-31 00:30 UTC
    constexpr time_t kWinter0230 = kSummer0230 + 3600;
    tm local{};
    ::localtime_r(&kSummer0230, &local);
    const int summer_hour = local.tm_hour;
    ::localtime_r(&kWinter0230, &local);
    const int winter_hour = local.tm_hour;
    const ClockTime summer = clock_time_at(timespec{.tv_sec = kSummer0230, .tv_nsec = 0});
    const ClockTime winter = clock_time_at(timespec{.tv_sec = kWinter0230, .tv_nsec = 0});
    if (saved != nullptr) {
        ::setenv("TZ", kept.c_str(), 1);
    } else {
        ::unsetenv("TZ");
    }
    ::tzset();
    ASSERT_EQ(summer_hour, 2);  // the case is the hour that comes twice
    ASSERT_EQ(winter_hour, 2);
    EXPECT_EQ(summer.hours, 0);
    EXPECT_EQ(winter.hours, 1);
    EXPECT_EQ(summer.days, winter.days);
}

TEST(RandomGenerator, BelowIsUniform) {
    RandomGenerator random;
    seed_random(random, 7);
    constexpr int kDraws = 60000;
    std::map<std::uint64_t, int> counts;
    for (int i = 0; i < kDraws; ++i) {
        const std::uint64_t value = random_below(random, 6);
        ASSERT_LT(value, 6u);
        ++counts[value];
    }
    // The band is 10000 plus or minus 1000. A value that was not drawn would be missing from this
    // loop, but the other five would then average 12000 and fall outside it.
    for (const auto& [value, count] : counts) {
        EXPECT_NEAR(count, kDraws / 6.0, kDraws / 60.0) << value;
    }
}

TEST(ResolveColorScheme, RandomDrawsWhiteBlueRedOneTwoOne) {
    RandomGenerator random;
    seed_random(random, 2026);
    std::map<ColorLayout, int> counts;
    constexpr int kDraws = 40000;
    for (int i = 0; i < kDraws; ++i) {
        ++counts[resolve_color_scheme(ColorScheme::Random, random).value_or(ColorLayout::Purple)];  // none counts as
                                                                                                    // Purple
    }
    EXPECT_EQ(counts.count(ColorLayout::Purple), 0u);
    EXPECT_NEAR(counts[ColorLayout::White], kDraws / 4.0, kDraws / 40.0);
    EXPECT_NEAR(counts[ColorLayout::Blue], kDraws / 2.0, kDraws / 40.0);
    EXPECT_NEAR(counts[ColorLayout::Red], kDraws / 4.0, kDraws / 40.0);
}

TEST(ResolveColorScheme, FixedSchemesDrawNothing) {
    RandomGenerator random;
    seed_random(random, 1);
    const std::uint64_t before = random.state;
    EXPECT_EQ(resolve_color_scheme(ColorScheme::White, random), ColorLayout::White);
    EXPECT_EQ(resolve_color_scheme(ColorScheme::Purple, random), ColorLayout::Purple);
    EXPECT_EQ(resolve_color_scheme(ColorScheme::None, random), std::nullopt);
    // An equal state shows that a fixed scheme leaves the sequence of later draws untouched.
    EXPECT_EQ(random.state, before);
}

TEST(ResolveColorScheme, LayoutIsTheSecondDrawAfterTheThought) {
    for (std::uint64_t seed = 0; seed < 50; ++seed) {
        RandomGenerator expected;
        seed_random(expected, seed);
        random_below(expected, 10);  // the thought's index
        const std::uint64_t r = random_below(expected, 4);
        const ColorLayout by_table[] = {ColorLayout::Blue, ColorLayout::White, ColorLayout::Blue, ColorLayout::Red};

        RandomGenerator random;
        seed_random(random, seed);
        random_below(random, 10);
        EXPECT_EQ(resolve_color_scheme(ColorScheme::Random, random), std::optional(by_table[r])) << seed;
    }
}

struct Database {
    // Declared before database, so the file system is built first and destroyed last.
    MemoryFileSystem files;
    ThoughtDatabase database;
    std::uint64_t count = 0;
    explicit Database(std::string bytes) {
        files.add_file("PLUME.DAT", std::move(bytes));
        int error = 0;
        // EXPECT and not ASSERT, since a fatal assertion returns from its function and cannot be
        // used in a constructor.
        EXPECT_TRUE(open_thought_database(files, database, error));
        EXPECT_TRUE(count_thoughts(database, count, error));
    }
};

TEST(PickThought, EveryRecordTurnsUpAndTrailingBytesAreNeverRead) {
    // The seven extra bytes are too short for a record, so the count stays at five.
    Database db(test::make_database({"one", "two", "three", "four", "five"}) + "partial");
    EXPECT_EQ(db.count, 5u);
    RandomGenerator random;
    seed_random(random, 99);
    std::set<std::string> seen;
    for (int i = 0; i < 200; ++i) {
        ThoughtRecord thought;
        int error = 0;
        ASSERT_EQ(pick_thought(db.database, db.count, random, thought, error), PickResult::Picked);
        seen.insert(thought.to_string());
    }
    EXPECT_EQ(seen, (std::set<std::string>{"one", "two", "three", "four", "five"}));
}

TEST(PickThought, LengthAbove70IsCutAndFillerIgnored) {
    std::string record = test::make_record("", 'F');
    record[0] = static_cast<char>(200);
    Database db(record + test::make_record("ab", 'Z'));
    RandomGenerator random;
    std::set<std::string> seen;
    for (std::uint64_t seed = 0; seed < 40; ++seed) {
        seed_random(random, seed);
        ThoughtRecord thought;
        int error = 0;
        const PickResult picked = pick_thought(db.database, db.count, random, thought, error);
        // A length over 70 is no thought's: read all the same, and told.
        EXPECT_EQ(picked, thought.size() == 70 ? PickResult::PickedNoThought : PickResult::Picked);
        seen.insert(thought.to_string());
    }
    EXPECT_EQ(seen, (std::set<std::string>{std::string(70, 'F'), "ab"}));
}

TEST(PickThought, NoCompleteRecord) {
    // An empty file, and one of 70 bytes: one short of a length byte plus 70 bytes of text.
    for (const std::string& bytes : {std::string(), std::string(70, 'x')}) {
        Database db(bytes);
        EXPECT_EQ(db.count, 0u);
        RandomGenerator random;
        ThoughtRecord thought;
        int error = 0;
        EXPECT_EQ(pick_thought(db.database, db.count, random, thought, error), PickResult::NoCompleteRecord);
    }
}

// A database holds 32,768 records: of a longer file only those are read,
// the whole of their range.
TEST(PickThought, OfMoreThan32768RecordsOnlyTheFirst32768AreRead) {
    constexpr int kRecords = 40000;
    std::string bytes;
    for (int i = 0; i < kRecords; ++i) {
        // Each record's text is its own index, so the text of a picked thought tells which record
        // was read.
        bytes += test::make_record(std::to_string(i));
    }
    Database db(bytes);
    // The count covers the whole file; the limit shows in the picking, not here.
    EXPECT_EQ(db.count, static_cast<std::uint64_t>(kRecords));
    RandomGenerator random;
    seed_random(random, 5);
    int highest = 0;
    for (int i = 0; i < 2000; ++i) {
        ThoughtRecord thought;
        int error = 0;
        ASSERT_EQ(pick_thought(db.database, db.count, random, thought, error), PickResult::Picked);
        highest = std::max(highest, std::stoi(thought.to_string()));
    }
    // 2000 draws of 7232 records past the first 32,768 would find some.
    EXPECT_LT(highest, 32768);
    // Guards the other end: with 2000 draws over 32768 records, a highest index of 32000 or less
    // would mean that the upper part of the range is left out.
    EXPECT_GT(highest, 32000);
}

}  // namespace
}  // namespace plume
