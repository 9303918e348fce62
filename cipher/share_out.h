#pragma once

#include <cstddef>
#include <functional>

namespace tw {

// Runs share(first, step) for a few shares of count items, the share of each
// being its items first, first + step, first + 2 step and so on: one share
// for each thousand or so items, at most eight, each on a thread of its own
// (the first on the calling thread). A share whose thread cannot be started
// runs on the calling thread too. Returns once every share is done. For work
// on thousands of items that is mostly system calls, which would otherwise
// come one after another.
void ShareOut(std::size_t count,
              const std::function<void(std::size_t first, std::size_t step)>& share);

}  // namespace tw
