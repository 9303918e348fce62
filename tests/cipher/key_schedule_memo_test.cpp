#include <gtest/gtest.h>

#include <string>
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

// A copied cipher state builds its own: the copy keeps nothing, and clearing
// lets go of what was kept without changing what comes out.
TEST(KeyScheduleMemo, CopiesAndClearsStartAfresh) {
    KeyScheduleMemo memo;
    KeySchedule a;
    a.params = TextParams;
    RandomGenerator g;
    memo.Build(a, g, "one");
    KeyScheduleMemo copy(memo);
    memo.Clear();
    for (KeyScheduleMemo* m : {&memo, &copy}) {
        KeySchedule b;
        b.params = TextParams;
        RandomGenerator h;
        m->Build(b, h, "one");
        EXPECT_TRUE(b.table == a.table);
        EXPECT_EQ(h.state, g.state);
    }
}

}  // namespace
}  // namespace tw
