#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "desktop/text_encoding.h"

namespace tw {

// How a file marks its line breaks. A file holding none counts as Lf, the
// convention of this system.
enum class LineBreak { CrLf, Lf, Cr };

// The editor's text tied to the file it came from.
//
// The editor works on text with CR LF line breaks in one of two encodings;
// files keep whatever bytes they have. Loading turns every line break of the
// file into CR LF and picks the encoding (UTF-8 when the bytes are valid
// UTF-8, otherwise byte for byte). Saving gives back the file's own bytes
// when the text was not changed, and otherwise writes the new text with the
// file's encoding and its (first) kind of line break, so no save converts a
// file behind the user's back.
class EditorFileText {
  public:
    EditorFileText() = default;

    static EditorFileText FromFileBytes(std::string path, std::string fileBytes);
    // An empty text bound to a file (a new file, or Untitled).
    static EditorFileText Empty(std::string path);

    const std::string& path() const { return path_; }
    const std::string& editorText() const { return editorText_; }
    desktop::TextEncoding encoding() const { return encoding_; }
    LineBreak lineBreak() const { return lineBreak_; }
    // The bytes the file held when the text was loaded or last saved.
    const std::string& fileBytes() const { return fileBytes_; }

    // The bytes a file should hold for this editor text.
    std::string FileBytes(const std::string& editorText) const;

    // After the text was written to a file (which may be another one): binds
    // this to that file and those bytes.
    void Saved(std::string path, const std::string& editorText, std::string fileBytes);

  private:
    std::string path_;
    std::string fileBytes_;
    std::string editorText_;
    desktop::TextEncoding encoding_ = desktop::TextEncoding::Utf8;
    LineBreak lineBreak_ = LineBreak::Lf;
};

bool IsValidUtf8(std::string_view bytes);
// The encoding bytes are shown in: UTF-8 when they are valid UTF-8, otherwise
// byte for byte.
desktop::TextEncoding EncodingFor(std::string_view bytes);
// The kind of the first line break in the bytes (Lf when there is none).
LineBreak FirstLineBreak(std::string_view bytes);
// Every CR LF, lone CR and lone LF becomes CR LF.
std::string ToCrLf(std::string_view bytes);
// Every CR LF becomes the given line break; lone CR and LF stay as they are.
std::string FromCrLf(std::string_view text, LineBreak lineBreak);
// How many characters the editor would hold for the file's bytes: a line
// break (CR LF, CR or LF) counts as one, a UTF-8 sequence as one character.
std::int64_t EditorCharacterCount(std::string_view fileBytes, desktop::TextEncoding encoding);

}  // namespace tw
