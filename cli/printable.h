#pragma once

#include <string>
#include <string_view>

namespace tw::cli {

// A name (or a message that holds one) as the command line prints it: control
// characters (C0, DEL and the C1 range, raw or encoded in UTF-8) and bytes
// that are not UTF-8 are written as \xHH, and a backslash as \\, so that a
// file name cannot move the cursor, recolour the terminal or send it commands,
// and every name reads back unambiguously. Other text, UTF-8 included, is
// left as it is.
std::string Printable(std::string_view text);

}  // namespace tw::cli
