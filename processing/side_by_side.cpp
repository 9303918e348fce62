#include "processing/side_by_side.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#include <unordered_map>
#include <utility>

#include "cipher/fibers.h"
#include "cipher/journal_entry.h"
#include "cipher/key_import.h"
#include "cipher/share_out.h"
#include "files/device_inode_hash.h"
#include "files/letter_case.h"

namespace tw {

namespace {

// Passed: taken, but the batch ended while it waited for an earlier item, so
// it was never worked on.
enum class ItemState : std::uint8_t { NotBegun, Running, Finished, Failed, Passed };

struct Batch {
    const std::vector<SideBySideItem>& items;
    const SideBySideWork& work;

    std::mutex mutex;
    // The caller waits for the item it delivers next; the workers for an
    // item they may begin or an earlier one they wait for. Kept apart so
    // that an item finishing wakes only who needs it.
    std::condition_variable forCaller;
    std::condition_variable forWorkers;
    std::size_t workersWaiting = 0;
    std::vector<ItemState> state;
    std::size_t next = 0;  // the next item to begin: items begin in list order
    // The item the caller waits to deliver: only its end wakes the caller,
    // which then delivers every finished item after it without waiting.
    std::size_t callerWaitsFor = 0;
    bool aloneRunning = false;
    bool stop = false;
    std::exception_ptr failure;
    // Threads still making their copies of the caller's session, and where
    // the caller waits for the last of them.
    std::size_t copying = 0;
    std::condition_variable copied;

    // Where the items' key-file draws start: each item, on whatever copy,
    // draws from a stretch of its own (see BatchDraws).
    const BatchDraws draws;

    Batch(const std::vector<SideBySideItem>& list, const SideBySideWork& w, const Session& caller)
        : items(list),
          work(w),
          state(list.size(), ItemState::NotBegun),
          draws(BatchDrawsOf(caller)) {}

    bool Finished(std::size_t k) const {
        return state[k] == ItemState::Finished || state[k] == ItemState::Failed ||
               state[k] == ItemState::Passed;
    }

    // Runs item k's work unlocked and notes how it ended.
    void Work(std::unique_lock<std::mutex>& lock, Session& session, std::size_t k) {
        lock.unlock();
        bool go = false;
        std::exception_ptr thrown;
        try {
            draws.Give(session, k);
            go = work.work(session, k);
        } catch (...) {
            thrown = std::current_exception();
        }
        lock.lock();
        Ended(k, go, thrown);
    }

    template <class Ready>
    void WorkerWait(std::unique_lock<std::mutex>& lock, Ready ready) {
        ++workersWaiting;
        forWorkers.wait(lock, ready);
        --workersWaiting;
    }

    void StopAll() {
        stop = true;
        forWorkers.notify_all();
    }

    // Takes the next item and waits for the earlier ones it names. Passed
    // when the batch ended meanwhile: it is not to be worked on.
    std::size_t TakeNext(std::unique_lock<std::mutex>& lock) {
        const std::size_t k = next++;
        state[k] = ItemState::Running;
        for (const std::size_t earlier : items[k].after) {
            WorkerWait(lock, [this, earlier] { return Finished(earlier); });
        }
        if (stop) {
            state[k] = ItemState::Passed;
            if (k == callerWaitsFor) forCaller.notify_one();
            if (workersWaiting > 0) forWorkers.notify_all();
        }
        return k;
    }

    bool MayBegin() const {
        return !stop && next < items.size() && !aloneRunning && !items[next].alone;
    }
    bool EarlierFinished(std::size_t k) const {
        return std::all_of(items[k].after.begin(), items[k].after.end(),
                           [this](std::size_t earlier) { return Finished(earlier); });
    }

    // Notes how item k's work ended.
    void Ended(std::size_t k, bool go, const std::exception_ptr& thrown) {
        state[k] = thrown ? ItemState::Failed : ItemState::Finished;
        if (thrown && !failure) failure = thrown;
        if (!go) stop = true;
        if (k == callerWaitsFor || stop) forCaller.notify_one();
        if (workersWaiting > 0) forWorkers.notify_all();
    }

    // A worker whose items take turns on fibers, one session each: an item
    // that would wait for the shared log's flush lets the next one begin,
    // and the flush that the oldest then asks for covers them all.
    void FiberWorker(FiberGroup& group, std::vector<Session>& sessions) {
        struct InHand {
            std::size_t item = 0;
            bool go = false;
            std::exception_ptr thrown;
        };
        const std::size_t count = group.slots();
        std::vector<InHand> slots(count);
        std::vector<std::size_t> free;
        for (std::size_t s = count; s-- > 0;) free.push_back(s);
        // The slots whose fiber let the others run, oldest first: a ring, so
        // that nothing is allocated while fibers wait.
        std::vector<std::size_t> waiting(count);
        std::size_t oldest = 0;
        std::size_t waitingCount = 0;
        std::unique_lock<std::mutex> lock(mutex);
        // Runs a slot's fiber (begun or resumed) with the batch let go.
        auto run = [&](std::size_t s, bool begin) {
            lock.unlock();
            bool more;
            if (begin) {
                more = group.Start(s, [this, &slots, &sessions, s] {
                    InHand& hand = slots[s];
                    try {
                        draws.Give(sessions[s], hand.item);
                        hand.go = work.work(sessions[s], hand.item);
                    } catch (...) {
                        hand.thrown = std::current_exception();
                    }
                });
            } else {
                more = group.Resume(s);
            }
            lock.lock();
            if (more) {
                waiting[(oldest + waitingCount++) % count] = s;
                return;
            }
            Ended(slots[s].item, slots[s].go, slots[s].thrown);
            slots[s] = InHand{};
            free.push_back(s);
        };
        for (;;) {
            // An item that waits for an earlier one is begun only by a worker
            // with nothing else in hand, which may then wait for it: the
            // earlier one may be on one of its own fibers.
            if (!free.empty() && MayBegin() && (waitingCount == 0 || EarlierFinished(next))) {
                const std::size_t k = TakeNext(lock);
                if (state[k] == ItemState::Passed) continue;
                const std::size_t s = free.back();
                free.pop_back();
                slots[s].item = k;
                run(s, true);
                continue;
            }
            if (waitingCount > 0) {
                const std::size_t s = waiting[oldest];
                oldest = (oldest + 1) % count;
                --waitingCount;
                run(s, false);
                continue;
            }
            if (stop || next >= items.size()) return;
            WorkerWait(lock, [this] {
                return stop || next >= items.size() || (!aloneRunning && !items[next].alone);
            });
        }
    }

    void Worker(Session& session) {
        std::unique_lock<std::mutex> lock(mutex);
        for (;;) {
            WorkerWait(lock, [this] {
                return stop || next >= items.size() || (!aloneRunning && !items[next].alone);
            });
            if (stop || next >= items.size()) return;
            const std::size_t k = TakeNext(lock);
            if (state[k] == ItemState::Passed) continue;
            Work(lock, session, k);
        }
    }

    // A thread of the batch: makes its own copies of the caller's session
    // (own gets `count`), then takes items on fibers, or one at a time when
    // it has a single copy or no room for the fibers' stacks.
    void Thread(std::vector<Session>& own, const Session& session, std::size_t count) {
        std::exception_ptr failed;
        try {
            own.assign(count, session);
            for (Session& copy : own) copy.progress = nullptr;
        } catch (...) {
            failed = std::current_exception();
        }
        {
            std::lock_guard<std::mutex> lock(mutex);
            if (failed) {
                // The batch ends as on a failed item, before any begins on
                // this thread.
                if (!failure) failure = failed;
                StopAll();
                forCaller.notify_one();
            }
            if (--copying == 0) copied.notify_all();
        }
        if (failed) return;
        if (own.size() > 1) {
            std::optional<FiberGroup> group;
            try {
                group.emplace(own.size());
            } catch (const std::system_error&) {
            }
            if (group) {
                FiberWorker(*group, own);
                return;
            }
        }
        Worker(own.front());
    }
};

}  // namespace

void RunSideBySide(Session& session, const std::vector<SideBySideItem>& items,
                   const SideBySideWork& work, unsigned threads, unsigned fibersPerThread) {
    const auto sideBySide = static_cast<std::size_t>(std::count_if(
        items.begin(), items.end(), [](const SideBySideItem& i) { return !i.alone; }));
    const std::size_t fibers = std::max(1u, fibersPerThread);
    // No more threads than the items side by side need, nor more fibers.
    const std::size_t workers = std::min<std::size_t>(threads, (sideBySide + fibers - 1) / fibers);
    const std::size_t perWorker =
        workers == 0 ? 1 : std::min(fibers, (sideBySide + workers - 1) / workers);
    const auto oneAfterAnother = [&session, &items, &work] {
        for (std::size_t k = 0; k < items.size(); ++k) {
            const bool go = work.work(session, k);
            work.deliver(k);
            if (!go) return;
        }
    };
    if (workers <= 1 && perWorker <= 1) {
        oneAfterAnother();
        return;
    }

    Batch batch(items, work, session);
    // Each thread makes its own copies of the session, side by side with the
    // others: made here, a hundred of them (their secrets locked in memory)
    // kept every thread waiting for some milliseconds. The session is only
    // read meanwhile, and the caller touches it again only once all are made.
    std::vector<std::vector<Session>> copies(workers);
    batch.copying = workers;
    std::vector<std::thread> threadsRunning;
    struct Join {
        Batch& b;
        std::vector<std::thread>& running;
        ~Join() {
            {
                std::lock_guard<std::mutex> lock(b.mutex);
                b.StopAll();
            }
            for (std::thread& t : running) t.join();
        }
    } join{batch, threadsRunning};
    // A thread that cannot be had (the user's tasks are limited) ends the
    // starting: those running take every item.
    std::size_t started = 0;
    for (std::vector<Session>& own : copies) {
        try {
            threadsRunning.emplace_back(
                [&batch, &own, &session, perWorker] { batch.Thread(own, session, perWorker); });
        } catch (const std::system_error&) {
            break;
        }
        ++started;
    }

    std::unique_lock<std::mutex> lock(batch.mutex);
    batch.copying -= workers - started;
    batch.copied.wait(lock, [&batch] { return batch.copying == 0; });
    if (started == 0) {
        lock.unlock();
        oneAfterAnother();
        return;
    }
    for (std::size_t k = 0; k < items.size(); ++k) {
        batch.callerWaitsFor = k;
        batch.forCaller.wait(lock, [&] {
            return batch.Finished(k) || (batch.state[k] == ItemState::NotBegun &&
                                         (batch.stop || (batch.next == k && items[k].alone)));
        });
        if (batch.state[k] == ItemState::NotBegun) {
            if (batch.stop) break;
            // Everything before it is finished and delivered; nothing begins
            // beside it.
            batch.next = k + 1;
            batch.state[k] = ItemState::Running;
            batch.aloneRunning = true;
            batch.Work(lock, session, k);
            batch.aloneRunning = false;
            batch.forWorkers.notify_all();
        }
        if (batch.state[k] == ItemState::Failed) break;
        if (batch.state[k] == ItemState::Passed) continue;
        lock.unlock();
        work.deliver(k);
        lock.lock();
    }
    batch.StopAll();
    const std::exception_ptr failure = batch.failure;
    lock.unlock();
    // The workers finish what they began before the failure is passed on.
    for (std::thread& t : threadsRunning) t.join();
    threadsRunning.clear();
    if (failure) std::rethrow_exception(failure);
}

unsigned SideBySideThreads() {
    // Much of a small file's time is spent waiting: for the shared log's
    // flush, which the fibers of a thread share (see SideBySideFibers), and
    // in calls that block the whole thread, such as the cut of a decrypted
    // file, which the file system may follow with a discard it waits for.
    // Those overlap only across threads: two a core (measured with 10,000
    // files on 15 cores, 32 threads of 4 fibers against 64 threads of one:
    // encrypting in 0.85 of the time, decrypting in 0.91; 16 of 8 encrypted
    // faster still but decrypted more slowly). More threads for decrypting
    // pay only where every cut waits for its discard (ext4 without a journal,
    // mounted with discard: 128 threads of one took 0.95 of the time of 30 of
    // 4 there); on ext4 with a journal and no discard they took 1.80 of it.
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    return std::clamp(2 * cores, 8u, 32u);
}

unsigned SideBySideFibers() {
    return 4;
}

std::int64_t SideBySideSmallLimit(const Session& session) {
    return static_cast<std::int64_t>(session.pacing.pagesPerChunk * kJournalPageSize / 4);
}

namespace {

// What stat found of one path, as the plan needs it.
struct Look {
    bool found = false;
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
};

}  // namespace

std::vector<SideBySideItem> PlanSideBySide(const std::vector<std::string>& paths,
                                           std::int64_t smallLimit, const std::string& readByAll) {
    std::vector<SideBySideItem> items(paths.size());
    struct stat shared {};
    const bool sharedKnown = !readByAll.empty() && ::stat(readByAll.c_str(), &shared) == 0;
    // Thousands of looks cost the planning thread some milliseconds each
    // thousand, while the batch's threads wait for the plan: they are shared
    // out, and each share fills in its own items.
    std::vector<Look> looks(paths.size());
    ShareOut(paths.size(), [&](std::size_t first, std::size_t step) {
        for (std::size_t k = first; k < paths.size(); k += step) {
            SideBySideItem& item = items[k];
            struct stat st {};
            if (::stat(paths[k].c_str(), &st) != 0) {
                item.status = StatusFromError(errno);
                // Whatever it is, a name that cannot be looked at now is
                // taken on its own, as the batch would have taken it one by
                // one.
                item.alone = true;
                continue;
            }
            item.status = StatusFromStat(st);
            if (S_ISREG(st.st_mode)) item.size = st.st_size;
            item.alone = (S_ISREG(st.st_mode) && st.st_size > smallLimit) ||
                         (sharedKnown && st.st_dev == shared.st_dev && st.st_ino == shared.st_ino);
            looks[k] = {true, static_cast<std::uint64_t>(st.st_dev),
                        static_cast<std::uint64_t>(st.st_ino)};
        }
    });
    std::unordered_map<std::pair<std::uint64_t, std::uint64_t>, std::size_t, DeviceInodeHash>
        lastOfFile;
    std::unordered_map<std::string, std::size_t> lastOfName;
    lastOfFile.reserve(paths.size());
    lastOfName.reserve(paths.size());
    for (std::size_t k = 0; k < paths.size(); ++k) {
        SideBySideItem& item = items[k];
        const auto note = [&item](std::size_t earlier) {
            if (std::find(item.after.begin(), item.after.end(), earlier) == item.after.end()) {
                item.after.push_back(earlier);
            }
        };
        if (looks[k].found) {
            const auto [at, fresh] = lastOfFile.try_emplace({looks[k].device, looks[k].inode}, k);
            if (!fresh) {
                note(at->second);
                at->second = k;
            }
        }
        // The processed file's new name is written in lower case: two names
        // that differ only in case would race for it.
        const auto [at, fresh] = lastOfName.try_emplace(AsciiLowerCopy(paths[k]), k);
        if (!fresh) {
            note(at->second);
            at->second = k;
        }
    }
    return items;
}

}  // namespace tw
