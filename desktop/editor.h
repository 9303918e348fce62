#pragma once

#include <cstdint>
#include <string>

#include "desktop/editor_font.h"
#include "desktop/text_encoding.h"

namespace tw::desktop {

// The main window's plain-text editor control (RichEdit1).
//
// Text crosses this interface as the program's bytes: the characters encoded
// in the editor's current encoding (see TextEncoding), every line break as
// CR LF. The view turns CR LF into its own line breaks when it shows a text
// and back into CR LF when it hands one out, so a text that goes in and comes
// out unedited is the same bytes (a ciphertext block stays intact). Positions
// and lengths of the selection count bytes of that same form, so the program
// can compute with them against the strings it receives. In Latin1 a
// character the user typed that has no byte of its own comes out as "?".
//
// Every change of the text (typing, a paste, SetText, Clear, ReplaceSelection)
// is reported to the presenter as RichEdit1Change, at once, before the call
// returns.
class Editor {
  public:
    // The most characters the editor holds; a line break counts as one.
    static constexpr std::int64_t kMaxLength = 20000000;

    virtual ~Editor() = default;

    // The whole text.
    virtual std::string Text() const = 0;
    // Replaces the whole text and sets the encoding in which every later call
    // exchanges bytes. Starts a fresh undo history. The modified mark is left
    // to the caller, which always sets it afterwards.
    virtual void SetText(const std::string& bytes, TextEncoding encoding) = 0;
    // Empties the text (the encoding becomes Utf8) and starts a fresh undo
    // history; the modified mark is left to the caller.
    virtual void Clear() = 0;
    virtual TextEncoding Encoding() const = 0;

    // The selection. An empty selection is the caret (its start, length 0).
    virtual std::string SelectedText() const = 0;
    virtual std::int64_t SelectionStart() const = 0;
    virtual std::int64_t SelectionLength() const = 0;
    // Starts the selection at a position (0 = before the first byte); the
    // length becomes 0. A position past the end means the end.
    virtual void SetSelectionStart(std::int64_t start) = 0;
    // Keeps the start and lets the selection cover this many bytes (clamped
    // to the end of the text).
    virtual void SetSelectionLength(std::int64_t length) = 0;
    // Replaces the selection with the bytes (in the editor's encoding; in Utf8
    // an invalid sequence is shown as U+FFFD) and leaves the caret after them.
    // Can be undone with Undo.
    virtual void ReplaceSelection(const std::string& bytes) = 0;

    // The modified mark: set by every edit of the user, cleared by the program.
    virtual bool Modified() const = 0;
    virtual void SetModified(bool modified) = 0;

    virtual void SetFocus() = 0;

    // The editor's own edit commands, on its selection and the system clipboard.
    virtual void Undo() = 0;
    virtual void Cut() = 0;
    virtual void Copy() = 0;
    virtual void Paste() = 0;

    virtual EditorFont Font() const = 0;
    virtual void SetFontName(const std::string& name) = 0;
    virtual void SetFontSize(int points) = 0;
};

}  // namespace tw::desktop
