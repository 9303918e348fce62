#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "cipher/engine_params.h"
#include "cipher/key_schedule.h"

namespace tw {

// The per-byte arithmetic of the file engines, kept apart from the file
// handling so that the block loop (and later a vectorised loop) can drive it.
//
// Each member is a compile-time constant set, so span and modulus fold into
// the code: the binary member's wrap by 256 is a mask and the chaining sum's
// remainder is one conditional subtraction.

// kSpan is the width a shifted byte wraps by, kModulus the fold of the plain
// running value, kChainSpan the remainder of a chained table entry. The file
// engines' members take all three from their preset (the chained entry wraps
// by the span); the mail engine of ciphertext blocks keeps the text member's
// 95 for its chained entries while its characters wrap by 94.
template <std::uint32_t Low, std::uint32_t High, std::uint32_t Span, std::uint32_t Modulus,
          std::uint32_t ChainSpan>
struct EngineMember {
    static constexpr std::uint32_t kLow = Low;
    static constexpr std::uint32_t kHigh = High;
    static constexpr std::uint32_t kSpan = Span;
    static constexpr std::uint32_t kModulus = Modulus;
    static constexpr std::uint32_t kChainSpan = ChainSpan;
    // Only a member whose range is every byte value leaves no byte untouched.
    static constexpr bool kTransformsEveryByte = Low == 0 && High == 255;
    // Every value a table entry or plain running value takes once a schedule
    // of this member has been built and used: 0..kModulus.
    static constexpr std::uint32_t kMaxEntry = Modulus < ChainSpan ? Modulus : ChainSpan - 1;
};

template <const EngineParams& P>
using MemberOf =
    EngineMember<static_cast<std::uint32_t>(P.low), static_cast<std::uint32_t>(P.high),
                 static_cast<std::uint32_t>(P.span), static_cast<std::uint32_t>(P.modulus),
                 static_cast<std::uint32_t>(P.span)>;

using BinaryMember = MemberOf<BinaryParams>;
using TextMember = MemberOf<TextParams>;
// The Vavezodav engine of ciphertext blocks: codes 33..126, a ring of 94.
using VavezodavMember = EngineMember<33, 126, 94, 94, 95>;

enum class Direction { Encrypt, Decrypt };

constexpr Direction Opposite(Direction d) {
    return d == Direction::Encrypt ? Direction::Decrypt : Direction::Encrypt;
}

// Where the engine stands: the table it walks and rewrites, the next index,
// and the running value (plain mode) or chaining sum (chained mode). A cursor
// carries over from block to block, so a file gives the same bytes whatever
// its blocks are.
struct EngineCursor {
    std::int32_t* table = nullptr;  // kKeyTableSize entries
    std::uint32_t index = 0;
    std::uint32_t running = 0;

    static EngineCursor Start(std::int32_t* table) {
        return {table, 0, static_cast<std::uint32_t>(table[kChainStartIndex])};
    }
};

namespace detail {

template <class M, Direction D>
inline std::uint32_t Shift(std::uint32_t b, std::uint32_t k) {
    if constexpr (M::kSpan == 256) {
        // Both wraps by 256 are the low eight bits.
        return (D == Direction::Encrypt ? b + k : b - k) & 0xFFu;
    } else if constexpr (D == Direction::Encrypt) {
        const std::uint32_t v = b + k;
        return v > M::kHigh ? v - M::kSpan : v;
    } else {
        // b >= kLow and k <= kSpan, so the sum below never goes negative.
        const std::uint32_t v = b + M::kSpan - k;
        return v > M::kHigh ? v - M::kSpan : v;
    }
}

template <class M>
inline std::uint32_t ReduceChainSpan(std::uint32_t x) {
    if constexpr (M::kChainSpan == 256) {
        return x & 0xFFu;
    } else {
        return x % M::kChainSpan;  // a constant divisor: a multiply, not a division
    }
}

// x mod the chain span for the small sums of an entry, a byte and a remainder. Sized to
// a power of two and indexed under a mask, so that even a table from the
// wrong preset cannot read outside it.
inline constexpr std::size_t kSmallRemainderSize = 512;

template <class M>
inline constexpr auto kSmallRemainder = [] {
    std::array<std::uint8_t, kSmallRemainderSize> r{};
    for (std::size_t x = 0; x < r.size(); ++x) {
        r[x] = static_cast<std::uint8_t>(x % M::kChainSpan);
    }
    return r;
}();

// Whether all eight bytes of a word lie in low..high (low >= 1, high <= 126):
// none is below low and none above high, tested on all eight at once.
template <class M>
inline bool AllInRange(std::uint64_t x) {
    constexpr std::uint64_t kOnes = 0x0101010101010101ull;
    constexpr std::uint64_t kHighBits = 0x8080808080808080ull;
    const std::uint64_t below = (x - kOnes * M::kLow) & ~x & kHighBits;
    const std::uint64_t above = ((x + kOnes * (127 - M::kHigh)) | x) & kHighBits;
    return (below | above) == 0;
}

// Longest stretch whose 32-bit chaining sums cannot overflow: the sum starts
// below 2^31 - 1 and grows by at most 255 a byte.
inline constexpr std::size_t kStretch = std::size_t{1} << 22;

template <class M, bool Chained, Direction D>
inline void Stretch(EngineCursor& cursor, unsigned char* data, std::size_t count) {
    std::int32_t* const table = cursor.table;
    std::uint32_t i = cursor.index;
    // Plain mode: the running value n. Chained mode: the chaining sum s.
    std::uint32_t run = cursor.running;
    // Chained mode carries the sum unreduced through the stretch (it stays
    // below 2 * (2^31 - 1)), so the loop's only carried work is one addition
    // and the remainder of each step is worked out beside it.
    std::uint32_t sum = cursor.running;

    // Text member, chained mode: the chaining sum's remainder by the span,
    // carried beside it, so that the new entry is a small sum looked up in a
    // table rather than a remainder of a 32-bit number.
    std::uint32_t sumBySpan = cursor.running % M::kChainSpan;

    // One byte: returns the output and rewrites its table entry.
    auto step = [&](std::int32_t& entry, std::uint32_t b) {
        const auto t = static_cast<std::uint32_t>(entry);
        if constexpr (!Chained) {
            const std::uint32_t v = Shift<M, D>(b, run);
            run += t;
            if (run > M::kModulus) run -= M::kModulus;
            entry = static_cast<std::int32_t>(run);
            return v;
        } else if constexpr (M::kChainSpan == 256) {
            const std::uint32_t v = Shift<M, D>(b, t);
            const std::uint32_t c = D == Direction::Encrypt ? v : b;
            sum += t;
            run = sum >= kChainModulus ? sum - kChainModulus : sum;
            entry = static_cast<std::int32_t>(ReduceChainSpan<M>(t + c + run));
            return v;
        } else {
            const std::uint32_t v = Shift<M, D>(b, t);
            const std::uint32_t c = D == Direction::Encrypt ? v : b;
            sum += t;
            sumBySpan += t;
            if (sumBySpan >= M::kChainSpan) sumBySpan -= M::kChainSpan;
            if (sum >= kChainModulus) [[unlikely]] {
                sum -= kChainModulus;
                sumBySpan = sum % M::kChainSpan;
            }
            run = sum;
            entry = static_cast<std::int32_t>(
                kSmallRemainder<M>[(t + c + sumBySpan) & (kSmallRemainderSize - 1)]);
            return v;
        }
    };

    constexpr auto kWrap = static_cast<std::uint32_t>(kKeyTableSize);
    std::size_t k = 0;
    if constexpr (M::kTransformsEveryByte) {
        // Every byte advances the index: run up to each wrap without testing it.
        while (k < count) {
            const std::size_t stretch = std::min<std::size_t>(count - k, kWrap - i);
            std::int32_t* const entries = table + i;
            unsigned char* const bytes = data + k;
            std::size_t j = 0;
            if constexpr (std::endian::native == std::endian::little) {
                // Eight bytes in one load and one store: the loop is otherwise
                // bound by its memory operations, two loads and two stores a byte.
                for (; j + 8 <= stretch; j += 8) {
                    std::uint64_t in;
                    std::memcpy(&in, bytes + j, 8);
                    std::uint64_t out = 0;
                    for (unsigned q = 0; q < 8; ++q) {
                        const auto b = static_cast<std::uint32_t>(in >> (8 * q)) & 0xFFu;
                        out |= static_cast<std::uint64_t>(step(entries[j + q], b) & 0xFFu)
                               << (8 * q);
                    }
                    std::memcpy(bytes + j, &out, 8);
                }
            }
            for (; j < stretch; ++j) {
                bytes[j] = static_cast<unsigned char>(step(entries[j], bytes[j]));
            }
            k += stretch;
            i += static_cast<std::uint32_t>(stretch);
            if (i == kWrap) i = 0;
        }
    } else {
        // Bytes outside the range pass through and leave index, running value
        // and table alone. In text they are the few line breaks and tabs, so
        // runs of eight printable bytes go eight at a time, and a branch that
        // skips the others is cheap. (Rewriting the entry unchanged instead
        // would make the next read of that entry wait for the write.)
        while (k < count) {
            if constexpr (std::endian::native == std::endian::little) {
                while (k + 8 <= count && i + 8 <= kWrap) {
                    std::uint64_t in;
                    std::memcpy(&in, data + k, 8);
                    if (!AllInRange<M>(in)) break;
                    std::int32_t* const entries = table + i;
                    std::uint64_t out = 0;
                    for (unsigned q = 0; q < 8; ++q) {
                        const auto b = static_cast<std::uint32_t>(in >> (8 * q)) & 0xFFu;
                        out |= static_cast<std::uint64_t>(step(entries[q], b) & 0xFFu) << (8 * q);
                    }
                    std::memcpy(data + k, &out, 8);
                    k += 8;
                    i += 8;
                }
            }
            const std::size_t stop = std::min(count, k + 8);
            for (; k < stop && i < kWrap; ++k) {
                const std::uint32_t b = data[k];
                if (b - M::kLow > M::kHigh - M::kLow) continue;
                data[k] = static_cast<unsigned char>(step(table[i], b));
                ++i;
            }
            if (i == kWrap) i = 0;
        }
    }

    cursor.index = i;
    cursor.running = run;
}

}  // namespace detail

// Transforms count bytes in place and advances the cursor. Plain mode adds the
// running value and folds the table into it; chained mode adds the table entry
// and feeds the cipher byte back into that entry for its next use 502
// transformed bytes later. The text member passes bytes outside 32..126
// through untouched and without moving the cursor.
template <class M, bool Chained, Direction D>
void TransformBytes(EngineCursor& cursor, unsigned char* data, std::size_t count) {
    for (std::size_t k = 0; k < count; k += detail::kStretch) {
        detail::Stretch<M, Chained, D>(cursor, data + k, std::min(detail::kStretch, count - k));
    }
}

// The same, with member and mode chosen at run time.
using TransformFunction = void (*)(EngineCursor&, unsigned char*, std::size_t);

// The ways through the loop that give the same bytes: the loop above, for any
// processor, and one that works sixteen bytes at once with AVX2 instructions.
enum class TransformPath { Portable, Avx2 };

// Whether this processor (and this build) can take the path.
bool TransformPathAvailable(TransformPath path);

// The fastest available path, decided once on first use.
TransformPath FastestTransformPath();

// The transform of member M (BinaryMember, TextMember or VavezodavMember) for
// the mode and direction, by the fastest path. This is what the engines call
// for every block.
template <class M>
TransformFunction SelectTransform(bool chained, Direction direction);

// The same by a given path (which must be available), for tests and
// benchmarks that compare the paths.
template <class M>
TransformFunction SelectTransform(bool chained, Direction direction, TransformPath path);

}  // namespace tw
