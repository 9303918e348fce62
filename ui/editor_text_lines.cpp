/*
 * Splits editor text at CR LF pairs and turns byte-per-character lines into UTF-8 only after the
 * split, so the search runs on the original bytes.
 */
#include "ui/editor_text_lines.h"

namespace tw {

std::string Latin1ToUtf8(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    for (const char ch : bytes) {
        const auto c = static_cast<unsigned char>(ch);
        if (c < 0x80) {
            out += ch;
        } else {
            // A code from 0x80 up takes two bytes: 0xE9 becomes 0xC3 0xA9.
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

std::vector<std::string> EditorTextLines(std::string_view text, bool latin1) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find("\r\n", start);
        if (end == std::string_view::npos) end = text.size();
        const std::string_view line = text.substr(start, end - start);
        lines.push_back(latin1 ? Latin1ToUtf8(line) : std::string(line));
        // After a last line without a break this passes the size and ends the loop.
        start = end + 2;
    }
    return lines;
}

}  // namespace tw
