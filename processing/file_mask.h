#pragma once

#include <string>
#include <string_view>

namespace tw {

// File list masks as the file selection window uses them: one or more patterns
// separated by ";", with "*" and "?" as wildcards, matched without regard to
// letter case (A-Z). "*.*" lists every file, dot or not; a pattern ending in
// "." (such as "*. ", whose trailing spaces do not count) lists the files
// without an extension.
bool MatchesFileMask(std::string_view name, std::string_view mask);

// The pattern that shows files like this one: "*" and the extension in lower
// case (from the last "." to the end), or "*. " for a name without a ".".
std::string FilePatternOf(std::string_view name);

}  // namespace tw
