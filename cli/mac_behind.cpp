/*
 * One worker thread feeds the queued pieces to the MAC, with each access to the queue under mutex_
 * and each change signalled through changed_.
 */
#include "cli/mac_behind.h"

namespace tw::cli {

MacBehind::MacBehind(MacStream& code) : code_(code), worker_([this] { Work(); }) {}

MacBehind::~MacBehind() {
    {
        const std::lock_guard lock(mutex_);
        stop_ = true;
    }
    changed_.notify_all();
    worker_.join();
}

void MacBehind::Add(std::string_view piece) {
    {
        const std::lock_guard lock(mutex_);
        pieces_.push_back(piece);
    }
    changed_.notify_all();
}

void MacBehind::WaitUntilPending(std::size_t pending) {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return pieces_.size() <= pending; });
}

void MacBehind::Work() {
    std::unique_lock lock(mutex_);
    for (;;) {
        // Every piece handed over is taken before the thread stops.
        changed_.wait(lock, [&] { return stop_ || !pieces_.empty(); });
        if (pieces_.empty()) return;
        const std::string_view piece = pieces_.front();
        // Unlocked while hashing, so Add need not wait. The piece stays in the queue until it is
        // hashed, so WaitUntilPending still counts it.
        lock.unlock();
        code_.Update(piece);
        lock.lock();
        pieces_.pop_front();
        changed_.notify_all();
    }
}

}  // namespace tw::cli
