/*
 * Turns key-file positions into fixed-width text and back; reading goes by offset alone, so one
 * bad field fails the whole sequence instead of shifting the fields after it.
 */
#include "cipher/index_sequence.h"

namespace tw {

std::string FormatIndexSequence(const IndexPositions& positions) {
    std::string text;
    for (const std::int32_t position : positions) {
        std::string field = std::to_string(position);
        field.resize(kIndexFieldWidth, ' ');
        text += field;
    }
    return text;
}

namespace {

bool IsBlank(char c) {
    // Without the cast, bytes from 0x80 up would be negative where char is signed, and would be
    // trimmed as blanks.
    return static_cast<unsigned char>(c) <= ' ';
}

std::optional<std::int32_t> ParseField(std::string_view field) {
    while (!field.empty() && IsBlank(field.front())) field.remove_prefix(1);
    while (!field.empty() && IsBlank(field.back())) field.remove_suffix(1);
    bool negative = false;
    if (!field.empty() && (field.front() == '+' || field.front() == '-')) {
        negative = field.front() == '-';
        field.remove_prefix(1);
    }
    // Catches a blank field and a lone sign alike.
    if (field.empty()) return std::nullopt;
    std::int64_t value = 0;
    for (const char c : field) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + (c - '0');
        // Checked at each digit, so value cannot overflow however long the field; 2147483648
        // itself passes here because -2147483648 fits, and the check after the sign refuses it
        // when positive.
        if (value > 2147483648LL) return std::nullopt;
    }
    if (negative) value = -value;
    if (value > 2147483647LL) return std::nullopt;
    return static_cast<std::int32_t>(value);
}

}  // namespace

std::optional<IndexPositions> ParseIndexSequence(std::string_view text) {
    if (const auto zero = text.find('\0'); zero != std::string_view::npos) {
        text = text.substr(0, zero);
    }
    IndexPositions positions{};
    for (std::size_t k = 0; k < kIndexFieldCount; ++k) {
        const std::size_t start = k * kIndexFieldWidth;
        // Text that ends early gives empty fields, which ParseField refuses; anything past the
        // last field is ignored.
        const std::string_view field =
            start < text.size() ? text.substr(start, kIndexFieldWidth) : std::string_view();
        const auto value = ParseField(field);
        if (!value) return std::nullopt;
        positions[k] = *value;
    }
    return positions;
}

}  // namespace tw
