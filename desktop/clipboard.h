#pragma once

#include <string>

namespace tw::desktop {

// The system clipboard, plain text only.
//
// Text crosses this interface as bytes with CR LF line breaks: Text() hands
// the clipboard's text out as UTF-8 with every line break as CR LF; SetText
// puts the bytes on the clipboard with the system's own line breaks, decoded
// as UTF-8 when they are valid UTF-8 and byte for byte (each byte one
// character) otherwise. A block set and read back unchanged is the same bytes.
class Clipboard {
  public:
    virtual ~Clipboard() = default;
    // The clipboard's plain text up to (not including) its first NUL
    // character; empty when the clipboard holds no text.
    virtual std::string Text() const = 0;
    // Makes the text the clipboard's only content.
    virtual void SetText(const std::string& bytes) = 0;
    // Empties the clipboard.
    virtual void Clear() = 0;
    // Empties the primary selection (the text last highlighted, which the
    // middle mouse button pastes) when this program is the one that holds it;
    // another program's selection is left alone. Without a primary selection
    // on the system it does nothing.
    virtual void ClearOwnSelection() = 0;
};

}  // namespace tw::desktop
