#include "text/text_search.h"

#include <algorithm>
#include <cstring>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define TW_SEARCH_AVX2 1
#include <immintrin.h>
#else
#define TW_SEARCH_AVX2 0
#endif

namespace tw {

namespace {

// A candidate is a place where the needle's first byte stands and its last
// byte stands m - 1 further on. The scans below find the next one forwards
// or the previous one backwards among places [from, end), many at a time;
// candidates are rare in text, so the whole needle is compared only there.
struct Scan {
    // The first candidate in [from, end), or end.
    std::size_t (*next)(const char* base, std::size_t from, std::size_t end, char first, char last,
                        std::size_t m);
    // The last candidate in [from, end), or end when there is none.
    std::size_t (*previous)(const char* base, std::size_t from, std::size_t end, char first,
                            char last, std::size_t m);
};

bool Matches(const char* base, std::size_t at, char first, char last, std::size_t m) {
    return base[at] == first && base[at + m - 1] == last;
}

std::size_t NextByteByByte(const char* base, std::size_t from, std::size_t end, char first,
                           char last, std::size_t m) {
    for (; from < end; ++from) {
        if (Matches(base, from, first, last, m)) return from;
    }
    return end;
}

std::size_t PreviousByteByByte(const char* base, std::size_t from, std::size_t end, char first,
                               char last, std::size_t m) {
    for (std::size_t at = end; at > from; --at) {
        if (Matches(base, at - 1, first, last, m)) return at - 1;
    }
    return end;
}

#if defined(__SSE2__)

// Bit i: a candidate at base + i, for sixteen places.
unsigned Candidates16(const char* p, __m128i first, __m128i last, std::size_t m) {
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + m - 1));
    return static_cast<unsigned>(
        _mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi8(a, first), _mm_cmpeq_epi8(b, last))));
}

std::size_t NextSse2(const char* base, std::size_t from, std::size_t end, char first, char last,
                     std::size_t m) {
    const __m128i f = _mm_set1_epi8(first), l = _mm_set1_epi8(last);
    for (; from + 16 <= end; from += 16) {
        if (const unsigned c = Candidates16(base + from, f, l, m)) {
            return from + static_cast<std::size_t>(__builtin_ctz(c));
        }
    }
    return NextByteByByte(base, from, end, first, last, m);
}

std::size_t PreviousSse2(const char* base, std::size_t from, std::size_t end, char first, char last,
                         std::size_t m) {
    const __m128i f = _mm_set1_epi8(first), l = _mm_set1_epi8(last);
    for (std::size_t top = end; top >= from + 16; top -= 16) {
        if (const unsigned c = Candidates16(base + top - 16, f, l, m)) {
            return top - 16 + static_cast<std::size_t>(31 - __builtin_clz(c));
        }
    }
    const std::size_t left = from + (end - from) % 16;
    const std::size_t found = PreviousByteByByte(base, from, left, first, last, m);
    return found == left ? end : found;
}

#endif

#if TW_SEARCH_AVX2

#define TW_AVX2 __attribute__((target("avx2")))

TW_AVX2 unsigned Candidates32(const char* p, __m256i first, __m256i last, std::size_t m) {
    const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
    const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + m - 1));
    return static_cast<unsigned>(_mm256_movemask_epi8(
        _mm256_and_si256(_mm256_cmpeq_epi8(a, first), _mm256_cmpeq_epi8(b, last))));
}

TW_AVX2 std::size_t NextAvx2(const char* base, std::size_t from, std::size_t end, char first,
                             char last, std::size_t m) {
    const __m256i f = _mm256_set1_epi8(first), l = _mm256_set1_epi8(last);
    for (; from + 32 <= end; from += 32) {
        if (const unsigned c = Candidates32(base + from, f, l, m)) {
            return from + static_cast<std::size_t>(__builtin_ctz(c));
        }
    }
    return NextByteByByte(base, from, end, first, last, m);
}

TW_AVX2 std::size_t PreviousAvx2(const char* base, std::size_t from, std::size_t end, char first,
                                 char last, std::size_t m) {
    const __m256i f = _mm256_set1_epi8(first), l = _mm256_set1_epi8(last);
    for (std::size_t top = end; top >= from + 32; top -= 32) {
        if (const unsigned c = Candidates32(base + top - 32, f, l, m)) {
            return top - 32 + static_cast<std::size_t>(31 - __builtin_clz(c));
        }
    }
    const std::size_t left = from + (end - from) % 32;
    const std::size_t found = PreviousByteByByte(base, from, left, first, last, m);
    return found == left ? end : found;
}

// Needles of one length, looked for together: a place is a candidate when
// its byte is the first byte of any of them and the byte m - 1 on the last
// byte of any.
// At most this many lengths are looked for together; needles of others are
// looked for one by one.
constexpr std::size_t kMaxGroups = 3;

struct LengthGroup {
    static constexpr std::size_t kMaxBytes = 2;
    std::size_t m = 0;
    std::size_t firstCount = 0, lastCount = 0;
    char firsts[kMaxBytes] = {}, lasts[kMaxBytes] = {};
    std::vector<std::size_t> members;  // indices into the needles

    // Takes the byte into a set of at most kMaxBytes; false when full.
    static bool Take(char* set, std::size_t& count, char c) {
        for (std::size_t k = 0; k < count; ++k) {
            if (set[k] == c) return true;
        }
        if (count == kMaxBytes) return false;
        set[count++] = c;
        return true;
    }
};

// The scan for a fixed number of groups, so that the loop keeps every
// group's bytes in registers: two first and two last bytes each (a group with
// one of either repeats it).
template <std::size_t G>
TW_AVX2 std::size_t FindEachGroups(std::string_view text, std::span<const std::string_view> needles,
                                   std::span<std::size_t> found,
                                   const std::vector<LengthGroup>& groups, std::size_t end) {
    __m256i first0[G], first1[G], last0[G], last1[G];
    std::size_t m[G];
    for (std::size_t g = 0; g < G; ++g) {
        const LengthGroup& group = groups[g];
        m[g] = group.m;
        first0[g] = _mm256_set1_epi8(group.firsts[0]);
        first1[g] = _mm256_set1_epi8(group.firsts[group.firstCount - 1]);
        last0[g] = _mm256_set1_epi8(group.lasts[0]);
        last1[g] = _mm256_set1_epi8(group.lasts[group.lastCount - 1]);
    }
    const char* const base = text.data();
    std::size_t left = 0;
    for (const std::size_t f : found) left += f == std::string_view::npos ? 1 : 0;
    std::size_t i = 0;
    for (; left > 0 && i + 32 <= end; i += 32) {
        const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(base + i));
        unsigned candidates[G];
        unsigned any = 0;
        for (std::size_t g = 0; g < G; ++g) {
            const __m256i b =
                _mm256_loadu_si256(reinterpret_cast<const __m256i*>(base + i + m[g] - 1));
            const __m256i firsts =
                _mm256_or_si256(_mm256_cmpeq_epi8(a, first0[g]), _mm256_cmpeq_epi8(a, first1[g]));
            const __m256i lasts =
                _mm256_or_si256(_mm256_cmpeq_epi8(b, last0[g]), _mm256_cmpeq_epi8(b, last1[g]));
            candidates[g] =
                static_cast<unsigned>(_mm256_movemask_epi8(_mm256_and_si256(firsts, lasts)));
            any |= candidates[g];
        }
        if (any == 0) continue;
        for (std::size_t g = 0; g < G; ++g) {
            for (unsigned c = candidates[g]; c != 0; c &= c - 1) {
                const std::size_t at = i + static_cast<std::size_t>(__builtin_ctz(c));
                for (const std::size_t k : groups[g].members) {
                    if (found[k] == std::string_view::npos &&
                        std::memcmp(base + at, needles[k].data(), m[g]) == 0) {
                        found[k] = at;
                        --left;
                    }
                }
            }
        }
    }
    return i;
}

// Over places [0, end), where every group's needles fit wholly in the text;
// returns how far it looked, from where the plain searches take over for the
// needles still unfound.
TW_AVX2 std::size_t FindEachAvx2(std::string_view text, std::span<const std::string_view> needles,
                                 std::span<std::size_t> found,
                                 const std::vector<LengthGroup>& groups, std::size_t end) {
    static_assert(kMaxGroups == 3);
    switch (groups.size()) {
        case 1:
            return FindEachGroups<1>(text, needles, found, groups, end);
        case 2:
            return FindEachGroups<2>(text, needles, found, groups, end);
        default:
            return FindEachGroups<3>(text, needles, found, groups, end);
    }
}

#undef TW_AVX2

bool HasAvx2() {
    static const bool has = __builtin_cpu_supports("avx2");
    return has;
}

#endif

Scan ScanOf(SearchPath path) {
#if TW_SEARCH_AVX2
    if (path == SearchPath::Avx2) return {NextAvx2, PreviousAvx2};
#else
    static_cast<void>(path);
#endif
#if defined(__SSE2__)
    return {NextSse2, PreviousSse2};
#else
    return {NextByteByByte, PreviousByteByByte};
#endif
}

SearchPath Fastest() {
    static const SearchPath path =
        SearchPathAvailable(SearchPath::Avx2) ? SearchPath::Avx2 : SearchPath::Portable;
    return path;
}

}  // namespace

bool SearchPathAvailable(SearchPath path) {
#if TW_SEARCH_AVX2
    return path == SearchPath::Portable || HasAvx2();
#else
    return path == SearchPath::Portable;
#endif
}

std::size_t FindText(std::string_view text, std::string_view needle, SearchPath path) {
    const std::size_t m = needle.size();
    if (m < 2 || text.size() < m) return text.find(needle);
    const Scan scan = ScanOf(path);
    const char* const base = text.data();
    const std::size_t end = text.size() - m + 1;  // one past the last place
    for (std::size_t at = 0;; ++at) {
        at = scan.next(base, at, end, needle.front(), needle.back(), m);
        if (at == end) return std::string_view::npos;
        if (std::memcmp(base + at + 1, needle.data() + 1, m - 2) == 0) return at;
    }
}

std::size_t FindLastText(std::string_view text, std::string_view needle, SearchPath path) {
    const std::size_t m = needle.size();
    if (m < 2 || text.size() < m) return text.rfind(needle);
    const Scan scan = ScanOf(path);
    const char* const base = text.data();
    for (std::size_t end = text.size() - m + 1; end > 0;) {
        const std::size_t at = scan.previous(base, 0, end, needle.front(), needle.back(), m);
        if (at == end) return std::string_view::npos;
        if (std::memcmp(base + at + 1, needle.data() + 1, m - 2) == 0) return at;
        end = at;
    }
    return std::string_view::npos;
}

void FindEachText(std::string_view text, std::span<const std::string_view> needles,
                  std::span<std::size_t> found, SearchPath path) {
    for (std::size_t& f : found) f = std::string_view::npos;
#if TW_SEARCH_AVX2
    // Needles of two bytes or more, in groups by length, while the groups'
    // byte sets stay small; the rest are looked for one by one.
    std::vector<LengthGroup> groups;
    std::vector<bool> grouped(needles.size(), false);
    std::size_t longest = 0;
    if (path == SearchPath::Avx2) {
        for (std::size_t k = 0; k < needles.size(); ++k) {
            const std::string_view needle = needles[k];
            if (needle.size() < 2 || needle.size() > text.size()) continue;
            LengthGroup* group = nullptr;
            for (LengthGroup& g : groups) {
                if (g.m == needle.size()) group = &g;
            }
            if (group == nullptr) {
                if (groups.size() == kMaxGroups) continue;
                groups.emplace_back();
                group = &groups.back();
                group->m = needle.size();
            }
            LengthGroup trial = *group;
            if (!LengthGroup::Take(trial.firsts, trial.firstCount, needle.front()) ||
                !LengthGroup::Take(trial.lasts, trial.lastCount, needle.back())) {
                continue;
            }
            trial.members.push_back(k);
            *group = std::move(trial);
            grouped[k] = true;
            longest = std::max(longest, needle.size());
        }
    }
    const std::size_t from =
        groups.empty() ? 0 : FindEachAvx2(text, needles, found, groups, text.size() - longest + 1);
    for (std::size_t k = 0; k < needles.size(); ++k) {
        if (!grouped[k]) {
            found[k] = FindText(text, needles[k], path);
        } else if (found[k] == std::string_view::npos) {
            const std::size_t rest = FindText(text.substr(from), needles[k], path);
            if (rest != std::string_view::npos) found[k] = from + rest;
        }
    }
#else
    for (std::size_t k = 0; k < needles.size(); ++k) found[k] = FindText(text, needles[k], path);
#endif
}

void FindEachText(std::string_view text, std::span<const std::string_view> needles,
                  std::span<std::size_t> found) {
    FindEachText(text, needles, found, Fastest());
}

std::size_t FindText(std::string_view text, std::string_view needle) {
    return FindText(text, needle, Fastest());
}

std::size_t FindLastText(std::string_view text, std::string_view needle) {
    return FindLastText(text, needle, Fastest());
}

}  // namespace tw
