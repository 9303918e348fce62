#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <string_view>
#include <thread>

namespace tw::cli {

// Hands pieces of a text, in order, to work done on a thread of its own (a
// MAC taking them in, standard output writing them out) while the caller
// goes on with the next ones: that work then costs a filter no time of its
// own where another processor is free.
class PiecesBehind {
  public:
    explicit PiecesBehind(std::function<void(std::string_view)> take);
    // Waits until every piece handed over is taken.
    ~PiecesBehind();
    PiecesBehind(const PiecesBehind&) = delete;
    PiecesBehind& operator=(const PiecesBehind&) = delete;

    // Hands a piece over; its bytes must stay as they are until it is taken
    // (see WaitUntilPending).
    void Add(std::string_view piece);
    // Waits until at most `pending` of the pieces handed over are still to be
    // taken: the oldest are taken first.
    void WaitUntilPending(std::size_t pending);
    // Waits until `count` pieces in all have been taken since the start.
    void WaitUntilTaken(std::size_t count);

  private:
    void Work();

    std::function<void(std::string_view)> take_;
    std::mutex mutex_;
    std::condition_variable changed_;
    // Handed over and not yet taken; the front one is being taken.
    std::deque<std::string_view> pieces_;
    std::size_t taken_ = 0;
    bool stop_ = false;
    std::thread worker_;
};

}  // namespace tw::cli
