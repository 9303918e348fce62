#include "text/text_search.h"

#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace tw {

std::size_t FindText(std::string_view text, std::string_view needle) {
    const std::size_t m = needle.size();
    std::size_t i = 0;
#if defined(__SSE2__)
    constexpr std::size_t kLanes = 16;
    if (m >= 2 && text.size() >= m - 1 + kLanes) {
        const __m128i first = _mm_set1_epi8(needle.front());
        const __m128i last = _mm_set1_epi8(needle.back());
        const char* const base = text.data();
        for (; i + m - 1 + kLanes <= text.size(); i += kLanes) {
            const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(base + i));
            const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(base + i + m - 1));
            auto candidates = static_cast<unsigned>(_mm_movemask_epi8(
                _mm_and_si128(_mm_cmpeq_epi8(a, first), _mm_cmpeq_epi8(b, last))));
            while (candidates != 0) {
                const std::size_t at = i + static_cast<std::size_t>(__builtin_ctz(candidates));
                if (std::memcmp(base + at + 1, needle.data() + 1, m - 2) == 0) return at;
                candidates &= candidates - 1;
            }
        }
    }
#endif
    return text.find(needle, i);
}

}  // namespace tw
