/*
 * Checks the random generator and the key schedule built on it. A password seeds the generator,
 * whose draws fill a table of numbers below the engine's modulus, and characters derived from some
 * entries form a five-character check string. The expected values come from fixed states, from
 * repeated single draws or from following the recurrence by hand.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "cipher/key_schedule.h"
#include "cipher/random_generator.h"
#include "tests/support/fixed_clock.h"
#include "tests/support/row_name.h"

namespace tw {
namespace {

TEST(RandomGenerator, WorkedValuesFromStateOne) {
    RandomGenerator g;
    g.state = 1;
    // The state after this draw is 134775814, and 134775814 * 95 / 2^32 is about 2.98, which is
    // cut to 2.
    EXPECT_EQ(g.Draw(95), 2u);
    EXPECT_EQ(g.Draw(95), 81u);
}

// The key schedule passes its running value as the bound, and that value can be 0. A draw that did
// not advance then would shift every later entry.
TEST(RandomGenerator, DrawZeroReturnsZeroAndStillAdvances) {
    RandomGenerator g;
    g.state = 1;
    EXPECT_EQ(g.Draw(0), 0u);
    EXPECT_EQ(g.state, 134775814u);
}

TEST(RandomGenerator, SkippingLeavesTheStateThoseDrawsWouldLeave) {
    for (const std::uint64_t draws : {0ull, 1ull, 2ull, 3ull, 8ull, 1023ull, 1024ull, 70001ull}) {
        for (const std::uint32_t start : {0u, 1u, 47107250u, 0xFFFFFFFFu}) {
            RandomGenerator drawn{start};
            // The bound has no influence on the state, so any number would do here.
            for (std::uint64_t k = 0; k < draws; ++k) drawn.Draw(7);
            RandomGenerator skipped{start};
            skipped.Skip(draws);
            EXPECT_EQ(skipped.state, drawn.state) << draws << " draws from " << start;
        }
    }
}

TEST(RandomGenerator, SeedsFromMillisecondsSinceMidnight) {
    // 13:05:07.250, which is 47107 seconds and 250 milliseconds.
    const test::FixedClock clock{((13 * 60 + 5) * 60 + 7) * 1000 + 250};
    RandomGenerator g;
    g.SeedFromClock(clock);
    EXPECT_EQ(g.state, 47107250u);
}

// The draws are independent of the table and depend on the first bytes only
// through the seed sum, so a one-byte password can be followed by hand.
TEST(KeySchedule, OneBytePasswordFollowsTheRecurrence) {
    KeySchedule ks;
    ks.params = TextParams;
    RandomGenerator g;
    BuildKeySchedule(ks, g, "A");

    RandomGenerator ref;
    // The seed is the sum of the password bytes, here the 65 of 'A' alone.
    ref.state = 65;
    std::uint32_t r = 65 % 94;
    std::string check = "xxxxx";
    for (std::size_t i = 0; i < static_cast<std::size_t>(kKeyTableSize); ++i) {
        // Each entry depends on the one before it, both as the bound and as a summand, so one
        // wrong entry spoils those after it.
        r = (ref.Draw(r) + r + 65) % 94;
        EXPECT_EQ(ks.table[i], static_cast<int>(r)) << "entry " << i;
        // The five positions are written in turn and overwritten on later passes, so the last
        // values remain.
        check[i % 5] = static_cast<char>(r % 95 + 32);
    }
    EXPECT_EQ(ks.checkString, check);
    EXPECT_EQ(g.state, ref.state);
}

// A password length and the number of check characters it yields.
struct CheckShape {
    const char* name;
    std::size_t length;
    std::size_t computedPositions;  // positions not left at "x"
};

class KeyScheduleCheckString : public testing::TestWithParam<CheckShape> {};

TEST_P(KeyScheduleCheckString, PassCountDecidesHowManyPositionsAreComputed) {
    const auto& row = GetParam();
    std::string password;
    for (std::size_t k = 0; k < row.length; ++k) password += static_cast<char>('a' + k % 26);
    KeySchedule ks;
    ks.params = BinaryParams;
    RandomGenerator g;
    BuildKeySchedule(ks, g, password);
    // A computed position can itself be "x" by chance; the tail must be "x".
    for (std::size_t p = row.computedPositions; p < 5; ++p) EXPECT_EQ(ks.checkString[p], 'x');
    for (char c : ks.checkString) EXPECT_TRUE(c >= 32 && c <= 126);
    for (int v : ks.table) EXPECT_TRUE(v >= 0 && v < 255);
}

// Each pass over the password yields one check character, up to five. The table has 502 entries:
// 125 bytes need a fifth pass, 126 bytes finish in four, and from 502 bytes on there is just one.
INSTANTIATE_TEST_SUITE_P(Lengths, KeyScheduleCheckString,
                         testing::Values(CheckShape{"one", 1, 5}, CheckShape{"l125", 125, 5},
                                         CheckShape{"l126", 126, 4}, CheckShape{"l502", 502, 1},
                                         CheckShape{"l700", 700, 1}),
                         test::RowName{});

TEST(KeySchedule, RebuildIgnoresEarlierStateAndModulusMatters) {
    KeySchedule a, b, c;
    a.params = b.params = TextParams;
    c.params = BinaryParams;
    RandomGenerator g;
    g.state = 12345;
    BuildKeySchedule(a, g, "secret");
    // 999 is above any value the modulus allows, so an entry left over from the first build would
    // be noticed.
    a.table[3] = 999;
    g.state = 777;
    BuildKeySchedule(a, g, "secret");
    BuildKeySchedule(b, g, "secret");
    BuildKeySchedule(c, g, "secret");
    EXPECT_EQ(a.table, b.table);
    EXPECT_EQ(a.checkString, b.checkString);
    EXPECT_NE(a.table, c.table);
}

}  // namespace
}  // namespace tw
