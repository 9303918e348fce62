#pragma once

#include <cstdint>

namespace tw {

// The character range an engine works in and the modulus of the key schedule.
struct EngineParams {
    std::int32_t low = 0;
    std::int32_t high = 0;
    std::int32_t span = 0;
    std::int32_t modulus = 0;

    friend bool operator==(const EngineParams&, const EngineParams&) = default;
};

// Note the moduli: 255 and 94, one less than the spans.
inline constexpr EngineParams BinaryParams{0, 255, 256, 255};
inline constexpr EngineParams TextParams{32, 126, 95, 94};

}  // namespace tw
