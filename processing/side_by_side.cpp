#include "processing/side_by_side.h"

#include <sys/stat.h>

#include <algorithm>
#include <condition_variable>
#include <exception>
#include <map>
#include <mutex>
#include <thread>
#include <utility>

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

    Batch(const std::vector<SideBySideItem>& list, const SideBySideWork& w)
        : items(list), work(w), state(list.size(), ItemState::NotBegun) {}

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
            go = work.work(session, k);
        } catch (...) {
            thrown = std::current_exception();
        }
        lock.lock();
        state[k] = thrown ? ItemState::Failed : ItemState::Finished;
        if (thrown && !failure) failure = thrown;
        if (!go) stop = true;
        if (k == callerWaitsFor || stop) forCaller.notify_one();
        if (workersWaiting > 0) forWorkers.notify_all();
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

    void Worker(Session& session) {
        std::unique_lock<std::mutex> lock(mutex);
        for (;;) {
            WorkerWait(lock, [this] {
                return stop || next >= items.size() || (!aloneRunning && !items[next].alone);
            });
            if (stop || next >= items.size()) return;
            const std::size_t k = next++;
            state[k] = ItemState::Running;
            for (const std::size_t earlier : items[k].after) {
                WorkerWait(lock, [this, earlier] { return Finished(earlier); });
            }
            if (stop) {
                state[k] = ItemState::Passed;
                if (k == callerWaitsFor) forCaller.notify_one();
                if (workersWaiting > 0) forWorkers.notify_all();
                continue;
            }
            Work(lock, session, k);
        }
    }
};

}  // namespace

void RunSideBySide(Session& session, const std::vector<SideBySideItem>& items,
                   const SideBySideWork& work, unsigned threads) {
    const auto sideBySide = static_cast<std::size_t>(std::count_if(
        items.begin(), items.end(), [](const SideBySideItem& i) { return !i.alone; }));
    const std::size_t workers = std::min<std::size_t>(threads, sideBySide);
    if (workers <= 1) {
        for (std::size_t k = 0; k < items.size(); ++k) {
            const bool go = work.work(session, k);
            work.deliver(k);
            if (!go) return;
        }
        return;
    }

    Batch batch(items, work);
    std::vector<Session> copies(workers, session);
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
    for (Session& copy : copies) {
        copy.progress = nullptr;
        threadsRunning.emplace_back([&batch, &copy] { batch.Worker(copy); });
    }

    std::unique_lock<std::mutex> lock(batch.mutex);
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
    // Much of a small file's time is spent waiting for the shared log's
    // flush, which covers every file waiting for it at once: with several
    // threads a core, one flush covers dozens of files while the other
    // threads go on. Beyond that they only queue for the kernel's locks
    // (measured with 10,000 files on 15 cores: 64 threads did the batch in
    // about 0.80 of the time of 16, 128 in 0.84, 256 in 0.97).
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    return std::clamp(4 * cores, 8u, 64u);
}

std::vector<SideBySideItem> PlanSideBySide(const std::vector<std::string>& paths,
                                           std::int64_t smallLimit, const std::string& readByAll) {
    std::vector<SideBySideItem> items(paths.size());
    struct stat shared {};
    const bool sharedKnown = !readByAll.empty() && ::stat(readByAll.c_str(), &shared) == 0;
    std::map<std::pair<std::uint64_t, std::uint64_t>, std::size_t> lastOfFile;
    std::map<std::string, std::size_t> lastOfName;
    for (std::size_t k = 0; k < paths.size(); ++k) {
        SideBySideItem& item = items[k];
        const auto note = [&item](std::size_t earlier) {
            if (std::find(item.after.begin(), item.after.end(), earlier) == item.after.end()) {
                item.after.push_back(earlier);
            }
        };
        struct stat st {};
        if (::stat(paths[k].c_str(), &st) == 0) {
            if (S_ISREG(st.st_mode)) item.size = st.st_size;
            item.alone = (S_ISREG(st.st_mode) && st.st_size > smallLimit) ||
                         (sharedKnown && st.st_dev == shared.st_dev && st.st_ino == shared.st_ino);
            const std::pair<std::uint64_t, std::uint64_t> file{
                static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
            const auto [at, fresh] = lastOfFile.try_emplace(file, k);
            if (!fresh) {
                note(at->second);
                at->second = k;
            }
        } else {
            // Whatever it is, a name that cannot be looked at now is taken
            // on its own, as the batch would have taken it one by one.
            item.alone = true;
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
