/*
 * Checks that RaiseOpenFileLimit lifts the soft bound on open files to the smaller of the hard
 * bound and a cap, does not lower it, and returns the bound in force. The bound belongs to the
 * whole process, so the fixture saves it before a test and sets it back afterwards.
 */
#include "files/open_file_limit.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <algorithm>

namespace tw {
namespace {

// Puts the soft bound back as it was when the test began.
class OpenFileLimit : public testing::Test {
  protected:
    void SetUp() override { ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &was_), 0); }
    void TearDown() override { ::setrlimit(RLIMIT_NOFILE, &was_); }

    void SetSoft(rlim_t soft) {
        // Starting from the saved pair keeps the hard bound, which an ordinary process cannot
        // raise again once it is lowered.
        struct rlimit files = was_;
        files.rlim_cur = soft;
        ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &files), 0);
    }
    static rlim_t Soft() {
        struct rlimit files {};
        ::getrlimit(RLIMIT_NOFILE, &files);
        return files.rlim_cur;
    }

    struct rlimit was_ {};
};

TEST_F(OpenFileLimit, RaisesTheSoftBoundToTheHardOneAtMostTheCap) {
    const rlim_t hard = was_.rlim_max;
    if (hard != RLIM_INFINITY && hard < 64) GTEST_SKIP() << "the hard bound leaves no room";
    SetSoft(32);
    struct Case {
        std::uint64_t most;
        rlim_t expected;
    };
    // With a hard bound of 4096 the two caps give 48 and 4096.
    const rlim_t cappedAt48 = std::min<rlim_t>(hard, 48);
    for (const Case c : {Case{48, cappedAt48},
                         Case{std::uint64_t{1} << 16, std::min<rlim_t>(hard, rlim_t{1} << 16)}}) {
        const std::uint64_t reported = RaiseOpenFileLimit(c.most);
        EXPECT_EQ(Soft(), c.expected) << "cap " << c.most;
        EXPECT_EQ(reported, static_cast<std::uint64_t>(c.expected)) << "cap " << c.most;
    }
}

TEST_F(OpenFileLimit, NeverLowersTheSoftBound) {
    const rlim_t hard = was_.rlim_max;
    if (hard != RLIM_INFINITY && hard < 64) GTEST_SKIP() << "the hard bound leaves no room";
    SetSoft(64);
    EXPECT_EQ(RaiseOpenFileLimit(16), 64u);
    EXPECT_EQ(Soft(), rlim_t{64});
}

}  // namespace
}  // namespace tw
