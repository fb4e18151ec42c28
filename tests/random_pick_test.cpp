/*
 * Checks seeded random draws, the choice of a colour layout and the picking of thoughts from a
 * database held in memory. The caller owns the generator, and each draw moves its state on, so the
 * order of draws decides what comes out and the fixed seeds make the statistical checks repeat
 * exactly. The Database fixture opens the file and counts its records; the tests then hand that
 * count, the database and a generator to pick_thought.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>

#include "generator/ansi_display.h"
#include "generator/random_generator.h"
#include "generator/thought_database.h"
#include "platform/memory/memory_clock.h"
#include "platform/memory/memory_file_system.h"
#include "test_support.h"

namespace plume {
namespace {

TEST(RandomGenerator, SeedFromClockUsesHundredthsAndRepeats) {
    MemoryClock clock(TimeOfDay{13, 45, 7, 42});
    RandomGenerator a, b, c;
    seed_random_from_clock(a, clock);
    seed_random_from_clock(b, clock);
    clock.set(TimeOfDay{13, 45, 7, 43});
    seed_random_from_clock(c, clock);
    // The draw is kept because drawing moves a on: a second call on a would not be comparable with
    // the first draw of b or c.
    const std::uint64_t first_a = random_below(a, 1000000);
    EXPECT_EQ(first_a, random_below(b, 1000000));
    // A clock a hundredth later picks otherwise.
    EXPECT_NE(random_below(c, 1000000), first_a);
    EXPECT_EQ(random_below(a, 0), 0u);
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
        ++counts[*resolve_color_scheme(ColorScheme::Random, random)];
    }
    // count() looks without inserting, where operator[] would add an entry for Purple.
    EXPECT_EQ(counts.count(ColorLayout::Purple), 0u);
    // The bands are 10000, 20000 and 10000, each plus or minus 1000.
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
        // The index is the draw below 4: 0 and 2 give Blue, 1 gives White and 3 gives Red, which
        // is where the 1:2:1 ratio comes from.
        const ColorLayout by_table[] = {ColorLayout::Blue, ColorLayout::White, ColorLayout::Blue, ColorLayout::Red};

        RandomGenerator random;
        seed_random(random, seed);
        // Uses up the same first draw as in the expected generator; without it the two would be
        // one step apart.
        random_below(random, 10);
        EXPECT_EQ(*resolve_color_scheme(ColorScheme::Random, random), by_table[r]) << seed;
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
    // The first byte of a record is its text length. With 200 there, the text is cut to the 70
    // bytes that follow, all of them the filler F; the second record has length 2, so its Z filler
    // must not appear.
    record[0] = static_cast<char>(200);
    Database db(record + test::make_record("ab", 'Z'));
    RandomGenerator random;
    std::set<std::string> seen;
    for (std::uint64_t seed = 0; seed < 40; ++seed) {
        // Seeding anew each time tests the first draw of 40 different sequences, which together
        // must reach both records.
        seed_random(random, seed);
        ThoughtRecord thought;
        int error = 0;
        ASSERT_EQ(pick_thought(db.database, db.count, random, thought, error), PickResult::Picked);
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
