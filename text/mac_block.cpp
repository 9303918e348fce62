#include "text/mac_block.h"

#include <array>

#include "text/text_stretch.h"

namespace tw {

namespace {

// The header is found by the words inside it, which start this many
// characters after the header's first character.
constexpr std::string_view kHeaderWords = "MAC authenticated";
constexpr std::int64_t kHeaderWordsOffset = 6;
// From the header words to the message: the rest of the header and its CR LF.
constexpr std::int64_t kWordsToMessage =
    static_cast<std::int64_t>(kMacHeader.size() + kMacLineBreak.size()) - kHeaderWordsOffset;

}  // namespace

std::string BuildMacBlock(std::string_view message, std::string_view code) {
    std::string block;
    block.reserve(kMacHeader.size() + message.size() + code.size() + 32);
    block += kMacHeader;
    block += kMacLineBreak;
    block += message;
    block += kMacLineBreak;
    block += kMacCodeMarker;
    block += code;
    block += kMacEndMarker;
    return block;
}

std::optional<std::string> MacSealRefusal(std::string_view message) {
    // All three in one pass over a long message.
    constexpr std::array<std::string_view, 3> kMarkers{kMacCodeMarker, kMacEndMarker, kMacHeader};
    std::array<std::size_t, kMarkers.size()> found;
    FindEachText(message, kMarkers, found);
    for (std::size_t k = 0; k < kMarkers.size(); ++k) {
        if (found[k] != std::string_view::npos) {
            return "This text cannot be sealed: it holds \"" + std::string(kMarkers[k]) +
                   "\", which marks a part of a MAC block, so its code could never be verified. "
                   "Remove it and seal the text again.";
        }
    }
    return std::nullopt;
}

namespace {

// 1-based, 0 when absent.
std::int64_t Position(std::size_t offset) {
    return offset == std::string_view::npos ? 0 : static_cast<std::int64_t>(offset) + 1;
}

// Where the header words stand (counting from 1), for the header that belongs
// to the code marker at b: the last whole header before it (header, when
// the caller found it), else the last of the words before it, else (no code
// marker, or no header before it) the first of the words anywhere.
std::int64_t HeaderWordsFor(std::string_view text, std::int64_t b, std::size_t header) {
    if (b > 0) {
        if (header != std::string_view::npos) {
            return static_cast<std::int64_t>(header) + 1 + kHeaderWordsOffset;
        }
        const std::string_view before = text.substr(0, static_cast<std::size_t>(b - 1));
        const std::size_t words = FindLastText(before, kHeaderWords);
        if (words != std::string_view::npos) return static_cast<std::int64_t>(words) + 1;
    }
    return FindFirst(text, kHeaderWords);
}

}  // namespace

SealedMessageView SealedMessageAt(std::string_view text, std::size_t codeMarker,
                                  std::size_t endMarker, std::size_t header) {
    const std::int64_t b = Position(codeMarker);
    const std::int64_t e = Position(endMarker);
    const std::int64_t h = HeaderWordsFor(text, b, header);
    const auto marker = static_cast<std::int64_t>(kMacCodeMarker.size());
    const auto lineBreak = static_cast<std::int64_t>(kMacLineBreak.size());

    SealedMessageView found;
    found.storedCode = StretchView(text, b + marker, e - b - marker);
    const std::int64_t messageStart = h + kWordsToMessage;
    found.message = StretchView(text, messageStart, b - lineBreak - messageStart);
    return found;
}

SealedMessageView FindSealedMessageView(std::string_view text) {
    const std::size_t code = FindText(text, kMacCodeMarker);
    const std::size_t header = code == std::string_view::npos
                                   ? std::string_view::npos
                                   : FindLastText(text.substr(0, code), kMacHeader);
    return SealedMessageAt(text, code, FindText(text, kMacEndMarker), header);
}

SealedMessage FindSealedMessage(std::string_view text) {
    const SealedMessageView found = FindSealedMessageView(text);
    return {std::string(found.message), std::string(found.storedCode)};
}

}  // namespace tw
