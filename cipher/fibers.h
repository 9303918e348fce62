#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <vector>

namespace tw {

// A few pieces of work taking turns on one thread. Each runs on a stack of
// its own until it reaches a point where it would wait for something the
// others can share (a flush of the journal's shared log), lets the thread go
// on with the others there (LetOtherFibersRun), and is picked up again later
// where it stopped. So one thread has many small files in hand at once, and
// one flush covers them all, without a thread for each file.
//
// Only the thread that made the group runs its fibers. A fiber must not let
// the others run while it holds a lock one of them may want.
class FiberGroup {
  public:
    // Room for `slots` fibers at once. Throws std::system_error when the
    // stacks cannot be had.
    explicit FiberGroup(std::size_t slots);
    FiberGroup(const FiberGroup&) = delete;
    FiberGroup& operator=(const FiberGroup&) = delete;
    // Every fiber must have ended by then.
    ~FiberGroup();

    std::size_t slots() const { return slots_.size(); }

    // Starts work on a free slot and runs it until it lets the others run
    // or ends. Returns true while it is waiting to go on. work must not
    // throw: what it throws ends the program.
    bool Start(std::size_t slot, std::function<void()> work);
    // Lets the fiber on slot go on from where it stopped, until it lets the
    // others run again (true) or ends (false).
    bool Resume(std::size_t slot);

    struct Slot;

  private:
    bool SwitchTo(Slot& slot);

    std::vector<std::unique_ptr<Slot>> slots_;
};

// On a fiber of a FiberGroup: lets the thread run its other fibers first,
// and returns once it is this one's turn again. Elsewhere: returns at once.
void LetOtherFibersRun();

// Whether the caller runs on a fiber of a FiberGroup.
bool OnFiber();

}  // namespace tw
