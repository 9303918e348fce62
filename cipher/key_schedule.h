#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "cipher/engine_params.h"
#include "cipher/random_generator.h"
#include "cipher/secret_memory.h"

namespace tw {

inline constexpr int kKeyTableSize = 502;
inline constexpr int kChainStartIndex = 501;  // table[501] starts every running value
// The chained engines reduce their running sum by this prime, 2^31 - 1.
inline constexpr std::uint32_t kChainModulus = 2147483647u;
inline constexpr std::size_t kCheckStringLength = 5;

// The shared cipher state built from a password. The engines rewrite the
// table as they go, so one build serves exactly one file, block or code.
//
// The table and the key characters are secrets: they live in locked memory
// that is left out of core dumps and wiped when given back.
struct KeySchedule {
    SecretArray<std::int32_t, kKeyTableSize> table;
    SecretString keyChars;
    std::string checkString = "xxxxx";
    EngineParams params{};
};

// Builds table, keyChars and checkString from the password under
// schedule.params.modulus, and leaves the generator where its 502 draws left
// it. The password must hold at least one byte.
void BuildKeySchedule(KeySchedule& schedule, RandomGenerator& generator, std::string_view password);

}  // namespace tw
