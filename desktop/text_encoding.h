#pragma once

namespace tw::desktop {

// How the characters the editor shows map to the bytes the program works on.
// A file that is valid UTF-8 is shown as UTF-8; anything else is shown byte
// for byte, each byte one character (code points 0 to 255), so no byte is ever
// lost or replaced.
enum class TextEncoding { Utf8, Latin1 };

}  // namespace tw::desktop
