#include "processing/side_by_side.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <stdexcept>
#include <thread>

#include "cipher/fibers.h"
#include "tests/support/temp_dir.h"

namespace tw {
namespace {

using test::TempDir;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Records what the work saw: on which session each item ran, how many ran
// at once, and when each began and ended (a global step counter).
struct Trace {
    explicit Trace(std::size_t n) : began(n, 0), ended(n, 0), onCaller(n, false) {}

    std::atomic<int> running{0};
    std::atomic<int> mostAtOnce{0};
    std::atomic<int> clock{0};
    std::vector<int> began, ended;
    std::vector<bool> onCaller;
    std::vector<std::size_t> delivered;
    std::vector<int> runningWhenAlone;
    std::mutex mutex;
};

SideBySideWork Traced(Trace& trace, Session& caller, const std::vector<SideBySideItem>& items,
                      std::size_t stopAt = SIZE_MAX) {
    SideBySideWork work;
    work.work = [&trace, &caller, &items, stopAt](Session& s, std::size_t k) {
        const int now = ++trace.running;
        for (int most = trace.mostAtOnce;
             now > most && !trace.mostAtOnce.compare_exchange_weak(most, now);) {
        }
        {
            std::lock_guard<std::mutex> lock(trace.mutex);
            trace.began[k] = ++trace.clock;
            trace.onCaller[k] = &s == &caller;
            if (items[k].alone) trace.runningWhenAlone.push_back(now);
        }
        // Long enough that the others would run beside it if they could;
        // halfway, the others on this thread's fibers may, as at a file's
        // flush.
        std::this_thread::sleep_for(std::chrono::microseconds((k * 7919) % 250));
        LetOtherFibersRun();
        std::this_thread::sleep_for(std::chrono::microseconds((k * 7717) % 250));
        {
            std::lock_guard<std::mutex> lock(trace.mutex);
            trace.ended[k] = ++trace.clock;
        }
        --trace.running;
        return k != stopAt;
    };
    work.deliver = [&trace](std::size_t k) { trace.delivered.push_back(k); };
    return work;
}

std::vector<std::size_t> Upto(std::size_t n) {
    std::vector<std::size_t> all(n);
    for (std::size_t k = 0; k < n; ++k) all[k] = k;
    return all;
}

// Each case runs with threads of one item at a time and with threads whose
// items take turns on fibers.
class SideBySide : public ::testing::TestWithParam<unsigned> {
  protected:
    unsigned fibers() const { return GetParam(); }
};

INSTANTIATE_TEST_SUITE_P(FibersPerThread, SideBySide, ::testing::Values(1u, 4u));

TEST_P(SideBySide, DeliversInListOrderWhileWorkingSideBySide) {
    Session session;
    const std::vector<SideBySideItem> items(200);
    Trace trace(items.size());
    RunSideBySide(session, items, Traced(trace, session, items), 8, fibers());
    EXPECT_EQ(trace.delivered, Upto(items.size()));
    // With fibers, more items are in hand at once than there are threads.
    EXPECT_GT(trace.mostAtOnce, fibers() == 1 ? 1 : 8);
    EXPECT_LE(trace.mostAtOnce, static_cast<int>(8 * fibers()));
    for (std::size_t k = 0; k < items.size(); ++k) EXPECT_FALSE(trace.onCaller[k]) << k;
}

TEST_P(SideBySide, OneThreadWorksEveryItemInTurnOnTheCallersSession) {
    Session session;
    const std::vector<SideBySideItem> items(20);
    Trace trace(items.size());
    RunSideBySide(session, items, Traced(trace, session, items), 1);
    EXPECT_EQ(trace.delivered, Upto(items.size()));
    EXPECT_EQ(trace.mostAtOnce, 1);
    for (std::size_t k = 0; k < items.size(); ++k) EXPECT_TRUE(trace.onCaller[k]) << k;
}

// One thread of fibers: its items take turns, each on a session of its own.
TEST(SideBySideFibers, OneThreadOfFibersHasSeveralItemsInHand) {
    Session session;
    const std::vector<SideBySideItem> items(40);
    Trace trace(items.size());
    std::vector<const Session*> sessions(items.size());
    SideBySideWork work = Traced(trace, session, items);
    work.work = [inner = work.work, &sessions](Session& s, std::size_t k) {
        sessions[k] = &s;
        return inner(s, k);
    };
    RunSideBySide(session, items, work, 1, 4);
    EXPECT_EQ(trace.delivered, Upto(items.size()));
    EXPECT_EQ(trace.mostAtOnce, 4);
    for (std::size_t k = 0; k < items.size(); ++k) EXPECT_FALSE(trace.onCaller[k]) << k;
    // Items in hand at once never share a session.
    for (std::size_t k = 0; k + 1 < items.size(); ++k) {
        for (std::size_t j = k + 1; j < items.size(); ++j) {
            const bool overlapped = trace.began[j] < trace.ended[k];
            if (overlapped) {
                EXPECT_NE(sessions[k], sessions[j]) << k << " and " << j;
            }
        }
    }
}

TEST_P(SideBySide, AnItemAloneRunsOnTheCallersSessionAfterEverythingBeforeIt) {
    Session session;
    std::vector<SideBySideItem> items(60);
    for (const std::size_t k : {0u, 17u, 18u, 40u, 59u}) items[k].alone = true;
    Trace trace(items.size());
    RunSideBySide(session, items, Traced(trace, session, items), 6, fibers());
    EXPECT_EQ(trace.delivered, Upto(items.size()));
    EXPECT_THAT(trace.runningWhenAlone, ElementsAre(1, 1, 1, 1, 1));
    for (std::size_t k = 0; k < items.size(); ++k) {
        EXPECT_EQ(trace.onCaller[k], items[k].alone) << k;
        if (!items[k].alone) continue;
        for (std::size_t j = 0; j < items.size(); ++j) {
            if (j < k) {
                EXPECT_LT(trace.ended[j], trace.began[k]) << j << " before " << k;
            } else if (j > k) {
                EXPECT_GT(trace.began[j], trace.ended[k]) << j << " after " << k;
            }
        }
    }
}

TEST_P(SideBySide, AnItemWaitsForTheEarlierOnesItNames) {
    Session session;
    std::vector<SideBySideItem> items(100);
    for (std::size_t k = 10; k < items.size(); k += 10) items[k].after = {k - 9, k - 10};
    // Right behind the one it names: on fibers, that one is likely in the
    // same thread's hand.
    for (std::size_t k = 5; k < items.size(); k += 10) items[k].after = {k - 1};
    Trace trace(items.size());
    RunSideBySide(session, items, Traced(trace, session, items), 16, fibers());
    EXPECT_EQ(trace.delivered, Upto(items.size()));
    for (std::size_t k = 10; k < items.size(); k += 10) {
        EXPECT_LT(trace.ended[k - 9], trace.began[k]) << k;
        EXPECT_LT(trace.ended[k - 10], trace.began[k]) << k;
    }
    for (std::size_t k = 5; k < items.size(); k += 10) {
        EXPECT_LT(trace.ended[k - 1], trace.began[k]) << k;
    }
}

// On one thread of fibers, an item named by the next one is in the same
// hand: the next waits for it without holding the thread up.
TEST(SideBySideFibers, AnItemWaitsForOneOnAFiberOfItsOwnThread) {
    Session session;
    std::vector<SideBySideItem> items(30);
    for (std::size_t k = 1; k < items.size(); k += 3) items[k].after = {k - 1};
    Trace trace(items.size());
    RunSideBySide(session, items, Traced(trace, session, items), 1, 4);
    EXPECT_EQ(trace.delivered, Upto(items.size()));
    for (std::size_t k = 1; k < items.size(); k += 3) {
        EXPECT_LT(trace.ended[k - 1], trace.began[k]) << k;
    }
}

TEST_P(SideBySide, FalseEndsTheBatchAndWhatWasBegunIsStillDelivered) {
    Session session;
    const std::vector<SideBySideItem> items(100);
    Trace trace(items.size());
    RunSideBySide(session, items, Traced(trace, session, items, /*stopAt=*/30), 4, fibers());
    ASSERT_GE(trace.delivered.size(), 31u);
    // Only those begun while item 30 was in hand may follow it, and the few
    // whose slots were taken while its false was on its way.
    std::size_t late = 0;
    for (std::size_t k = 31; k < trace.delivered.size(); ++k) {
        if (trace.began[k] > trace.ended[30]) ++late;
    }
    EXPECT_LE(late, 4 * fibers());
    EXPECT_LT(trace.delivered.size(), items.size());
    EXPECT_EQ(trace.delivered, Upto(trace.delivered.size()));
    for (std::size_t k = trace.delivered.size(); k < items.size(); ++k) {
        EXPECT_EQ(trace.began[k], 0) << k << " was begun after the batch ended";
    }
}

// An item waiting for an earlier one when the batch ends is never worked on,
// and not delivered; those worked beside it still are.
TEST_P(SideBySide, AnItemStillWaitingWhenTheBatchEndsIsPassedOver) {
    Session session;
    std::vector<SideBySideItem> items(20);
    items[1].after = {0};
    std::vector<std::atomic<bool>> worked(items.size());
    std::vector<std::size_t> delivered;
    SideBySideWork work;
    work.work = [&worked](Session&, std::size_t k) {
        worked[k] = true;
        if (k != 0) return true;
        // Long enough for the others to be taken and finished meanwhile.
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        return false;
    };
    work.deliver = [&delivered](std::size_t k) { delivered.push_back(k); };
    RunSideBySide(session, items, work, 3, fibers());
    EXPECT_FALSE(worked[1]);
    std::vector<std::size_t> expected = {0};
    for (std::size_t k = 2; k < items.size(); ++k) expected.push_back(k);
    EXPECT_EQ(delivered, expected);
}

TEST_P(SideBySide, AnExceptionIsThrownAgainOnceTheItemsBeforeItAreDelivered) {
    Session session;
    const std::vector<SideBySideItem> items(50);
    std::vector<std::size_t> delivered;
    SideBySideWork work;
    work.work = [](Session&, std::size_t k) {
        LetOtherFibersRun();
        if (k == 20) throw std::runtime_error("item 20 failed");
        return true;
    };
    work.deliver = [&delivered](std::size_t k) { delivered.push_back(k); };
    EXPECT_THROW(RunSideBySide(session, items, work, 4, fibers()), std::runtime_error);
    EXPECT_EQ(delivered, Upto(20));
}

// Where the user may run only a few tasks, most of the threads asked for
// cannot be started: those that can (or the caller alone, when none can) take
// every item, delivered in list order. Run in a child that takes such a limit
// (as an ordinary user: the limit does not bind the superuser).
TEST_P(SideBySide, EveryItemIsDoneWhenFewThreadsCanBeStarted) {
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(3);
        const struct rlimit few = {4, 4};
        if (::setrlimit(RLIMIT_NPROC, &few) != 0) ::_exit(4);
        try {
            Session session;
            const std::vector<SideBySideItem> items(120);
            Trace trace(items.size());
            RunSideBySide(session, items, Traced(trace, session, items), 32, fibers());
            bool all = trace.delivered == Upto(items.size());
            for (std::size_t k = 0; k < items.size(); ++k) all = all && trace.ended[k] > 0;
            ::_exit(all ? 0 : 1);
        } catch (...) {
            ::_exit(2);
        }
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << "the child died of signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST(SideBySidePlan, TheSameFileOrNameWaitsAndLargeOrMissingFilesGoAlone) {
    TempDir dir;
    const std::string a = dir.Write("a.txt", "small");
    const std::string big = dir.Write("big.bin", std::string(5000, 'x'));
    const std::string upper = dir.Write("A.TXT", "other file, same lower-case name");
    const std::string link = dir.File("link");
    ASSERT_EQ(::symlink(a.c_str(), link.c_str()), 0);
    const std::string hard = dir.File("hard");
    ASSERT_EQ(::link(a.c_str(), hard.c_str()), 0);
    const std::string missing = dir.File("missing");

    const std::vector<SideBySideItem> items =
        PlanSideBySide({a, big, upper, link, missing, hard, a}, /*smallLimit=*/4096);
    ASSERT_EQ(items.size(), 7u);
    EXPECT_FALSE(items[0].alone);
    EXPECT_THAT(items[0].after, IsEmpty());
    EXPECT_EQ(items[0].size, 5);
    EXPECT_TRUE(items[1].alone);
    EXPECT_EQ(items[1].size, 5000);
    EXPECT_THAT(items[2].after, ElementsAre(0u));  // a.txt and A.TXT take one new name
    EXPECT_THAT(items[3].after, ElementsAre(0u));  // the link leads to a.txt
    EXPECT_TRUE(items[4].alone);
    EXPECT_THAT(items[5].after, ElementsAre(3u));  // a.txt by another name
    EXPECT_THAT(items[6].after, ElementsAre(5u, 2u));

    // The key file, read by every item, is taken alone under any name.
    const std::vector<SideBySideItem> withKey = PlanSideBySide({a, upper, hard}, 4096, link);
    EXPECT_TRUE(withKey[0].alone);
    EXPECT_FALSE(withKey[1].alone);
    EXPECT_TRUE(withKey[2].alone);
}

// A long list is looked at by several threads, each taking every n-th path:
// every path must still get its own size, and a file named again far down
// the list (on another thread's share) must still wait for the first time.
TEST(SideBySidePlan, ALongListKeepsEachPathsOwnFindings) {
    TempDir dir;
    std::vector<std::string> paths;
    for (int k = 0; k < 3000; ++k) {
        paths.push_back(
            dir.Write("f" + std::to_string(k), std::string(static_cast<std::size_t>(k % 7), 'x')));
    }
    const std::string big = dir.Write("big", std::string(5000, 'y'));
    paths[1234] = big;
    const std::string hard = dir.File("hard");
    ASSERT_EQ(::link(paths[5].c_str(), hard.c_str()), 0);
    paths.push_back(hard);
    paths.push_back(dir.File("missing"));

    const std::vector<SideBySideItem> items = PlanSideBySide(paths, /*smallLimit=*/4096);
    ASSERT_EQ(items.size(), paths.size());
    for (std::size_t k = 0; k < 3000; ++k) {
        if (k == 1234) continue;
        ASSERT_EQ(items[k].size, static_cast<std::int64_t>(k % 7)) << k;
        ASSERT_FALSE(items[k].alone) << k;
        ASSERT_THAT(items[k].after, IsEmpty()) << k;
    }
    EXPECT_TRUE(items[1234].alone);
    EXPECT_EQ(items[1234].size, 5000);
    EXPECT_THAT(items[3000].after, ElementsAre(5u));
    EXPECT_TRUE(items[3001].alone);
}

}  // namespace
}  // namespace tw
