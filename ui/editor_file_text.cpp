/*
 * Converts between a file's raw bytes and the CR LF text used for editing, without changing the
 * character encoding. FromFileBytes keeps both the original bytes and their converted form.
 * FileBytes compares the text it is given with that form to decide whether the stored bytes can be
 * returned. Saved replaces the stored pair, so later comparisons are made against the text last
 * passed to it.
 */
#include "ui/editor_file_text.h"

namespace tw {

using desktop::TextEncoding;

bool IsValidUtf8(std::string_view bytes) {
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const std::size_t n = bytes.size();
    std::size_t i = 0;
    while (i < n) {
        const unsigned char c = p[i];
        if (c < 0x80) {
            ++i;
            continue;
        }
        std::size_t extra = 0;
        std::uint32_t cp = 0;
        std::uint32_t min = 0;
        if ((c & 0xE0) == 0xC0) {
            extra = 1, cp = c & 0x1F, min = 0x80;
        } else if ((c & 0xF0) == 0xE0) {
            extra = 2, cp = c & 0x0F, min = 0x800;
        } else if ((c & 0xF8) == 0xF0) {
            extra = 3, cp = c & 0x07, min = 0x10000;
        } else {
            return false;
        }
        // n - i counts the lead byte too: E2 82 at the end gives 2 <= 2 and is refused before a
        // third byte is read.
        if (n - i <= extra) return false;
        for (std::size_t k = 1; k <= extra; ++k) {
            if ((p[i + k] & 0xC0) != 0x80) return false;
            // Each continuation byte adds six bits: C3 A9 gives 3, then 3 << 6 | 0x29 = 0xE9. C0
            // 80 gives 0, below its min of 0x80.
            cp = (cp << 6) | (p[i + k] & 0x3F);
        }
        // Overlong forms, surrogates and values past U+10FFFF would not come
        // back as the same bytes from a UTF-8 editor.
        if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
        i += extra + 1;
    }
    return true;
}

TextEncoding EncodingFor(std::string_view bytes) {
    // Latin-1 gives every byte a character, so it can take whatever fails as UTF-8; empty and pure
    // ASCII input counts as UTF-8.
    return IsValidUtf8(bytes) ? TextEncoding::Utf8 : TextEncoding::Latin1;
}

LineBreak FirstLineBreak(std::string_view bytes) {
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (bytes[i] == '\n') return LineBreak::Lf;
        if (bytes[i] == '\r') {
            return i + 1 < bytes.size() && bytes[i + 1] == '\n' ? LineBreak::CrLf : LineBreak::Cr;
        }
    }
    // Text without a break counts as LF.
    return LineBreak::Lf;
}

std::string ToCrLf(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size() + bytes.size() / 32);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const char c = bytes[i];
        if (c == '\r') {
            out += "\r\n";
            // Skipping the LF keeps a CR LF pair from becoming two breaks.
            if (i + 1 < bytes.size() && bytes[i + 1] == '\n') ++i;
        } else if (c == '\n') {
            out += "\r\n";
        } else {
            out += c;
        }
    }
    return out;
}

// Only CR LF pairs are converted; a lone CR or LF passes through unchanged.
std::string FromCrLf(std::string_view text, LineBreak lineBreak) {
    if (lineBreak == LineBreak::CrLf) return std::string(text);
    const char mark = lineBreak == LineBreak::Lf ? '\n' : '\r';
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
            out += mark;
            ++i;
        } else {
            out += text[i];
        }
    }
    return out;
}

std::int64_t EditorCharacterCount(std::string_view fileBytes, TextEncoding encoding) {
    std::int64_t count = 0;
    for (std::size_t i = 0; i < fileBytes.size(); ++i) {
        const auto c = static_cast<unsigned char>(fileBytes[i]);
        // The pair is counted once, at its LF; a lone CR still counts.
        if (c == '\r' && i + 1 < fileBytes.size() && fileBytes[i + 1] == '\n') continue;
        if (encoding == TextEncoding::Utf8 && (c & 0xC0) == 0x80) continue;
        ++count;
    }
    return count;
}

EditorFileText EditorFileText::FromFileBytes(std::string path, std::string fileBytes) {
    EditorFileText text;
    text.path_ = std::move(path);
    text.encoding_ = EncodingFor(fileBytes);
    text.lineBreak_ = FirstLineBreak(fileBytes);
    text.editorText_ = ToCrLf(fileBytes);
    // Moved last, because the three calls above still read fileBytes.
    text.fileBytes_ = std::move(fileBytes);
    return text;
}

EditorFileText EditorFileText::Empty(std::string path) {
    EditorFileText text;
    text.path_ = std::move(path);
    return text;
}

std::string EditorFileText::FileBytes(const std::string& editorText) const {
    // The unchanged text goes back exactly as it came, mixed line breaks and
    // all; only edited text needs converting.
    if (editorText == editorText_) return fileBytes_;
    // Edited text gets the file's first kind of break throughout, even if the file mixed them.
    return FromCrLf(editorText, lineBreak_);
}

// Leaves encoding_ and lineBreak_ as they were.
void EditorFileText::Saved(std::string path, const std::string& editorText, std::string fileBytes) {
    path_ = std::move(path);
    editorText_ = editorText;
    fileBytes_ = std::move(fileBytes);
}

}  // namespace tw
