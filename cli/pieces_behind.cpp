/*
 * Runs a callback over queued text views on one worker thread, in the order they were added.
 * Callers and worker share the queue, counter and stop flag under one mutex, and one condition
 * variable signals every change.
 */
#include "cli/pieces_behind.h"

#include <utility>

namespace tw::cli {

PiecesBehind::PiecesBehind(std::function<void(std::string_view)> take)
    : take_(std::move(take)), worker_([this] { Work(); }) {}

PiecesBehind::~PiecesBehind() {
    {
        const std::lock_guard lock(mutex_);
        stop_ = true;
    }
    changed_.notify_all();
    worker_.join();
}

void PiecesBehind::Add(std::string_view piece) {
    {
        const std::lock_guard lock(mutex_);
        pieces_.push_back(piece);
    }
    changed_.notify_all();
}

void PiecesBehind::WaitUntilPending(std::size_t pending) {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return pieces_.size() <= pending; });
}

void PiecesBehind::WaitUntilTaken(std::size_t count) {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return taken_ >= count; });
}

void PiecesBehind::Work() {
    std::unique_lock lock(mutex_);
    for (;;) {
        // Every piece handed over is taken before the thread stops.
        changed_.wait(lock, [&] { return stop_ || !pieces_.empty(); });
        if (pieces_.empty()) return;
        const std::string_view piece = pieces_.front();
        lock.unlock();
        // The callback runs unlocked so that Add is not held up. The piece stays at the front
        // meanwhile, so WaitUntilPending(0) returns only once its bytes are no longer in use.
        take_(piece);
        lock.lock();
        pieces_.pop_front();
        ++taken_;
        changed_.notify_all();
    }
}

}  // namespace tw::cli
