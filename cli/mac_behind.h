#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <string_view>
#include <thread>

#include "text/mac.h"

namespace tw::cli {

// Feeds a MAC with pieces of a message on a thread of its own, in the order
// they are handed over, while the caller reads and writes the next ones: the
// hash then costs a filter no time of its own where another processor is
// free.
class MacBehind {
  public:
    explicit MacBehind(MacStream& code);
    // Waits for the pieces handed over.
    ~MacBehind();
    MacBehind(const MacBehind&) = delete;
    MacBehind& operator=(const MacBehind&) = delete;

    // Hands a piece over; its bytes must stay as they are until the MAC has
    // taken it (see WaitUntilPending).
    void Add(std::string_view piece);
    // Waits until at most `pending` of the pieces handed over are still to be
    // taken, the oldest first.
    void WaitUntilPending(std::size_t pending);

  private:
    void Work();

    MacStream& code_;
    std::mutex mutex_;
    std::condition_variable changed_;
    // Handed over and not yet taken; the front one is being taken.
    std::deque<std::string_view> pieces_;
    bool stop_ = false;
    std::thread worker_;
};

}  // namespace tw::cli
