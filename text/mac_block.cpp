#include "text/mac_block.h"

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

SealedMessageView FindSealedMessageView(std::string_view text) {
    const std::int64_t b = FindFirst(text, kMacCodeMarker);
    const std::int64_t e = FindFirst(text, kMacEndMarker);
    const std::int64_t h = FindFirst(text, kHeaderWords);
    const auto marker = static_cast<std::int64_t>(kMacCodeMarker.size());
    const auto lineBreak = static_cast<std::int64_t>(kMacLineBreak.size());

    SealedMessageView found;
    found.storedCode = StretchView(text, b + marker, e - b - marker);
    const std::int64_t messageStart = h + kWordsToMessage;
    found.message = StretchView(text, messageStart, b - lineBreak - messageStart);
    return found;
}

SealedMessage FindSealedMessage(std::string_view text) {
    const SealedMessageView found = FindSealedMessageView(text);
    return {std::string(found.message), std::string(found.storedCode)};
}

}  // namespace tw
