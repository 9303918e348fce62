/*
 * Tests file names against list masks and builds a pattern from a name. MatchesFileMask cuts the
 * mask at each semicolon and stops at the first pattern that fits; MatchesPattern trims that
 * pattern and handles names without a dot, leaving the wildcard walk to Glob. FilePatternOf goes
 * the other way, from a name to a pattern.
 */
#include "processing/file_mask.h"

#include "files/letter_case.h"

namespace tw {
namespace {

// Wildcard match, "*" any run of characters, "?" one character, letters
// compared without case.
bool Glob(std::string_view pattern, std::string_view name) {
    std::size_t p = 0, n = 0;
    std::size_t starP = std::string_view::npos, starN = 0;
    while (n < name.size()) {
        if (p < pattern.size() && pattern[p] == '*') {
            starP = p++;
            starN = n;
        } else if (p < pattern.size() &&
                   (pattern[p] == '?' || AsciiLower(pattern[p]) == AsciiLower(name[n]))) {
            ++p;
            ++n;
        } else if (starP != std::string_view::npos) {
            // On a mismatch the latest star takes one more character and matching resumes behind
            // it: "*b" on "abb" retries from 1, then from 2, where it fits.
            p = starP + 1;
            n = ++starN;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*') ++p;
    return p == pattern.size();
}

bool MatchesPattern(std::string_view name, std::string_view pattern) {
    while (!pattern.empty() && pattern.back() == ' ') pattern.remove_suffix(1);
    // An empty piece, as after a trailing semicolon, matches nothing.
    if (pattern.empty()) return false;
    if (Glob(pattern, name)) return true;
    const bool hasDot = name.find('.') != std::string_view::npos;
    if (hasDot) return false;
    // Without an extension a name still matches "x.*" and "x." as "x".
    if (pattern.ends_with(".*")) return Glob(pattern.substr(0, pattern.size() - 2), name);
    if (pattern.ends_with(".")) return Glob(pattern.substr(0, pattern.size() - 1), name);
    return false;
}

}  // namespace

bool MatchesFileMask(std::string_view name, std::string_view mask) {
    while (true) {
        const auto semicolon = mask.find(';');
        if (MatchesPattern(name, mask.substr(0, semicolon))) return true;
        if (semicolon == std::string_view::npos) return false;
        mask.remove_prefix(semicolon + 1);
    }
}

std::string FilePatternOf(std::string_view name) {
    const auto dot = name.rfind('.');
    // MatchesPattern trims this to "*." and, for names without a dot, retries it as "*".
    if (dot == std::string_view::npos) return "*. ";
    return "*" + AsciiLowerCopy(name.substr(dot));
}

}  // namespace tw
