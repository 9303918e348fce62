#pragma once

#include <cstddef>
#include <span>
#include <string_view>

namespace tw {

// Searches of long texts (ciphertext, long messages) for short markers whose
// first letter turns up every hundred characters or so, which makes a plain
// search stop at each of them. These look at sixteen or thirty-two places at
// once for the marker's first and last byte together and compare only where
// both match.

// The ways through the search, which give the same answers: sixteen places
// at a time on any x86-64 processor (or byte by byte elsewhere), and
// thirty-two with AVX2.
enum class SearchPath { Portable, Avx2 };

// Whether this processor (and this build) can take the path.
bool SearchPathAvailable(SearchPath path);

// The offset of needle's first occurrence in text, npos when there is none:
// the same answer as text.find(needle).
std::size_t FindText(std::string_view text, std::string_view needle);

// The offset of needle's last occurrence in text, npos when there is none:
// the same answer as text.rfind(needle).
std::size_t FindLastText(std::string_view text, std::string_view needle);

// The first occurrence of each needle, found[k] what FindText(text,
// needles[k]) gives, in one pass over the text: for several markers looked
// for in the same long text. Needles that share a length are looked for
// together, by their first and last bytes.
void FindEachText(std::string_view text, std::span<const std::string_view> needles,
                  std::span<std::size_t> found);

// The same by a given path (which must be available), for tests.
std::size_t FindText(std::string_view text, std::string_view needle, SearchPath path);
std::size_t FindLastText(std::string_view text, std::string_view needle, SearchPath path);
void FindEachText(std::string_view text, std::span<const std::string_view> needles,
                  std::span<std::size_t> found, SearchPath path);

}  // namespace tw
