#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>

#include "cipher/engine_params.h"
#include "cipher/secret_memory.h"

namespace tw::test {

// A key table taken out of its locked memory, for the reference to work on.
template <std::size_t N>
std::array<std::int32_t, N> PlainTable(const SecretArray<std::int32_t, N>& table) {
    std::array<std::int32_t, N> plain{};
    std::copy(table.begin(), table.end(), plain.begin());
    return plain;
}

// The file engines' byte arithmetic written out the slow, obvious way (64-bit
// sums, ordinary remainders, no constants folded), to check the fast engine
// against. It shares nothing with the engine's code.
// start, when not negative, replaces table[501] as the first running value or
// chaining sum (to begin just below the chaining sum's wrap, say).
inline std::string ReferenceTransform(std::array<std::int32_t, 502> table, const EngineParams& p,
                                      bool chained, bool encrypt, const std::string& input,
                                      std::int64_t start = -1) {
    std::string out = input;
    std::size_t i = 0;
    std::int64_t n = start >= 0 ? start : table[501];
    std::int64_t s = n;
    for (char& ch : out) {
        const std::int64_t b = static_cast<unsigned char>(ch);
        if (b < p.low || b > p.high) continue;
        std::int64_t v;
        if (!chained) {
            if (encrypt) {
                v = b + n;
                if (v > p.high) v -= p.span;
            } else {
                v = b - n;
                if (v < p.low) v += p.span;
            }
            n = n + table[i];
            if (n > p.modulus) n -= p.modulus;
            table[i] = static_cast<std::int32_t>(n);
        } else {
            const std::int64_t t = table[i];
            std::int64_t c;
            if (encrypt) {
                v = b + t;
                if (v > p.high) v -= p.span;
                c = v;
            } else {
                v = b - t;
                if (v < p.low) v += p.span;
                c = b;
            }
            s = (s + t) % 2147483647;
            table[i] = static_cast<std::int32_t>((t + c + s) % p.span);
        }
        ch = static_cast<char>(v);
        i = i + 1;
        if (i > 501) i = 0;
    }
    return out;
}

}  // namespace tw::test
