#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>

#include "text/text_search.h"

namespace tw {

// Texts are worked with positions that count from 1, and the block formats are
// read with stretches that may reach past a damaged text's ends. Clamping
// instead of failing keeps every parse defined whatever the user selected.

// The characters from position start on, at most count of them: a start before
// 1 counts as 1, a count of zero or less gives nothing, and a stretch that runs
// past the end stops there.
inline std::string_view StretchView(std::string_view text, std::int64_t start, std::int64_t count) {
    if (count <= 0) return {};
    start = std::max<std::int64_t>(start, 1);
    const auto size = static_cast<std::int64_t>(text.size());
    if (start > size) return {};
    count = std::min(count, size - start + 1);
    return text.substr(static_cast<std::size_t>(start - 1), static_cast<std::size_t>(count));
}

inline std::string Stretch(std::string_view text, std::int64_t start, std::int64_t count) {
    return std::string(StretchView(text, start, count));
}

// Everything from position start to the end.
inline std::string StretchToEnd(std::string_view text, std::int64_t start) {
    return Stretch(text, start, static_cast<std::int64_t>(text.size()));
}

// The position of marker's first occurrence, 0 when it does not occur.
inline std::int64_t FindFirst(std::string_view text, std::string_view marker) {
    const auto at = FindText(text, marker);
    return at == std::string_view::npos ? 0 : static_cast<std::int64_t>(at) + 1;
}

}  // namespace tw
