#include "cipher/byte_transform_avx2.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define TW_AVX2_PATH 1
#include <immintrin.h>
#else
#define TW_AVX2_PATH 0
#endif

namespace tw::avx2 {

#if TW_AVX2_PATH

// Plain mode, sixteen bytes at a time. The loop looks serial, but within any
// stretch of fewer than 502 transformed bytes every table entry is read once,
// before it is rewritten, so the entries a group of sixteen bytes uses are
// all known when the group starts: the running value before each byte is the
// start value plus a prefix sum of the group's entries, folded by the
// modulus. The fold "subtract the modulus when above it" keeps 0 only while
// every addend so far was 0, and otherwise gives the sum's remainder in
// 1..modulus; that is a function of the exact sum, which the group computes
// with shifts and additions and then folds in one go. (The text members'
// plain mode and chained mode have loops of their own further down.)
//
// The member's bytes outside its range (only the text members have any) leave
// everything alone, so those members gather their in-range bytes with byte
// shuffles, run the groups over them as the binary member runs over all its
// bytes, and put them back. Entries are worked as 16-bit lanes in a copy of
// the table taken at the start of a call and written back at its end; a
// table or cursor that no schedule of the member gives goes to the portable
// loop instead, which has always handled it.

#define TW_AVX2 __attribute__((target("avx2,popcnt")))
#define TW_INLINE __attribute__((always_inline))

namespace {

constexpr std::size_t kLanes = 16;
constexpr auto kTableSize = static_cast<std::uint32_t>(kKeyTableSize);
// The text members gather the bytes they transform from this many bytes at a
// time (a multiple of 16) into a buffer on the stack.
constexpr std::size_t kChunk = 4096;

// Division of small 16-bit values by a constant: floor(x / d) is
// (x * multiplier) >> (16 + shift), checked at compile time for every x the
// loop can produce.
struct Magic {
    std::uint32_t multiplier = 0;
    int shift = -1;
};

constexpr bool MagicWorks(Magic m, std::uint32_t d, std::uint32_t xmax) {
    for (std::uint32_t x = 0; x <= xmax; ++x) {
        if (((x * m.multiplier) >> (16 + m.shift)) != x / d) return false;
    }
    return true;
}

constexpr Magic FindMagic(std::uint32_t d, std::uint32_t xmax) {
    for (int s = 0; s < 16; ++s) {
        const std::uint32_t m = ((std::uint32_t{1} << (16 + s)) + d - 1) / d;
        if (m > 0xFFFFu) break;
        if (MagicWorks({m, s}, d, xmax)) return {m, s};
    }
    return {};
}

// Plain mode carries the running value unfolded from group to group (any
// value that folds to it will do) and folds the carry after at most
// kFoldEvery groups, so that no sum leaves 16 bits.
constexpr std::size_t kFoldEvery = 8;

template <class M>
struct Limits {
    // Largest sum a group folds: a folded carry plus kFoldEvery groups of
    // sixteen entries.
    static constexpr std::uint32_t kMaxSum = M::kModulus + kFoldEvery * kLanes * M::kMaxEntry;
    static_assert(kMaxSum <= 0xFFFF);
    static constexpr Magic kFold = FindMagic(M::kModulus, kMaxSum);
};

// --- vector helpers ------------------------------------------------------------

TW_AVX2 inline __m256i Set16(std::uint32_t v) {
    return _mm256_set1_epi16(static_cast<short>(v));
}

TW_AVX2 inline __m256i Set8(std::uint32_t v) {
    return _mm256_set1_epi8(static_cast<char>(v));
}

// Text runs on past most groups of thirty-two bytes, and most of the rest
// hold one short run of bytes out of range (a line break): the bytes after
// it take their terms as many places back. Bytes after the k-th, all ones:
TW_AVX2 inline __m256i After(int k) {
    const __m256i iota =
        _mm256_setr_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20,
                         21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31);
    return _mm256_cmpgt_epi8(iota, _mm256_set1_epi8(static_cast<char>(k)));
}

// The bytes of thirty-two out of range, when they are one run (a line break,
// a CR LF, a break and the tabs that indent the next line): where the run
// starts and how long it is; 32 and 0 when none is out of range; a length
// of -1 when they are more runs than one.
struct GapRun {
    int first;
    int length;
};

inline GapRun OneGapRun(std::uint32_t inRangeBits) {
    const std::uint32_t out = ~inRangeBits;
    if (out == 0) return {32, 0};
    const int first = __builtin_ctz(out);
    const std::uint32_t run = out >> first;
    if ((run & (run + 1)) != 0) return {first, -1};
    return {first, __builtin_popcount(out)};
}

// Lanes 0..k-1 all ones, the rest zero.
TW_AVX2 inline __m256i LaneMask(std::size_t k) {
    const __m256i iota = _mm256_setr_epi16(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
    return _mm256_cmpgt_epi16(Set16(static_cast<std::uint32_t>(k)), iota);
}

TW_AVX2 inline __m128i ByteMask(std::size_t k) {
    const __m128i iota = _mm_setr_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
    return _mm_cmpgt_epi8(_mm_set1_epi8(static_cast<char>(k)), iota);
}

// Inclusive prefix sums of the sixteen lanes.
TW_AVX2 inline __m256i PrefixSum(__m256i t) {
    __m256i x = _mm256_add_epi16(t, _mm256_slli_si256(t, 2));
    x = _mm256_add_epi16(x, _mm256_slli_si256(x, 4));
    x = _mm256_add_epi16(x, _mm256_slli_si256(x, 8));
    // Each half now holds its own sums; the upper half adds the lower's total.
    const __m256i word7 =
        _mm256_setr_epi8(14, 15, 14, 15, 14, 15, 14, 15, 14, 15, 14, 15, 14, 15, 14, 15, 14, 15, 14,
                         15, 14, 15, 14, 15, 14, 15, 14, 15, 14, 15, 14, 15);
    const __m256i halves = _mm256_shuffle_epi8(x, word7);
    return _mm256_add_epi16(x, _mm256_permute2x128_si256(halves, halves, 0x08));
}

// Lane 15 in every lane.
TW_AVX2 inline __m256i BroadcastLast(__m256i x) {
    const __m256i word3 = _mm256_setr_epi8(6, 7, 6, 7, 6, 7, 6, 7, 6, 7, 6, 7, 6, 7, 6, 7, 6, 7, 6,
                                           7, 6, 7, 6, 7, 6, 7, 6, 7, 6, 7, 6, 7);
    return _mm256_shuffle_epi8(_mm256_permute4x64_epi64(x, 0xFF), word3);
}

template <Magic K>
TW_AVX2 inline __m256i Quotient(__m256i x) {
    static_assert(K.shift >= 0, "no multiplier divides every value the loop can produce");
    return _mm256_srli_epi16(_mm256_mulhi_epu16(x, Set16(K.multiplier)), K.shift);
}

// The plain running value for exact sums S: 0 when S is 0, else the
// remainder of S in 1..modulus. (For a modulus other than 255, S must not be 0.)
template <class M>
TW_AVX2 inline __m256i FoldRunning(__m256i s) {
    if constexpr (M::kModulus == 255) {
        // 256 is 1 more than 255: adding the high byte to the low byte keeps
        // the remainder, and twice brings any 16-bit sum into 0..255 without
        // making a non-zero sum 0.
        const __m256i low = Set16(0xFF);
        __m256i y = _mm256_add_epi16(_mm256_and_si256(s, low), _mm256_srli_epi16(s, 8));
        return _mm256_add_epi16(_mm256_and_si256(y, low), _mm256_srli_epi16(y, 8));
    } else {
        // S is never 0 here: Run starts the groups only once the running
        // value is not 0, and from then on no sum is.
        const __m256i q = Quotient<Limits<M>::kFold>(_mm256_sub_epi16(s, Set16(1)));
        return _mm256_sub_epi16(s, _mm256_mullo_epi16(q, Set16(M::kModulus)));
    }
}

// Sixteen bytes shifted by k (0..255 each), wrapped into the member's range.
// A text member's sums stay below 256 (126 + 95), so bytes hold them.
template <class M, Direction D>
TW_AVX2 inline __m128i ShiftBytes(__m128i b, __m128i k) {
    if constexpr (M::kSpan == 256) {
        return D == Direction::Encrypt ? _mm_add_epi8(b, k) : _mm_sub_epi8(b, k);
    } else {
        const __m128i span = _mm_set1_epi8(static_cast<char>(M::kSpan));
        const __m128i v =
            D == Direction::Encrypt ? _mm_add_epi8(b, k) : _mm_sub_epi8(_mm_add_epi8(b, span), k);
        const __m128i above = _mm_set1_epi8(static_cast<char>(M::kHigh + 1));
        const __m128i over = _mm_cmpeq_epi8(_mm_max_epu8(v, above), v);
        return _mm_sub_epi8(v, _mm_and_si128(over, span));
    }
}

TW_AVX2 inline __m128i PackBytes(__m256i v) {
    return _mm_packus_epi16(_mm256_castsi256_si128(v), _mm256_extracti128_si256(v, 1));
}

// Which of sixteen bytes lie in the member's range, one bit each.
template <class M>
TW_AVX2 inline std::uint32_t InRangeBits(__m128i b) {
    const __m128i low = _mm_set1_epi8(static_cast<char>(M::kLow));
    const __m128i high = _mm_set1_epi8(static_cast<char>(M::kHigh));
    const __m128i ge = _mm_cmpeq_epi8(_mm_max_epu8(b, low), b);
    const __m128i le = _mm_cmpeq_epi8(_mm_min_epu8(b, high), b);
    return static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_and_si128(ge, le)));
}

template <class M>
inline bool InRange(unsigned char b) {
    return static_cast<std::uint32_t>(b) - M::kLow <= M::kHigh - M::kLow;
}

// Shuffle controls for eight bytes under a mask of the bytes in range. Gather
// (offset 0 or 8 for the lower or upper eight of sixteen): the bytes in range,
// moved to the front. Spread: byte j takes the next gathered byte when j is in
// range and otherwise byte 8 + j, where the caller has put the original.
struct ShuffleTables {
    std::array<std::uint64_t, 256> gatherLow{}, gatherHigh{}, spread{};
};

constexpr ShuffleTables MakeShuffleTables() {
    ShuffleTables t;
    for (unsigned m = 0; m < 256; ++m) {
        std::uint64_t low = 0, high = 0, spread = 0;
        unsigned rank = 0;
        for (unsigned j = 0; j < 8; ++j) {
            std::uint64_t from = 8 + j;
            if (m & (1u << j)) {
                low |= static_cast<std::uint64_t>(j) << (8 * rank);
                high |= static_cast<std::uint64_t>(8 + j) << (8 * rank);
                from = rank++;
            }
            spread |= from << (8 * j);
        }
        t.gatherLow[m] = low;
        t.gatherHigh[m] = high;
        t.spread[m] = spread;
    }
    return t;
}

constexpr ShuffleTables kShuffles = MakeShuffleTables();

// Shuffle controls for eight bytes under a mask of those in range: each byte
// in range takes the next of eight packed values, by its rank among them; the
// others take zero.
constexpr std::array<std::uint64_t, 256> kExpand = [] {
    std::array<std::uint64_t, 256> t{};
    for (unsigned m = 0; m < 256; ++m) {
        std::uint64_t control = 0;
        unsigned rank = 0;
        for (unsigned j = 0; j < 8; ++j) {
            const std::uint64_t from = (m & (1u << j)) ? rank++ : 0x80;
            control |= from << (8 * j);
        }
        t[m] = control;
    }
    return t;
}();

// Shuffle controls for moving the bytes of a vector down by k (0..31): the
// sixteen from k + 16 on take each byte of a half from k places up in that
// half (zero past its end), the sixteen from k on from k - 16 places up in
// the half above.
constexpr std::array<std::uint8_t, 64> kDown = [] {
    std::array<std::uint8_t, 64> t{};
    for (std::size_t j = 0; j < t.size(); ++j) {
        t[j] = j >= 16 && j < 32 ? static_cast<std::uint8_t>(j - 16) : 0x80;
    }
    return t;
}();

TW_AVX2 inline __m128i Control(std::uint64_t c) {
    return _mm_cvtsi64_si128(static_cast<long long>(c));
}

// A run of a key table's entries as bytes, thirty-two at a time: every call
// of a kernel takes the table in and gives it back, and a file is handed
// over in pieces of some kilobytes. Returns the largest entry (as an
// unsigned value), for the caller's check; entries above 255 come out cut.
TW_AVX2 inline std::uint32_t EntriesToBytes(const std::int32_t* from, std::size_t count,
                                            std::uint8_t* to) {
    __m256i most = _mm256_setzero_si256();
    const __m256i order = _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7);
    std::size_t k = 0;
    for (; k + 32 <= count; k += 32) {
        const auto* at = reinterpret_cast<const __m256i*>(from + k);
        const __m256i a = _mm256_loadu_si256(at);
        const __m256i b = _mm256_loadu_si256(at + 1);
        const __m256i c = _mm256_loadu_si256(at + 2);
        const __m256i d = _mm256_loadu_si256(at + 3);
        most = _mm256_max_epu32(most,
                                _mm256_max_epu32(_mm256_max_epu32(a, b), _mm256_max_epu32(c, d)));
        // The packs work within halves; the dwords go back in order after.
        const __m256i bytes =
            _mm256_packus_epi16(_mm256_packus_epi32(a, b), _mm256_packus_epi32(c, d));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(to + k),
                            _mm256_permutevar8x32_epi32(bytes, order));
    }
    __m128i m = _mm_max_epu32(_mm256_castsi256_si128(most), _mm256_extracti128_si256(most, 1));
    m = _mm_max_epu32(m, _mm_shuffle_epi32(m, 0x4E));
    m = _mm_max_epu32(m, _mm_shuffle_epi32(m, 0xB1));
    auto largest = static_cast<std::uint32_t>(_mm_cvtsi128_si32(m));
    for (; k < count; ++k) {
        const auto e = static_cast<std::uint32_t>(from[k]);
        if (e > largest) largest = e;
        to[k] = static_cast<std::uint8_t>(e);
    }
    return largest;
}

// And back, eight at a time.
TW_AVX2 inline void BytesToEntries(const std::uint8_t* from, std::size_t count, std::int32_t* to) {
    std::size_t k = 0;
    for (; k + 8 <= count; k += 8) {
        const __m128i eight = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(from + k));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(to + k), _mm256_cvtepu8_epi32(eight));
    }
    for (; k < count; ++k) to[k] = from[k];
}

// The constants of a text member's loops, made once: left to itself the
// compiler makes each one again in every group, from a general register,
// which came to a sixth of the vector work of a group of the chained loop.
template <class M>
struct TextConstants {
    TW_AVX2 TextConstants()
        : toTop(Opaque(Set8(128 - M::kLow))),
          aboveTop(Opaque(Set8((M::kHigh + 1 + 128 - M::kLow) & 0xFF))),
          low(Opaque(Set8(M::kLow))),
          span(Opaque(Set8(M::kSpan))),
          chainSpan(Opaque(Set8(M::kChainSpan))),
          byte15(Opaque(Set8(15))),
          byte7(Opaque(Set8(7))) {}
    // A byte plus toTop is below aboveTop, as a signed byte, when it is in
    // range: the range moves to the bottom of the signed bytes.
    __m256i toTop, aboveTop, low, span, chainSpan, byte15, byte7;

    // The bytes in range, all ones.
    TW_AVX2 TW_INLINE __m256i InRange(__m256i b) const {
        return _mm256_cmpgt_epi8(aboveTop, _mm256_add_epi8(b, toTop));
    }

  private:
    static TW_AVX2 TW_INLINE __m256i Opaque(__m256i v) {
        asm("" : "+x"(v));
        return v;
    }
};

// --- the state of one call -------------------------------------------------------

template <class M, Direction D>
class Kernel {
  public:
    // Takes the cursor's table into the working copy; false (and nothing
    // taken) when the cursor holds a value no schedule of this member gives,
    // which the portable loop then handles as it always has.
    TW_AVX2 bool Load(const EngineCursor& cursor) {
        std::uint32_t bad = cursor.index >= kTableSize;
        bad |= cursor.running > M::kModulus;
        for (std::uint32_t j = 0; j < kTableSize; ++j) {
            const auto e = static_cast<std::uint32_t>(cursor.table[j]);
            bad |= e > M::kMaxEntry;
            table_[j] = static_cast<std::uint16_t>(e);
        }
        for (std::size_t j = kTableSize; j < kTableSize + kLanes; ++j) table_[j] = 0;
        index_ = cursor.index;
        running_ = cursor.running;
        return bad == 0;
    }

    TW_AVX2 void Store(EngineCursor& cursor) const {
        for (std::uint32_t j = 0; j < kTableSize; ++j) {
            cursor.table[j] = static_cast<std::int32_t>(table_[j]);
        }
        cursor.index = index_;
        cursor.running = running_;
    }

    // Transforms count bytes that are all in range; end is the end of the
    // caller's data, up to which bytes may be read and written back unchanged.
    TW_AVX2 void Run(unsigned char* p, std::size_t count, const unsigned char* end) {
        // The walk's state stays in locals: the vector stores may alias any
        // member, which would send every group through memory.
        std::uint32_t index = index_;
        std::uint32_t running = running_;
        if constexpr (M::kModulus != 255) {
            // A running value of 0 (from a start of 0 and entries of 0) stays
            // 0 until the first entry that is not; the groups' fold leaves
            // that case out, so such a start goes byte by byte.
            while (running == 0 && count > 0) {
                *p = StepAt(table_[index], *p, running);
                ++p;
                --count;
                if (++index == kTableSize) index = 0;
            }
        }
        __m256i carry = Set16(running);  // the running value, unfolded
        while (count > 0) {
            // Whole groups up to the end of the table or of the bytes...
            std::size_t groups = (kTableSize - index) / kLanes;
            if (groups > count / kLanes) groups = count / kLanes;
            for (std::size_t left = groups; left > 0;) {
                const std::size_t batch = left < kFoldEvery ? left : kFoldEvery;
                for (std::size_t g = 0; g < batch; ++g) {
                    Group<false>(table_ + index, p, kLanes, carry);
                    p += kLanes;
                    index += kLanes;
                }
                carry = FoldRunning<M>(carry);
                left -= batch;
            }
            count -= groups * kLanes;
            if (index == kTableSize) index = 0;
            if (count == 0) break;
            // ...then one part of a group, up to the nearer of the two.
            std::size_t k = kTableSize - index;
            if (k > count) k = count;
            if (k > kLanes) k = kLanes;
            std::uint16_t* const entries = table_ + index;
            if (end - p >= static_cast<std::ptrdiff_t>(kLanes)) {
                Group<true>(entries, p, k, carry);
            } else {
                // Near the end of the data: work on a copy of the last bytes.
                unsigned char last[kLanes] = {};
                const auto available = static_cast<std::size_t>(end - p);
                std::memcpy(last, p, available);
                Group<true>(entries, last, k, carry);
                std::memcpy(p, last, k);
            }
            carry = FoldRunning<M>(carry);
            p += k;
            count -= k;
            index += static_cast<std::uint32_t>(k);
            if (index == kTableSize) index = 0;
        }
        // Back to the folded running value the single steps use.
        const auto s = static_cast<std::uint32_t>(_mm256_extract_epi16(carry, 0));
        running = s == 0 ? 0 : (s - 1) % M::kModulus + 1;
        index_ = index;
        running_ = running;
    }

    // Transforms count bytes of which only those in range change. Those leave
    // everything alone: gather the bytes in range, run the groups over them
    // and put them back in place.
    TW_AVX2 void RunSparse(unsigned char* data, std::size_t count) {
        alignas(32) unsigned char gathered[kChunk + 2 * kLanes];
        std::uint16_t masks[kChunk / kLanes];
        for (std::size_t at = 0; at < count; at += kChunk) {
            unsigned char* const chunk = data + at;
            const std::size_t length = count - at < kChunk ? count - at : kChunk;
            const std::size_t whole = length / kLanes * kLanes;
            std::size_t n = 0;
            for (std::size_t j = 0; j < whole; j += kLanes) {
                const __m128i in = _mm_loadu_si128(reinterpret_cast<const __m128i*>(chunk + j));
                const std::uint32_t m = InRangeBits<M>(in);
                masks[j / kLanes] = static_cast<std::uint16_t>(m);
                const __m128i low = _mm_shuffle_epi8(in, Control(kShuffles.gatherLow[m & 0xFF]));
                const __m128i high = _mm_shuffle_epi8(in, Control(kShuffles.gatherHigh[m >> 8]));
                _mm_storel_epi64(reinterpret_cast<__m128i*>(gathered + n), low);
                n += static_cast<std::size_t>(__builtin_popcount(m & 0xFF));
                _mm_storel_epi64(reinterpret_cast<__m128i*>(gathered + n), high);
                n += static_cast<std::size_t>(__builtin_popcount(m >> 8));
            }
            for (std::size_t j = whole; j < length; ++j) {
                if (InRange<M>(chunk[j])) gathered[n++] = chunk[j];
            }

            Run(gathered, n, gathered + sizeof gathered);

            n = 0;
            for (std::size_t j = 0; j < whole; j += kLanes) {
                const __m128i in = _mm_loadu_si128(reinterpret_cast<const __m128i*>(chunk + j));
                const std::uint32_t m = masks[j / kLanes];
                const __m128i lowPart =
                    _mm_loadl_epi64(reinterpret_cast<const __m128i*>(gathered + n));
                const __m128i low = _mm_shuffle_epi8(_mm_unpacklo_epi64(lowPart, in),
                                                     Control(kShuffles.spread[m & 0xFF]));
                n += static_cast<std::size_t>(__builtin_popcount(m & 0xFF));
                const __m128i highPart =
                    _mm_loadl_epi64(reinterpret_cast<const __m128i*>(gathered + n));
                const __m128i high =
                    _mm_shuffle_epi8(_mm_unpackhi_epi64(_mm_slli_si128(highPart, 8), in),
                                     Control(kShuffles.spread[m >> 8]));
                n += static_cast<std::size_t>(__builtin_popcount(m >> 8));
                _mm_storeu_si128(reinterpret_cast<__m128i*>(chunk + j),
                                 _mm_unpacklo_epi64(low, high));
            }
            for (std::size_t j = whole; j < length; ++j) {
                if (InRange<M>(chunk[j])) chunk[j] = gathered[n++];
            }
        }
    }

  private:
    // One in-range byte with the given entry; leaves the index alone.
    TW_AVX2 static unsigned char StepAt(std::uint16_t& entry, unsigned char byte,
                                        std::uint32_t& running) {
        const std::uint32_t v = detail::Shift<M, D>(byte, running);
        running += entry;
        if (running > M::kModulus) running -= M::kModulus;
        entry = static_cast<std::uint16_t>(running);
        return static_cast<unsigned char>(v);
    }

    // Bytes p[0..k) with the entries from entries[0] on (k <= 16, and the
    // entries do not pass the end of the table). A partial group reads and
    // writes sixteen bytes but leaves p[k..16) and the entries after its own
    // as they were. carry is the unfolded running value.
    template <bool Partial>
    TW_AVX2 static void Group(std::uint16_t* entries, unsigned char* p, std::size_t k,
                              __m256i& carry) {
        const __m256i t = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(entries));
        __m256i lanes = _mm256_set1_epi16(-1);
        __m256i used = t;
        if constexpr (Partial) {
            lanes = LaneMask(k);
            used = _mm256_and_si256(t, lanes);
        }
        const __m256i sums = PrefixSum(used);

        const __m128i in = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        // The running value before each byte shifts it; one more step of the
        // fold rule gives the value after it, the new entry.
        const __m256i sumAfter = _mm256_add_epi16(carry, sums);
        const __m256i before = FoldRunning<M>(_mm256_sub_epi16(sumAfter, used));
        const __m256i after = _mm256_add_epi16(before, used);
        const __m256i over = _mm256_cmpgt_epi16(after, Set16(M::kModulus));
        __m256i next = _mm256_sub_epi16(after, _mm256_and_si256(over, Set16(M::kModulus)));
        __m128i out = ShiftBytes<M, D>(in, PackBytes(before));
        carry = BroadcastLast(sumAfter);
        if constexpr (Partial) next = _mm256_blendv_epi8(t, next, lanes);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(entries), next);
        if constexpr (Partial) out = _mm_blendv_epi8(in, out, ByteMask(k));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(p), out);
    }

    alignas(32) std::uint16_t table_[kTableSize + kLanes];
    std::uint32_t index_ = 0;
    std::uint32_t running_ = 0;  // the folded running value
};

// --- plain mode of the text members, as a stream of running values ------------
//
// In plain mode a text member's running values do not depend on the text:
// each in-range byte adds the entry at the index to the running value, folded
// by the modulus, and the entry becomes that new value, to be read again
// 502 in-range bytes later. Read in the order they are made, the values are
// one sequence x with x[n] = fold(x[n - 1] + x[n - 502]), whose first 502
// terms are the table read from the index on (the last of them is the
// running value: the entry before the index is always the running value
// that step left). The running value before the j-th in-range byte, the
// amount it is shifted by, is then the term just before the j-th new one.
//
// So the kernel makes the terms thirty-two at a time (each group's prefix
// sums need only terms at least 471 back), and shifts the bytes of the text
// sixteen at a time by the terms spread out over their in-range places. The
// fold keeps a running value in 1..modulus once it is not 0, which is a
// remainder modulo the modulus written with the modulus for 0; the sums are
// worked as remainders 0..modulus-1 and written back that way. A running
// value of 0 (a start of 0 and entries of 0 so far), or a cursor whose entry
// before the index is not its running value, is left to the general kernel.

// What the two stream kernels of plain mode share: the terms made so far, in
// a buffer with room for the history (the table to come), the few terms after
// it that a refill keeps, and a batch; the table index of the first; and the
// term that shifts the next transformed byte.
template <class M>
class PlainTerms {
  protected:
    static constexpr std::size_t kHistory = kTableSize;
    // Most terms made at a time.
    static constexpr std::size_t kBatch = 4096;
    static constexpr std::size_t kGroup = 32;

  public:
    // Takes the cursor; false (nothing taken) when the kernel does not apply.
    TW_AVX2 bool Load(const EngineCursor& cursor) {
        if (cursor.index >= kTableSize || cursor.running == 0 || cursor.running > M::kModulus) {
            return false;
        }
        const std::uint32_t before = cursor.index == 0 ? kTableSize - 1 : cursor.index - 1;
        if (static_cast<std::uint32_t>(cursor.table[before]) != cursor.running) return false;
        // The table from the index on, then up to it.
        const std::size_t tail = kTableSize - cursor.index;
        const std::uint32_t largest =
            std::max(EntriesToBytes(cursor.table + cursor.index, tail, terms_),
                     EntriesToBytes(cursor.table, cursor.index, terms_ + tail));
        if (largest > M::kMaxEntry) return false;
        index_ = cursor.index;
        made_ = kHistory;
        next_ = kHistory - 1;
        return true;
    }

    // The table as the terms leave it: the last 502 of them up to the
    // running value, from the new index on.
    TW_AVX2 void Store(EngineCursor& cursor, std::size_t transformed) const {
        const auto index = static_cast<std::uint32_t>((index_ + transformed) % kTableSize);
        const std::uint8_t* window = terms_ + next_ - (kHistory - 1);
        BytesToEntries(window, kTableSize - index, cursor.table + index);
        BytesToEntries(window + (kTableSize - index), index, cursor.table);
        cursor.index = index;
        cursor.running = terms_[next_];
    }

  protected:
    alignas(32) std::uint8_t terms_[kHistory + kGroup + kBatch];
    std::uint32_t index_ = 0;
    std::size_t made_ = 0;  // terms_[0, made_) are made
    std::size_t next_ = 0;  // the shift of the next transformed byte
};

template <class M, Direction D>
class PlainTextKernel : public PlainTerms<M> {
    static_assert(M::kModulus <= 127 && M::kSpan <= 127 && M::kHigh == 126);
    using Base = PlainTerms<M>;
    using Base::kBatch, Base::kGroup, Base::kHistory, Base::made_, Base::next_, Base::terms_;

  public:
    // Transforms count bytes, of which only those in range change; returns
    // how many were in range.
    TW_AVX2 std::size_t Run(unsigned char* data, std::size_t count) {
        // The walk's place stays in a local: the stores into the text may
        // alias any member, which would send every group through memory.
        Place at{next_, made_, 0};
        const TextConstants<M> constants;
        std::size_t k = 0;
        for (; k + kGroup <= count; k += kGroup) Step32(data + k, at, constants);
        for (; k + kLanes <= count; k += kLanes) Step(data + k, kLanes, at);
        if (k < count) {
            unsigned char last[kLanes] = {};
            std::memcpy(last, data + k, count - k);
            Step(last, count - k, at);
            std::memcpy(data + k, last, count - k);
        }
        next_ = at.next;
        return at.transformed;
    }

  private:
    struct Place {
        std::size_t next;  // as next_
        std::size_t made;  // as made_
        std::size_t transformed;
    };

    TW_AVX2 TW_INLINE void Step(unsigned char* p, std::size_t k, Place& at) {
        if (at.made - at.next < kLanes + 1) {
            next_ = at.next;
            Refill();
            at.next = next_;
            at.made = made_;
        }
        const std::size_t n = Group(p, k, terms_ + at.next);
        at.next += n;
        at.transformed += n;
    }

    TW_AVX2 TW_INLINE void Step32(unsigned char* p, Place& at, const TextConstants<M>& k) {
        if (at.made - at.next < kGroup + 1) {
            next_ = at.next;
            Refill();
            at.next = next_;
            at.made = made_;
        }
        const std::size_t n = Group32(p, terms_ + at.next, k);
        at.next += n;
        at.transformed += n;
    }

    // a + b for remainders 0..modulus-1.
    static TW_AVX2 inline __m256i AddRemainders(__m256i a, __m256i b) {
        const __m256i sum = _mm256_add_epi8(a, b);
        return _mm256_min_epu8(sum, _mm256_sub_epi8(sum, Set8(M::kModulus)));
    }

    // The remainders of terms as written (1..modulus, or 0 in a table that
    // was never used).
    static TW_AVX2 inline __m256i Remainders(__m256i terms) {
        return _mm256_min_epu8(terms, _mm256_sub_epi8(terms, Set8(M::kModulus)));
    }

    // Moves the terms still needed to the front (the 502 up to the next
    // shift, which are the table to come, and the few after it) and makes
    // the next batch after them.
    TW_AVX2 void Refill() {
        const std::size_t shift = next_ - (kHistory - 1);
        std::memmove(terms_, terms_ + shift, made_ - shift);
        next_ -= shift;
        made_ -= shift;

        const std::uint32_t last = terms_[made_ - 1];
        __m256i carry = Set8(last == M::kModulus ? 0 : last);
        const __m256i byte15 = Set8(15);
        const __m256i byte7 = Set8(7);
        const __m256i modulus = Set8(M::kModulus);
        for (std::size_t n = made_; n < made_ + kBatch; n += kGroup) {
            __m256i y = Remainders(
                _mm256_loadu_si256(reinterpret_cast<const __m256i*>(terms_ + n - kHistory)));
            // Prefix sums within each half, then the lower half's total into
            // the upper, then the term before the group into all.
            y = AddRemainders(y, _mm256_slli_si256(y, 1));
            y = AddRemainders(y, _mm256_slli_si256(y, 2));
            y = AddRemainders(y, _mm256_slli_si256(y, 4));
            y = AddRemainders(y, _mm256_slli_si256(y, 8));
            const __m256i totals = _mm256_shuffle_epi8(y, byte15);
            y = AddRemainders(y, _mm256_permute2x128_si256(totals, totals, 0x08));
            // The group's own total is known before the term ahead of it is:
            // the carry into the next group waits for one addition only.
            const __m256i total = _mm256_shuffle_epi8(_mm256_permute4x64_epi64(y, 0xFF), byte7);
            y = AddRemainders(y, carry);
            carry = AddRemainders(carry, total);
            // Written as the fold writes them: the modulus for 0.
            const __m256i zero = _mm256_cmpeq_epi8(y, _mm256_setzero_si256());
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(terms_ + n),
                                _mm256_add_epi8(y, _mm256_and_si256(zero, modulus)));
        }
        made_ += kBatch;
    }

    // Sixteen bytes at p, of which the first k count, shifted by the terms
    // from shifts on; returns how many of those bytes were in range.
    static TW_AVX2 TW_INLINE std::size_t Group(unsigned char* p, std::size_t k,
                                               const std::uint8_t* shifts) {
        const __m128i in = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const __m128i inRange = _mm_and_si128(
            _mm_and_si128(_mm_cmpgt_epi8(in, _mm_set1_epi8(static_cast<char>(M::kLow - 1))),
                          _mm_cmpgt_epi8(_mm_set1_epi8(127), in)),
            ByteMask(k));
        const auto bits = static_cast<std::uint32_t>(_mm_movemask_epi8(inRange));
        const std::uint32_t low = bits & 0xFF;
        const auto lowCount = static_cast<std::size_t>(__builtin_popcount(low));
        // The shift of each byte: the next terms, spread over the bytes in
        // range, the upper eight taking theirs after the lower's.
        const __m128i lower = _mm_shuffle_epi8(
            _mm_loadl_epi64(reinterpret_cast<const __m128i*>(shifts)), Control(kExpand[low]));
        const __m128i upper =
            _mm_shuffle_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(shifts + lowCount)),
                             Control(kExpand[bits >> 8]));
        const __m128i shift = _mm_unpacklo_epi64(lower, upper);

        // In the member's range counted from its lowest code, the shifted
        // byte wraps by the span: a sum at or past it, or a difference below
        // zero, comes back by one span, which a minimum of the two picks.
        const __m128i low8 = _mm_set1_epi8(static_cast<char>(M::kLow));
        const __m128i span = _mm_set1_epi8(static_cast<char>(M::kSpan));
        const __m128i u = _mm_sub_epi8(in, low8);
        __m128i v;
        if constexpr (D == Direction::Encrypt) {
            const __m128i s = _mm_add_epi8(u, shift);
            v = _mm_min_epu8(s, _mm_sub_epi8(s, span));
        } else {
            const __m128i d = _mm_sub_epi8(u, shift);
            v = _mm_min_epu8(d, _mm_add_epi8(d, span));
        }
        const __m128i out = _mm_blendv_epi8(in, _mm_add_epi8(v, low8), inRange);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(p), out);
        return static_cast<std::size_t>(__builtin_popcount(bits));
    }

    // Eight terms from `terms` on, spread over the bytes in range of eight
    // under the low byte of mask.
    static TW_AVX2 TW_INLINE __m128i Spread(const std::uint8_t* terms, std::uint32_t mask) {
        return _mm_shuffle_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(terms)),
                                Control(kExpand[mask & 0xFF]));
    }

    // The same for thirty-two bytes at p, all of which count.
    static TW_AVX2 TW_INLINE std::size_t Group32(unsigned char* p, const std::uint8_t* shifts,
                                                 const TextConstants<M>& k) {
        const __m256i in = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
        const __m256i inRange = k.InRange(in);
        const auto bits = static_cast<std::uint32_t>(_mm256_movemask_epi8(inRange));
        __m256i shift;
        const GapRun gap = OneGapRun(bits);
        if (gap.length >= 0) {
            // The bytes after the gap take their terms as many places back.
            // Dense groups go this way too (no byte comes after a gap at
            // 32): in text the two kinds come and go at random, and one way
            // for both costs less than a guess that fails (measured on lines
            // of 76). The terms lie at least 501 back, so 32 back are there.
            shift = _mm256_blendv_epi8(
                _mm256_loadu_si256(reinterpret_cast<const __m256i*>(shifts)),
                _mm256_loadu_si256(reinterpret_cast<const __m256i*>(shifts - gap.length)),
                After(gap.first + gap.length - 1));
        } else {
            // Each eight bytes take their terms after those of the eight before.
            const auto* const at = shifts;
            const auto c1 = static_cast<std::size_t>(__builtin_popcount(bits & 0xFFu));
            const auto c2 = static_cast<std::size_t>(__builtin_popcount(bits & 0xFFFFu));
            const auto c3 = static_cast<std::size_t>(__builtin_popcount(bits & 0xFFFFFFu));
            const __m128i lower = _mm_unpacklo_epi64(Spread(at, bits), Spread(at + c1, bits >> 8));
            const __m128i upper =
                _mm_unpacklo_epi64(Spread(at + c2, bits >> 16), Spread(at + c3, bits >> 24));
            shift = _mm256_inserti128_si256(_mm256_castsi128_si256(lower), upper, 1);
        }

        const __m256i low8 = k.low;
        const __m256i span = k.span;
        const __m256i u = _mm256_sub_epi8(in, low8);
        __m256i v;
        if constexpr (D == Direction::Encrypt) {
            const __m256i sum = _mm256_add_epi8(u, shift);
            v = _mm256_min_epu8(sum, _mm256_sub_epi8(sum, span));
        } else {
            const __m256i d = _mm256_sub_epi8(u, shift);
            v = _mm256_min_epu8(d, _mm256_add_epi8(d, span));
        }
        const __m256i out = _mm256_blendv_epi8(in, _mm256_add_epi8(v, low8), inRange);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), out);
        return static_cast<std::size_t>(__builtin_popcount(bits));
    }
};

// --- plain mode of the binary member, as a stream of running values -----------
//
// The binary member's plain running values are a stream as the text members'
// are (see above), with every byte in range: byte n is shifted by term n - 1
// and makes term n = fold(term n - 1 + term n - 502). With a running value
// that is not 0, every term lies in 1..255 and the fold is the end-around
// carry of eight-bit addition: a + b, plus one when the byte sum wrapped.
// For addends in 1..255 the sum wrapped exactly when it came out no larger
// than a, and 255 adds nothing (a + 255 - 255), so the prefix sums shift 255
// into the lanes they leave, and an entry of 0 (a table never used) is taken
// as 255, which it equals modulo the modulus. So thirty-two terms are made in
// byte lanes at once, where the general kernel makes sixteen in word lanes.
// A running value of 0, or a cursor whose entry before the index is not its
// running value, is left to the general kernel.

template <class M, Direction D>
class PlainBinaryKernel : public PlainTerms<M> {
    static_assert(M::kTransformsEveryByte && M::kSpan == 256 && M::kModulus == 255);
    using Base = PlainTerms<M>;
    using Base::kBatch, Base::kGroup, Base::kHistory, Base::made_, Base::next_, Base::terms_;

  public:
    TW_AVX2 void Run(unsigned char* data, std::size_t count) {
        // The walk's place stays in locals: the stores into the data may
        // alias any member, which would send every group through memory.
        std::size_t next = next_;
        std::size_t made = made_;
        std::size_t k = 0;
        while (k < count) {
            if (made - next < kGroup + 1) {
                next_ = next;
                made_ = made;
                Refill(count - k);
                next = next_;
                made = made_;
            }
            std::size_t n = (made - next - 1) / kGroup * kGroup;
            if (n > count - k) n = (count - k) / kGroup * kGroup;
            for (const std::size_t stop = k + n; k < stop; k += kGroup) {
                Group(data + k, terms_ + next);
                next += kGroup;
            }
            if (n == 0) {
                // Fewer than thirty-two bytes left.
                unsigned char last[kGroup] = {};
                const std::size_t rest = count - k;
                std::memcpy(last, data + k, rest);
                Group(last, terms_ + next);
                std::memcpy(data + k, last, rest);
                next += rest;
                k = count;
            }
        }
        next_ = next;
        made_ = made;
    }

  private:
    // The fold of a + b for a in 1..255 and b in 1..255.
    static TW_AVX2 inline __m256i AddFolded(__m256i a, __m256i b) {
        const __m256i sum = _mm256_add_epi8(a, b);
        const __m256i wrapped = _mm256_cmpeq_epi8(_mm256_min_epu8(sum, a), sum);
        return _mm256_sub_epi8(sum, wrapped);
    }

    // Moves the terms still needed to the front (the 502 up to the next
    // shift, which are the table to come, and the few after it) and makes
    // enough for wanted more bytes, at most a batch.
    TW_AVX2 void Refill(std::size_t wanted) {
        const std::size_t shift = next_ - (kHistory - 1);
        std::memmove(terms_, terms_ + shift, made_ - shift);
        next_ -= shift;
        made_ -= shift;

        std::size_t batch = (wanted + 2 * kGroup) / kGroup * kGroup;
        if (batch > kBatch) batch = kBatch;
        __m256i carry = Set8(terms_[made_ - 1]);
        const __m256i byte15 = Set8(15);
        const __m256i byte7 = Set8(7);
        const __m256i ones = Set8(0xFF);
        const __m256i zero = _mm256_setzero_si256();
        for (std::size_t n = made_; n < made_ + batch; n += kGroup) {
            __m256i y = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(terms_ + n - kHistory));
            y = _mm256_or_si256(y, _mm256_cmpeq_epi8(y, zero));
            // Prefix sums within each half, then the lower half's total into
            // the upper, then the term before the group into all.
            y = AddFolded(y, _mm256_alignr_epi8(y, ones, 15));
            y = AddFolded(y, _mm256_alignr_epi8(y, ones, 14));
            y = AddFolded(y, _mm256_alignr_epi8(y, ones, 12));
            y = AddFolded(y, _mm256_alignr_epi8(y, ones, 8));
            const __m256i totals = _mm256_shuffle_epi8(y, byte15);
            y = AddFolded(y, _mm256_permute2x128_si256(totals, ones, 0x02));
            // The group's own total is known before the term ahead of it is:
            // the carry into the next group waits for one addition only.
            const __m256i total = _mm256_shuffle_epi8(_mm256_permute4x64_epi64(y, 0xFF), byte7);
            y = AddFolded(y, carry);
            carry = AddFolded(carry, total);
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(terms_ + n), y);
        }
        made_ += batch;
    }

    // Thirty-two bytes at p shifted by the terms from shifts on.
    static TW_AVX2 TW_INLINE void Group(unsigned char* p, const std::uint8_t* shifts) {
        const __m256i in = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
        const __m256i k = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(shifts));
        const __m256i out =
            D == Direction::Encrypt ? _mm256_add_epi8(in, k) : _mm256_sub_epi8(in, k);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), out);
    }
};

// --- chained mode in byte lanes, thirty-two bytes at a time --------------------
//
// In chained mode every transformed byte takes the entry at the index and
// leaves a new one there, read again 502 transformed bytes later. Read in the
// order they are used, the entries are one sequence of terms: the first 502
// are the table from the index on, and the byte that uses term n makes term
// n + 502. The new term needs that byte's term, its cipher byte and the
// chaining sum after it, and all three only modulo the chain span; the sum's
// remainder after each of thirty-two bytes is the remainder before them plus
// a prefix sum of their terms. So a group is worked in byte lanes, as
// remainders (modulo 256 the binary member's byte arithmetic is free), and
// the exact sum, which only its reduction by 2^31 - 1 needs, is kept beside
// from the groups' totals. The groups run in batches too short to reach
// 2^31 - 1; the one group that could goes byte by byte.
//
// A text member's bytes outside its range leave everything alone: a group
// spreads its next terms over the bytes in range and gathers the new terms
// of those bytes back into sequence. A table or cursor that no schedule of
// the member gives goes to the portable loop.

template <class M, Direction D>
class ChainedKernel {
    static constexpr bool kEvery = M::kTransformsEveryByte;
    // Byte lanes hold every value: a binary member's wraps are the bytes'
    // own; a text member's sums of two remainders, and its shifted bytes,
    // stay below 256, and one subtraction brings a cipher byte to its
    // remainder.
    static_assert(kEvery ? M::kSpan == 256 && M::kChainSpan == 256
                         : M::kHigh == 126 && M::kSpan <= 127 && M::kChainSpan <= 127 &&
                               M::kSpan <= M::kChainSpan && M::kMaxEntry < M::kChainSpan);
    static constexpr std::size_t kHistory = kTableSize;
    static constexpr std::size_t kGroup = 32;
    // How far the terms run on before the ones still needed move back to the
    // front of the buffer.
    static constexpr std::size_t kShiftAfter = 4096;
    // The most one group adds to the chaining sum.
    static constexpr std::uint32_t kGroupMost = kGroup * M::kMaxEntry;
    using Constants = TextConstants<M>;

  public:
    // Takes the cursor; false (nothing taken) when the kernel does not apply.
    TW_AVX2 bool Load(const EngineCursor& cursor) {
        if (cursor.index >= kTableSize || cursor.running >= kChainModulus) return false;
        // The table from the index on, then up to it.
        const std::size_t tail = kTableSize - cursor.index;
        const std::uint32_t largest =
            std::max(EntriesToBytes(cursor.table + cursor.index, tail, Terms()),
                     EntriesToBytes(cursor.table, cursor.index, Terms() + tail));
        if (largest > M::kMaxEntry) return false;
        std::memset(room_, 0, kGroup);
        index_ = cursor.index;
        sum_ = cursor.running;
        next_ = 0;
        return true;
    }

    // The table as the terms leave it: the 502 from the next one on, from
    // the new index on.
    TW_AVX2 void Store(EngineCursor& cursor) const {
        const auto index = static_cast<std::uint32_t>((index_ + next_) % kTableSize);
        const std::uint8_t* from = Terms() + next_;
        BytesToEntries(from, kTableSize - index, cursor.table + index);
        BytesToEntries(from + (kTableSize - index), index, cursor.table);
        cursor.index = index;
        cursor.running = sum_;
    }

    TW_AVX2 void Run(unsigned char* p, std::size_t count) {
        // The walk's place stays in locals: the stores into the data may
        // alias any member, which would send every group through memory.
        std::size_t next = next_;
        std::uint32_t sum = sum_;
        std::size_t k = 0;
        while (count - k >= kGroup) {
            const std::uint32_t safe = (kChainModulus - 1 - sum) / kGroupMost;
            if (safe == 0) {
                // The sum may reach 2^31 - 1 inside this group.
                for (const std::size_t stop = k + kGroup; k < stop; ++k) Step(p[k], next, sum);
                continue;
            }
            std::size_t groups = (count - k) / kGroup;
            if (groups > safe) groups = safe;
            // The chaining sum's remainder, plus the lowest code that the
            // cipher bytes are counted from.
            __m256i carry = Set8((sum + M::kLow) % M::kChainSpan);
            __m256i total = _mm256_setzero_si256();
            const Constants constants;
            for (; groups > 0; --groups) {
                if (next > kShiftAfter) ShiftTerms(next);
                Group(p + k, next, carry, total, constants);
                k += kGroup;
            }
            const __m128i t =
                _mm_add_epi64(_mm256_castsi256_si128(total), _mm256_extracti128_si256(total, 1));
            sum += static_cast<std::uint32_t>(_mm_cvtsi128_si64(t) + _mm_extract_epi64(t, 1));
        }
        for (; k < count; ++k) Step(p[k], next, sum);
        next_ = next;
        sum_ = sum;
    }

  private:
    // a + b for remainders.
    static TW_AVX2 TW_INLINE __m256i Add(__m256i a, __m256i b, const Constants& k) {
        const __m256i sum = _mm256_add_epi8(a, b);
        if constexpr (kEvery) return sum;
        return _mm256_min_epu8(sum, _mm256_sub_epi8(sum, k.chainSpan));
    }

    // The remainders of thirty-two prefix sums.
    static TW_AVX2 TW_INLINE __m256i PrefixSum(__m256i y, const Constants& k) {
        y = Add(y, _mm256_slli_si256(y, 1), k);
        y = Add(y, _mm256_slli_si256(y, 2), k);
        y = Add(y, _mm256_slli_si256(y, 4), k);
        y = Add(y, _mm256_slli_si256(y, 8), k);
        const __m256i totals = _mm256_shuffle_epi8(y, k.byte15);
        return Add(y, _mm256_permute2x128_si256(totals, totals, 0x08), k);
    }

    // Byte 31 in every byte.
    static TW_AVX2 TW_INLINE __m256i Last(__m256i y, const Constants& k) {
        return _mm256_shuffle_epi8(_mm256_permute4x64_epi64(y, 0xFF), k.byte7);
    }

    // Eight terms from `terms` on, spread over the bytes in range of eight
    // under the low byte of mask.
    static TW_AVX2 TW_INLINE __m128i Spread(const std::uint8_t* terms, std::uint32_t mask) {
        return _mm_shuffle_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(terms)),
                                Control(kExpand[mask & 0xFF]));
    }

    TW_AVX2 TW_INLINE void ShiftTerms(std::size_t& next) {
        std::memmove(Terms(), Terms() + next, kHistory);
        index_ = static_cast<std::uint32_t>((index_ + next) % kTableSize);
        next = 0;
    }

    // One byte, as the portable loop steps it.
    TW_AVX2 TW_INLINE void Step(unsigned char& byte, std::size_t& next, std::uint32_t& sum) {
        const std::uint32_t b = byte;
        if constexpr (!kEvery) {
            if (b - M::kLow > M::kHigh - M::kLow) return;
        }
        if (next > kShiftAfter) ShiftTerms(next);
        const std::uint32_t t = Terms()[next];
        const std::uint32_t v = detail::Shift<M, D>(b, t);
        const std::uint32_t c = D == Direction::Encrypt ? v : b;
        sum += t;
        if (sum >= kChainModulus) sum -= kChainModulus;
        Terms()[next + kHistory] = static_cast<std::uint8_t>((t + c + sum) % M::kChainSpan);
        ++next;
        byte = static_cast<unsigned char>(v);
    }

    // Thirty-two bytes at p. carry is the chaining sum's remainder before
    // them, plus the member's lowest code; total gathers the exact sums of
    // the terms they use.
    TW_AVX2 TW_INLINE void Group(unsigned char* p, std::size_t& next, __m256i& carry,
                                 __m256i& total, const Constants& k) {
        const __m256i in = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
        std::uint8_t* const at = Terms() + next;
        std::uint32_t bits = ~0u;
        __m256i inRange = _mm256_set1_epi8(-1);
        if constexpr (!kEvery) {
            inRange = k.InRange(in);
            bits = static_cast<std::uint32_t>(_mm256_movemask_epi8(inRange));
        }
        const bool dense = kEvery || bits == ~0u;
        // Most groups of text that are not dense hold one run of bytes out of
        // range (a line break): the bytes after it take their terms, and
        // leave their new ones, as many places back. Two loads and a blend
        // give those terms, and a move of the new ones down; groups of more
        // runs spread and gather eight bytes at a time.
        GapRun gap{32, 0};
        if constexpr (!kEvery) {
            if (!dense) gap = OneGapRun(bits);
        }
        const bool oneRun = !dense && gap.length > 0;
        const auto c1 = static_cast<std::size_t>(__builtin_popcount(bits & 0xFFu));
        const auto c2 = static_cast<std::size_t>(__builtin_popcount(bits & 0xFFFFu));
        const auto c3 = static_cast<std::size_t>(__builtin_popcount(bits & 0xFFFFFFu));
        __m256i t;
        if (dense) {
            t = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
        } else if (oneRun) {
            // The bytes of the run take no term: zero, for the sums.
            t = _mm256_blendv_epi8(
                _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at)),
                _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at - gap.length)),
                After(gap.first + gap.length - 1));
            t = _mm256_and_si256(t, inRange);
        } else {
            // Each eight bytes take their terms after those of the eight before.
            const __m128i lower = _mm_unpacklo_epi64(Spread(at, bits), Spread(at + c1, bits >> 8));
            const __m128i upper =
                _mm_unpacklo_epi64(Spread(at + c2, bits >> 16), Spread(at + c3, bits >> 24));
            t = _mm256_inserti128_si256(_mm256_castsi128_si256(lower), upper, 1);
        }

        __m256i out;
        // The cipher byte's remainder; a text member's counted from its
        // lowest code (a remainder as it stands), which the carry adds back.
        __m256i cipher;
        if constexpr (kEvery) {
            out = D == Direction::Encrypt ? _mm256_add_epi8(in, t) : _mm256_sub_epi8(in, t);
            cipher = D == Direction::Encrypt ? out : in;
        } else {
            // Counted from the member's lowest code, the shifted byte wraps
            // by the span: a sum at or past it, or a difference below zero,
            // comes back by one span, which a minimum of the two picks.
            const __m256i low8 = k.low;
            const __m256i span = k.span;
            const __m256i u = _mm256_sub_epi8(in, low8);
            __m256i v;
            if constexpr (D == Direction::Encrypt) {
                const __m256i s = _mm256_add_epi8(u, t);
                v = _mm256_min_epu8(s, _mm256_sub_epi8(s, span));
            } else {
                const __m256i d = _mm256_sub_epi8(u, t);
                v = _mm256_min_epu8(d, _mm256_add_epi8(d, span));
            }
            out = _mm256_blendv_epi8(in, _mm256_add_epi8(v, low8), inRange);
            cipher = D == Direction::Encrypt ? v : u;
        }
        // The sum after each byte, and each byte's new term.
        const __m256i sums = PrefixSum(t, k);
        const __m256i made = Add(Add(t, cipher, k), Add(sums, carry, k), k);
        carry = Add(carry, Last(sums, k), k);
        total = _mm256_add_epi64(total, _mm256_sad_epu8(t, _mm256_setzero_si256()));

        std::uint8_t* const to = at + kHistory;
        if (dense) {
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(to), made);
        } else if (oneRun) {
            // The new terms from the run on, moved down by its length; the
            // spare bytes at the end fall where the next group writes.
            const auto length = static_cast<std::size_t>(gap.length);
            const __m256i upper = _mm256_permute2x128_si256(made, made, 0x81);
            const __m256i fromOwn = _mm256_broadcastsi128_si256(
                _mm_loadu_si128(reinterpret_cast<const __m128i*>(kDown.data() + 16 + length)));
            const __m256i fromUpper = _mm256_broadcastsi128_si256(
                _mm_loadu_si128(reinterpret_cast<const __m128i*>(kDown.data() + length)));
            const __m256i down = _mm256_or_si256(_mm256_shuffle_epi8(made, fromOwn),
                                                 _mm256_shuffle_epi8(upper, fromUpper));
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(to),
                                _mm256_blendv_epi8(made, down, After(gap.first - 1)));
        } else {
            // Each eight new terms in sequence after the eight before; a
            // store's spare bytes fall where the next store or a later group
            // writes.
            const __m128i low = _mm256_castsi256_si128(made);
            const __m128i high = _mm256_extracti128_si256(made, 1);
            _mm_storel_epi64(reinterpret_cast<__m128i*>(to),
                             _mm_shuffle_epi8(low, Control(kShuffles.gatherLow[bits & 0xFF])));
            _mm_storel_epi64(
                reinterpret_cast<__m128i*>(to + c1),
                _mm_shuffle_epi8(low, Control(kShuffles.gatherHigh[(bits >> 8) & 0xFF])));
            _mm_storel_epi64(
                reinterpret_cast<__m128i*>(to + c2),
                _mm_shuffle_epi8(high, Control(kShuffles.gatherLow[(bits >> 16) & 0xFF])));
            _mm_storel_epi64(reinterpret_cast<__m128i*>(to + c3),
                             _mm_shuffle_epi8(high, Control(kShuffles.gatherHigh[bits >> 24])));
        }
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), out);
        next += static_cast<std::size_t>(__builtin_popcount(bits));
    }

    TW_AVX2 TW_INLINE std::uint8_t* Terms() { return room_ + kGroup; }
    TW_AVX2 TW_INLINE const std::uint8_t* Terms() const { return room_ + kGroup; }

    // Room for the terms up to a shift, the 502 after them, and what the
    // last group before the shift reads and writes past those; in front,
    // what a group just after a shift reads (and does not use) before its
    // terms.
    alignas(32) std::uint8_t room_[kGroup + kShiftAfter + kHistory + 2 * kGroup];
    std::uint32_t index_ = 0;  // the table index of Terms()[0]
    std::uint32_t sum_ = 0;
    std::size_t next_ = 0;  // the term of the next transformed byte
};

}  // namespace

bool Supported() {
    // The loop's functions are built for AVX2 and for the popcnt instruction
    // (every processor with AVX2 has it, but say so).
    static const bool supported =
        __builtin_cpu_supports("avx2") && __builtin_cpu_supports("popcnt");
    return supported;
}

template <class M, bool Chained, Direction D>
TW_AVX2 void Transform(EngineCursor& cursor, unsigned char* data, std::size_t count) {
    if constexpr (Chained) {
        ChainedKernel<M, D> chained;
        if (!chained.Load(cursor)) {
            TransformBytes<M, Chained, D>(cursor, data, count);
            return;
        }
        chained.Run(data, count);
        chained.Store(cursor);
    } else {
        if constexpr (!M::kTransformsEveryByte) {
            PlainTextKernel<M, D> plain;
            if (plain.Load(cursor)) {
                plain.Store(cursor, plain.Run(data, count));
                return;
            }
        } else {
            PlainBinaryKernel<M, D> plain;
            if (plain.Load(cursor)) {
                plain.Run(data, count);
                plain.Store(cursor, count);
                return;
            }
        }
        Kernel<M, D> kernel;
        if (!kernel.Load(cursor)) {
            TransformBytes<M, Chained, D>(cursor, data, count);
            return;
        }
        const unsigned char* const end = data + count;
        if constexpr (M::kTransformsEveryByte) {
            kernel.Run(data, count, end);
        } else {
            kernel.RunSparse(data, count);
        }
        kernel.Store(cursor);
    }
}

#else  // no AVX2 loop in this build

bool Supported() {
    return false;
}

template <class M, bool Chained, Direction D>
void Transform(EngineCursor& cursor, unsigned char* data, std::size_t count) {
    TransformBytes<M, Chained, D>(cursor, data, count);
}

#endif

#define TW_INSTANTIATE(M)                                                                \
    template void Transform<M, false, Direction::Encrypt>(EngineCursor&, unsigned char*, \
                                                          std::size_t);                  \
    template void Transform<M, false, Direction::Decrypt>(EngineCursor&, unsigned char*, \
                                                          std::size_t);                  \
    template void Transform<M, true, Direction::Encrypt>(EngineCursor&, unsigned char*,  \
                                                         std::size_t);                   \
    template void Transform<M, true, Direction::Decrypt>(EngineCursor&, unsigned char*,  \
                                                         std::size_t);
TW_INSTANTIATE(BinaryMember)
TW_INSTANTIATE(TextMember)
TW_INSTANTIATE(VavezodavMember)
#undef TW_INSTANTIATE

}  // namespace tw::avx2
