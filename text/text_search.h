#pragma once

#include <cstddef>
#include <string_view>

namespace tw {

// The offset of needle's first occurrence in text, npos when there is none:
// the same answer as text.find(needle). Ciphertext and long messages are
// searched for short markers whose first letter turns up every hundred
// characters or so, which makes a plain search stop at each of them; this
// one looks at sixteen places at once for the marker's first and last byte
// together and compares only where both match.
std::size_t FindText(std::string_view text, std::string_view needle);

}  // namespace tw
