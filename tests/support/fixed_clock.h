#pragma once

#include <cstdint>

#include "cipher/random_generator.h"

namespace tw::test {

// A clock that always tells the same time of day.
class FixedClock : public Clock {
  public:
    explicit FixedClock(std::uint32_t milliseconds) : milliseconds_(milliseconds) {}
    std::uint32_t MillisecondsSinceUtcMidnight() const override { return milliseconds_; }

  private:
    std::uint32_t milliseconds_;
};

}  // namespace tw::test
