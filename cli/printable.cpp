/*
 * Rewrites text so that control characters and malformed bytes show as visible escapes. Printable
 * walks the bytes, handling ASCII directly and passing the rest to Utf8At, whose length and code
 * point decide between copying and escaping.
 */
#include "cli/printable.h"

namespace tw::cli {

namespace {

void Escape(std::string& out, unsigned char b) {
    static constexpr char kHex[] = "0123456789abcdef";
    out += "\\x";
    out += kHex[b >> 4];
    out += kHex[b & 0xF];
}

// The length of the valid UTF-8 sequence at text[k] and its code point, or 0
// when the bytes there are not one (overlong forms and surrogates included).
std::size_t Utf8At(std::string_view text, std::size_t k, char32_t& point) {
    const auto b0 = static_cast<unsigned char>(text[k]);
    std::size_t n;
    char32_t min;
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        n = 2, min = 0x80, point = b0 & 0x1Fu;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        n = 3, min = 0x800, point = b0 & 0x0Fu;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        n = 4, min = 0x10000, point = b0 & 0x07u;
    } else {
        return 0;
    }
    // A sequence cut off by the end of the text is refused before its missing bytes are read.
    if (k + n > text.size()) return 0;
    for (std::size_t j = 1; j < n; ++j) {
        const auto b = static_cast<unsigned char>(text[k + j]);
        if ((b & 0xC0) != 0x80) return 0;
        point = (point << 6) | (b & 0x3Fu);
    }
    // min catches overlong forms: E0 80 80 decodes to 0, below the 0x800 that three bytes must
    // reach.
    if (point < min || point > 0x10FFFF || (point >= 0xD800 && point <= 0xDFFF)) return 0;
    return n;
}

}  // namespace

std::string Printable(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t k = 0; k < text.size();) {
        const auto b = static_cast<unsigned char>(text[k]);
        if (b < 0x80) {
            if (b < 0x20 || b == 0x7F) {
                Escape(out, b);
            } else if (b == '\\') {
                out += "\\\\";
            } else {
                out += static_cast<char>(b);
            }
            ++k;
            continue;
        }
        char32_t point = 0;
        const std::size_t n = Utf8At(text, k, point);
        // C2 9B decodes to 0x9B, a C1 control, and becomes "\xc2\x9b". For a malformed sequence
        // just one byte is escaped, so decoding resumes at the next byte and valid text there
        // survives.
        if (n == 0 || (point >= 0x80 && point <= 0x9F)) {
            // Not UTF-8, or a C1 control: every byte escaped.
            const std::size_t bytes = n == 0 ? 1 : n;
            for (std::size_t j = 0; j < bytes; ++j) {
                Escape(out, static_cast<unsigned char>(text[k + j]));
            }
            k += bytes;
            continue;
        }
        out.append(text.substr(k, n));
        k += n;
    }
    return out;
}

}  // namespace tw::cli
