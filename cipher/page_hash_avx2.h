#pragma once

#include <cstddef>
#include <cstdint>

namespace tw::avx2 {

// XXH3 (64 bits) built for AVX2: the same value as the library's XXH3_64bits,
// whose packaged build only uses SSE2, at about twice its speed on a page.
// Call only when Supported() (cipher/byte_transform_avx2.h).
std::uint64_t PageHash(const unsigned char* data, std::size_t size);

// Whether this build has the AVX2 hash at all.
bool HasPageHash();

}  // namespace tw::avx2
