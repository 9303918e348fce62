#include "cipher/fibers.h"

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace tw
