#pragma once

#include <cstddef>

#include "cipher/byte_transform.h"

namespace tw::avx2 {

// Whether this build has the AVX2 loop and this processor can run it.
bool Supported();

// The AVX2 loop of member M; gives the same bytes, table and cursor as
// TransformBytes<M, Chained, D>. Call only when Supported().
template <class M, bool Chained, Direction D>
void Transform(EngineCursor& cursor, unsigned char* data, std::size_t count);

}  // namespace tw::avx2
