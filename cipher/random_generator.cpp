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

namespace {
constexpr std::uint32_t kMultiplier = 134775813u;
constexpr std::uint32_t kIncrement = 1u;
}  // namespace

std::uint32_t RandomGenerator::Draw(std::uint32_t n) {
    state = state * kMultiplier + kIncrement;  // wraps modulo 2^32
    return static_cast<std::uint32_t>((static_cast<std::uint64_t>(state) * n) >> 32);
}

void RandomGenerator::Skip(std::uint64_t draws) {
    // A draw maps the state x to m x + c; 2^k draws map it to M x + C, with
    // M and C found by squaring the map k times. The draws asked for are the
    // powers of two that make up their count, each applied once.
    std::uint32_t m = kMultiplier;
    std::uint32_t c = kIncrement;
    for (; draws != 0; draws >>= 1) {
        if ((draws & 1u) != 0) state = state * m + c;
        c = c * (m + 1u);
        m = m * m;
    }
}

void RandomGenerator::SeedFromClock(const Clock& clock) {
    state = clock.MillisecondsSinceUtcMidnight();
}

}  // namespace tw
