#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "cipher/engine_params.h"
#include "cipher/in_place_run.h"
#include "cipher/key_schedule.h"
#include "cipher/key_schedule_memo.h"
#include "cipher/random_generator.h"

namespace tw {
namespace {

struct Build {
    const char* password;
    bool text;
};

// A schedule built afresh, as every file of a batch had it before the memo.
KeySchedule Fresh(const EngineParams& params, const char* password, RandomGenerator& generator) {
    KeySchedule schedule;
    schedule.params = params;
    BuildKeySchedule(schedule, generator, password);
    return schedule;
}

// A batch asks for the same schedule again and again, and now and then for
// another password or the other engine's modulus; whatever the memo kept,
// every build must come out as a fresh one would, generator included.
TEST(KeyScheduleMemo, EveryBuildIsTheFreshOne) {
    const std::vector<Build> builds = {
        {"secret", false}, {"secret", false},     {"secret", true}, {"secret", true},
        {"secreT", true},  {"secret", false},     {"s", false},     {"secret\0x", false},
        {"secret", false}, {"another one", true},
    };
    KeyScheduleMemo memo;
    for (std::size_t k = 0; k < builds.size(); ++k) {
        SCOPED_TRACE(k);
        const Build& b = builds[k];
        RandomGenerator freshGenerator;
        const KeySchedule fresh =
            Fresh(b.text ? TextParams : BinaryParams, b.password, freshGenerator);

        KeySchedule kept;
        kept.params = fresh.params;
        // Left as a file's run leaves them: used up and drawn from.
        kept.table.fill(7);
        kept.keyChars = "left over";
        RandomGenerator keptGenerator;
        keptGenerator.state = 12345;
        memo.Build(kept, keptGenerator, b.password);

        EXPECT_TRUE(kept.table == fresh.table);
        EXPECT_EQ(kept.keyChars.view(), fresh.keyChars.view());
        EXPECT_EQ(kept.checkString, fresh.checkString);
        EXPECT_EQ(keptGenerator.state, freshGenerator.state);
        EXPECT_EQ(memo.KeyCheck(kept.table.data()), KeyCheckOf(fresh.table.data()));
    }
}

TEST(KeyScheduleMemo, KeyCheckFollowsTheTableItIsGiven) {
    RandomGenerator generator;
    KeySchedule schedule = Fresh(BinaryParams, "password", generator);
    KeyScheduleMemo memo;
    const std::string first = memo.KeyCheck(schedule.table.data());
    EXPECT_EQ(first, KeyCheckOf(schedule.table.data()));
    schedule.table[kKeyTableSize - 1] ^= 1;  // the last entry only
    EXPECT_EQ(memo.KeyCheck(schedule.table.data()), KeyCheckOf(schedule.table.data()));
    EXPECT_NE(memo.KeyCheck(schedule.table.data()), first);
    schedule.table[kKeyTableSize - 1] ^= 1;
    EXPECT_EQ(memo.KeyCheck(schedule.table.data()), first);
}

// The copies of a cipher state that a batch's threads work on share one
// memo: what one kept serves the others, clearing one clears them all, and
// builds from many threads at once, under two passwords in turn, all come out
// as fresh ones.
TEST(KeyScheduleMemo, CopiesShareOneMemoAcrossThreads) {
    KeyScheduleMemo memo;
    KeySchedule a;
    a.params = TextParams;
    RandomGenerator g;
    memo.Build(a, g, "one");
    KeyScheduleMemo copy(memo);
    EXPECT_FALSE(copy.empty());
    copy.Clear();
    EXPECT_TRUE(memo.empty());

    const char* const passwords[] = {"one", "another"};
    std::vector<KeySchedule> fresh;
    std::vector<std::uint32_t> freshState;
    for (const char* password : passwords) {
        RandomGenerator h;
        fresh.push_back(Fresh(TextParams, password, h));
        freshState.push_back(h.state);
    }
    std::vector<std::thread> threads;
    std::atomic<int> wrong{0};
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&, t, mine = KeyScheduleMemo(memo)]() mutable {
            for (int k = 0; k < 200; ++k) {
                const std::size_t which = static_cast<std::size_t>((k + t) % 2);
                KeySchedule s;
                s.params = TextParams;
                RandomGenerator h;
                mine.Build(s, h, passwords[which]);
                if (!(s.table == fresh[which].table) || h.state != freshState[which] ||
                    mine.KeyCheck(s.table.data()) != KeyCheckOf(fresh[which].table.data())) {
                    ++wrong;
                }
            }
        });
    }
    for (std::thread& t : threads) t.join();
    EXPECT_EQ(wrong.load(), 0);
    EXPECT_FALSE(memo.empty());
}

}  // namespace
}  // namespace tw
