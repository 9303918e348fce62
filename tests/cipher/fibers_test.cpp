#include "cipher/fibers.h"

#include <gtest/gtest.h>

#include <cfenv>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace tw {
namespace {

// Three fibers that each note a step, let the others run, and note another:
// the thread sees them take turns, and each goes on where it stopped, with
// its own locals intact.
TEST(Fibers, EachGoesOnWhereItLetTheOthersRun) {
    FiberGroup group(3);
    std::vector<std::string> steps;
    auto work = [&steps](char name) {
        return [&steps, name] {
            std::string mine(1, name);  // on the fiber's own stack
            steps.push_back(mine + "1");
            EXPECT_TRUE(OnFiber());
            LetOtherFibersRun();
            mine += "2";
            steps.push_back(mine);
            LetOtherFibersRun();
            steps.push_back(std::string(1, name) + "3");
        };
    };
    EXPECT_TRUE(group.Start(0, work('a')));
    EXPECT_TRUE(group.Start(1, work('b')));
    EXPECT_TRUE(group.Start(2, work('c')));
    for (int round = 0; round < 2; ++round) {
        const bool last = round == 1;
        for (std::size_t s = 0; s < 3; ++s) EXPECT_EQ(group.Resume(s), !last) << s;
    }
    EXPECT_EQ(steps,
              (std::vector<std::string>{"a1", "b1", "c1", "a2", "b2", "c2", "a3", "b3", "c3"}));
    EXPECT_FALSE(OnFiber());
}

// A slot whose fiber ended takes new work, many times over.
TEST(Fibers, ASlotIsUsedAgainOnceItsFiberEnded) {
    FiberGroup group(2);
    int sum = 0;
    for (int k = 0; k < 1000; ++k) {
        const std::size_t slot = static_cast<std::size_t>(k % 2);
        ASSERT_TRUE(group.Start(slot, [&sum, k] {
            LetOtherFibersRun();
            sum += k;
        }));
        ASSERT_FALSE(group.Resume(slot));
    }
    EXPECT_EQ(sum, 999 * 1000 / 2);
}

// Outside a fiber, and inside a handler or an unwinding on one (where the
// thread's record of exceptions must stay this fiber's), letting the others
// run returns at once.
TEST(Fibers, NoTurnIsGivenOffAFiberOrWhileAnExceptionIsHandled) {
    LetOtherFibersRun();  // no fiber: nothing happens
    FiberGroup group(2);
    std::vector<std::string> steps;
    EXPECT_FALSE(group.Start(0, [&steps] {
        try {
            throw std::runtime_error("first");
        } catch (const std::runtime_error& error) {
            LetOtherFibersRun();  // ends here, in turn, without a switch
            steps.push_back(error.what());
        }
        struct Unwinding {
            std::vector<std::string>& steps;
            ~Unwinding() {
                LetOtherFibersRun();
                steps.push_back("unwound");
            }
        };
        try {
            Unwinding u{steps};
            throw std::runtime_error("second");
        } catch (const std::runtime_error& error) {
            steps.push_back(error.what());
        }
    }));
    EXPECT_EQ(steps, (std::vector<std::string>{"first", "unwound", "second"}));
}

// Exceptions thrown and caught inside fibers that take turns stay each one's
// own.
TEST(Fibers, ExceptionsStayWithTheFiberThatThrewThem) {
    FiberGroup group(2);
    std::vector<std::string> caught;
    auto work = [&caught](const std::string& what) {
        return [&caught, what] {
            LetOtherFibersRun();
            try {
                throw std::runtime_error(what);
            } catch (const std::runtime_error& error) {
                caught.push_back(error.what());
            }
            LetOtherFibersRun();
            try {
                throw std::runtime_error(what + " again");
            } catch (const std::runtime_error& error) {
                caught.push_back(error.what());
            }
        };
    };
    EXPECT_TRUE(group.Start(0, work("x")));
    EXPECT_TRUE(group.Start(1, work("y")));
    EXPECT_TRUE(group.Resume(1));
    EXPECT_TRUE(group.Resume(0));
    EXPECT_FALSE(group.Resume(0));
    EXPECT_FALSE(group.Resume(1));
    EXPECT_EQ(caught, (std::vector<std::string>{"y", "x", "x again", "y again"}));
}

// Where a 16-byte aligned local lands: the compiler takes the stack's own
// alignment for granted and does not realign for it.
[[gnu::noinline]] std::uintptr_t AlignedLocalRemainder() {
    alignas(16) volatile unsigned char probe[16] = {};
    probe[0] = 1;
    return reinterpret_cast<std::uintptr_t>(&probe[0]) % 16;
}

// A fiber's stack is aligned as calls need, when it begins and after each
// turn (a misaligned one crashes in vector code, far from here).
TEST(Fibers, AFibersStackIsAlignedForCalls) {
    FiberGroup group(2);
    std::vector<std::uintptr_t> remainders;
    auto work = [&remainders] {
        remainders.push_back(AlignedLocalRemainder());
        LetOtherFibersRun();
        remainders.push_back(AlignedLocalRemainder());
    };
    EXPECT_TRUE(group.Start(0, work));
    EXPECT_TRUE(group.Start(1, work));
    EXPECT_FALSE(group.Resume(1));
    EXPECT_FALSE(group.Resume(0));
    EXPECT_EQ(remainders, (std::vector<std::uintptr_t>{0, 0, 0, 0}));
}

// The floating-point rounding mode is each side's own: a fiber begins with
// the thread's, and what it sets stays with it across turns, while the
// thread keeps its own.
TEST(Fibers, EachSideKeepsItsOwnRoundingMode) {
    const int before = std::fegetround();
    ASSERT_EQ(std::fesetround(FE_DOWNWARD), 0);
    FiberGroup group(1);
    std::vector<int> seen;
    EXPECT_TRUE(group.Start(0, [&seen] {
        seen.push_back(std::fegetround());
        std::fesetround(FE_UPWARD);
        LetOtherFibersRun();
        seen.push_back(std::fegetround());
    }));
    const int thread = std::fegetround();
    std::fesetround(FE_TOWARDZERO);
    EXPECT_FALSE(group.Resume(0));
    const int after = std::fegetround();
    std::fesetround(before);
    EXPECT_EQ(seen, (std::vector<int>{FE_DOWNWARD, FE_UPWARD}));
    EXPECT_EQ(thread, FE_DOWNWARD);
    EXPECT_EQ(after, FE_TOWARDZERO);
}

}  // namespace
}  // namespace tw
