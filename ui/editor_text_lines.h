#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tw {

// The lines of an editor text (CR LF line breaks), as the print command walks
// them: a text ending in a line break has no empty line after it, an empty
// text has no lines. With latin1 set the bytes are one character each and
// come out as UTF-8, the form the printer takes.
std::vector<std::string> EditorTextLines(std::string_view text, bool latin1);

// Each byte as the character of that code, in UTF-8.
std::string Latin1ToUtf8(std::string_view bytes);

}  // namespace tw
