#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tw {

// The eight key-file positions in their stored form: eight fields of seven
// characters, each the decimal position left-aligned and padded with spaces.
inline constexpr std::size_t kIndexFieldWidth = 7;
inline constexpr std::size_t kIndexFieldCount = 8;
inline constexpr std::size_t kIndexSequenceLength = kIndexFieldWidth * kIndexFieldCount;  // 56

using IndexPositions = std::array<std::int32_t, kIndexFieldCount>;

std::string FormatIndexSequence(const IndexPositions& positions);

// Reads the eight fields back. The text ends at its first zero byte; each
// field is trimmed of spaces and control characters and must then be a
// decimal number (an optional sign, digits) that fits in 32 bits.
std::optional<IndexPositions> ParseIndexSequence(std::string_view text);

}  // namespace tw
