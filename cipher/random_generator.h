#pragma once

#include <cstdint>

namespace tw {

// Source of the time of day that seeds the generator. Injected so that tests
// can fix the seed.
class Clock {
  public:
    virtual ~Clock() = default;
    // Milliseconds since midnight, UTC.
    virtual std::uint32_t MillisecondsSinceUtcMidnight() const = 0;
};

const Clock& SystemClock();

// The one generator every cipher of the program draws from. Its arithmetic is
// baked into every stored file and block, so it must never change.
struct RandomGenerator {
    std::uint32_t state = 0;

    // Advances the state and returns a value in 0..n-1 (0 when n is 0).
    std::uint32_t Draw(std::uint32_t n);
    // Advances the state as that many draws would, without making them.
    void Skip(std::uint64_t draws);

    void SeedFromClock(const Clock& clock);
};

}  // namespace tw
