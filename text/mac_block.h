#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace tw {

// A MAC block keeps its message readable: the header, the message as it was,
// and on the last line the code between its markers.
inline constexpr std::string_view kMacHeader = "Begin MAC authenticated message>>>";
inline constexpr std::string_view kMacCodeMarker = "Begin MAC>>>";
inline constexpr std::string_view kMacEndMarker = "<<<End MAC";
inline constexpr std::string_view kMacLineBreak = "\r\n";

// header, CR LF, message, CR LF, code marker, code, end marker; nothing after.
std::string BuildMacBlock(std::string_view message, std::string_view code);

// Why a message cannot be sealed, or nullopt when it can: a message that holds
// the code marker, the end marker or the header would be cut at it when the
// block is read, so its code could never be verified.
std::optional<std::string> MacSealRefusal(std::string_view message);

// The message and the stored code as the Authenticate commands read them from
// a text: the code between the first code marker and the first end marker,
// the message from just after the line break of the header that precedes the
// code marker (the last one before it, so that text in front of the block that
// mentions the header's words takes no part) to just before the line break in
// front of the code marker. Text around the block takes no part.
// Missing markers count as position 0 and the stretches clamp, so any text
// gives an answer; an empty message means there is nothing to check.
struct SealedMessage {
    std::string message;
    std::string storedCode;
};
SealedMessage FindSealedMessage(std::string_view text);

// The same as views into text.
struct SealedMessageView {
    std::string_view message;
    std::string_view storedCode;
};
SealedMessageView FindSealedMessageView(std::string_view text);

// The same from where the markers stand, for a reader that found them on its
// own: the offsets of the first code marker and of the first end marker, and
// of the last whole header that ends before that code marker (npos for each
// that is not there; without a header the header's words are looked for in
// the text).
SealedMessageView SealedMessageAt(std::string_view text, std::size_t codeMarker,
                                  std::size_t endMarker, std::size_t header);

// The offset where the message of a header at `header` begins, and where the
// message before a code marker at `codeMarker` ends.
inline constexpr std::size_t MessageStartAfter(std::size_t header) {
    return header + kMacHeader.size() + kMacLineBreak.size();
}
inline constexpr std::size_t MessageEndBefore(std::size_t codeMarker) {
    return codeMarker - kMacLineBreak.size();
}

}  // namespace tw
