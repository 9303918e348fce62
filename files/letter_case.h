#pragma once

#include <string>
#include <string_view>

namespace tw {

// Letter case as file names are compared and shown: only A-Z and a-z are
// letters; every other byte (UTF-8 sequences included) stays as it is.
inline char AsciiLower(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c;
}

inline char AsciiUpper(char c) {
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c;
}

std::string AsciiLowerCopy(std::string_view text);
std::string AsciiUpperCopy(std::string_view text);

// Sorted-list order: byte order after lower-casing A-Z.
int CompareIgnoringCase(std::string_view a, std::string_view b);
inline bool LessIgnoringCase(std::string_view a, std::string_view b) {
    return CompareIgnoringCase(a, b) < 0;
}

}  // namespace tw
