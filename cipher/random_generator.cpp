#include "cipher/random_generator.h"

#include <ctime>

namespace tw {

namespace {

class RealtimeClock final : public Clock {
  public:
    std::uint32_t MillisecondsSinceUtcMidnight() const override {
        timespec now{};
        clock_gettime(CLOCK_REALTIME, &now);
        const auto secondsToday = static_cast<std::uint64_t>(now.tv_sec) % 86400u;
        return static_cast<std::uint32_t>(secondsToday * 1000u +
                                          static_cast<std::uint64_t>(now.tv_nsec) / 1000000u);
    }
};

}  // namespace

const Clock& SystemClock() {
    static const RealtimeClock clock;
    return clock;
}

std::uint32_t RandomGenerator::Draw(std::uint32_t n) {
    state = state * 134775813u + 1u;  // wraps modulo 2^32
    return static_cast<std::uint32_t>((static_cast<std::uint64_t>(state) * n) >> 32);
}

void RandomGenerator::SeedFromClock(const Clock& clock) {
    state = clock.MillisecondsSinceUtcMidnight();
}

}  // namespace tw
