#include "cipher/page_hash_avx2.h"

// Everything xxhash.h includes comes first, outside the AVX2 region below,
// so that only the hash's own inline functions are built for AVX2.
#include <limits.h>
#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define TW_PAGE_HASH_AVX2 1
#include <immintrin.h>
#else
#define TW_PAGE_HASH_AVX2 0
#endif

#if TW_PAGE_HASH_AVX2

#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx2"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx2")
#endif

// Static copies of the hash, private to this file, with the vector width
// fixed rather than taken from the build's flags.
#define XXH_INLINE_ALL
#define XXH_VECTOR XXH_AVX2
#include <xxhash.h>

namespace tw::avx2 {

std::uint64_t PageHash(const unsigned char* data, std::size_t size) {
    return XXH3_64bits(data, size);
}

}  // namespace tw::avx2

#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif

namespace tw::avx2 {

bool HasPageHash() {
    return true;
}

}  // namespace tw::avx2

#else

namespace tw::avx2 {

std::uint64_t PageHash(const unsigned char*, std::size_t) {
    return 0;
}

bool HasPageHash() {
    return false;
}

}  // namespace tw::avx2

#endif
