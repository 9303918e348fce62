#pragma once

#include <QString>
#include <cstdint>
#include <string>

#include "desktop/text_encoding.h"

namespace tw::gui {

// Where the program's bytes (CR LF line breaks, the editor's encoding) meet
// the widgets' text (one line-break character).
//
// In widget text a line break is '\n' or the paragraph separator U+2029 that
// the text document uses between its blocks; both stand for CR LF in bytes.

// A text from the program for a label or a list: UTF-8 when it is valid UTF-8
// (file names on this system normally are), shown byte for byte otherwise, so
// each byte of such a name still shows as a character of its own rather than
// as a replacement mark. Line breaks stay.
QString ProgramText(const std::string& bytes);

// Every CR LF, and a lone CR, becomes '\n': text from outside (bytes, the
// clipboard, a drop) may mark its line breaks any of those ways.
QString WithWidgetLineBreaks(QString text);

// Bytes to widget text: CR LF, and a lone CR or LF, become '\n'. In Utf8 an
// invalid sequence becomes U+FFFD; in Latin1 each byte is one character.
QString BytesToWidgetText(const std::string& bytes, desktop::TextEncoding encoding);

// Widget text to bytes with CR LF line breaks. In Latin1 a character above
// U+00FF cannot be written and becomes '?': the editor switches to Utf8 before
// that can happen.
std::string WidgetTextToBytes(QStringView text, desktop::TextEncoding encoding);

// How many bytes the widget text takes in that form, without building them.
std::int64_t ByteLength(QStringView text, desktop::TextEncoding encoding);

// The widget position (in characters) of a byte offset into the bytes of the
// text. An offset inside a character's bytes (or between CR and LF) gives the
// start of that character when roundUp is false and its end when true.
qsizetype CharPositionOfByte(QStringView text, std::int64_t offset, desktop::TextEncoding encoding,
                             bool roundUp);

}  // namespace tw::gui
