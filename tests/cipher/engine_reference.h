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

// The engines' byte arithmetic written out the slow, obvious way (64-bit
// sums, ordinary remainders, no constants folded), to check the fast loops
// against. It shares nothing with the engines' code.
//
// A member: the range it transforms, the width a shifted byte wraps by, the
// fold of the plain running value and the remainder of a chained entry.
struct ReferenceMember {
    std::int64_t low, high, span, modulus, chainSpan;
};

inline ReferenceMember ReferenceOf(const EngineParams& p) {
    return {p.low, p.high, p.span, p.modulus, p.span};
}

// The character engines of ciphertext blocks.
inline constexpr ReferenceMember kReferenceTextEngine{32, 126, 95, 94, 95};
inline constexpr ReferenceMember kReferenceVavezodavEngine{33, 126, 94, 94, 95};

// Where the walk stands: next table index, and the running value (plain) or
// chaining sum (chained).
struct ReferenceCursor {
    std::int64_t index = 0;
    std::int64_t running = 0;
};

// Transforms data in place from the cursor on, rewriting the table and
// advancing the cursor, one byte at a time as the rules say.
inline void ReferenceRun(std::array<std::int32_t, 502>& table, const ReferenceMember& m,
                         bool chained, bool encrypt, std::string& data, ReferenceCursor& cursor) {
    std::int64_t i = cursor.index;
    std::int64_t n = cursor.running;  // plain: the running value
    std::int64_t s = cursor.running;  // chained: the chaining sum
    for (char& ch : data) {
        const std::int64_t b = static_cast<unsigned char>(ch);
        if (b < m.low || b > m.high) continue;
        std::int64_t v;
        if (!chained) {
            if (encrypt) {
                v = b + n;
                if (v > m.high) v -= m.span;
            } else {
                v = b - n;
                if (v < m.low) v += m.span;
            }
            n = n + table[static_cast<std::size_t>(i)];
            if (n > m.modulus) n -= m.modulus;
            table[static_cast<std::size_t>(i)] = static_cast<std::int32_t>(n);
        } else {
            const std::int64_t t = table[static_cast<std::size_t>(i)];
            std::int64_t c;
            if (encrypt) {
                v = b + t;
                if (v > m.high) v -= m.span;
                c = v;
            } else {
                v = b - t;
                if (v < m.low) v += m.span;
                c = b;
            }
            s = (s + t) % 2147483647;
            table[static_cast<std::size_t>(i)] =
                static_cast<std::int32_t>((t + c + s) % m.chainSpan);
        }
        ch = static_cast<char>(v);
        i = i + 1;
        if (i > 501) i = 0;
    }
    cursor.index = i;
    cursor.running = chained ? s : n;
}

// One whole walk from index 0. start, when not negative, replaces table[501]
// as the first running value or chaining sum (to begin just below the
// chaining sum's wrap, say).
inline std::string ReferenceTransform(std::array<std::int32_t, 502> table, const EngineParams& p,
                                      bool chained, bool encrypt, const std::string& input,
                                      std::int64_t start = -1) {
    std::string out = input;
    ReferenceCursor cursor{0, start >= 0 ? start : table[501]};
    ReferenceRun(table, ReferenceOf(p), chained, encrypt, out, cursor);
    return out;
}

}  // namespace tw::test
