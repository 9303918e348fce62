#include "text/ciphertext_block.h"

#include <algorithm>

#include "cipher/index_sequence.h"
#include "cipher/key_schedule.h"
#include "text/text_engine.h"
#include "text/text_search.h"
#include "text/text_stretch.h"

namespace tw {

namespace {

constexpr std::string_view kVavezodavSpace = "^~^";
constexpr std::int64_t kTagLength = 10;
// The tag and the end marker after it are cut as one run of 27 characters; the
// end marker itself is never looked for, so a block whose marker was damaged
// still parses.
constexpr std::int64_t kTagAndEndLength = kTagLength + 17;
constexpr auto kCheckLength = static_cast<std::int64_t>(kCheckStringLength);
constexpr auto kSequenceLength = static_cast<std::int64_t>(kIndexSequenceLength);
// CR LF and the index sequence.
constexpr std::size_t kKeyTrailerLength = 2 + kSequenceLength;

// Turns "^~^" back into spaces in text[from, limit), leftmost first, writing
// from text[to] on; stops where the next decision would need a character at
// or past limit, and returns where from and to stand then. A space cannot be
// part of a new "^~^", so one scan from the left is the same as replacing the
// leftmost occurrence until none is left; and the scan can stop anywhere and
// go on later. At the end of the text, what is left is copied as it is.
void UnspellSpaces(char* text, std::size_t limit, bool atEnd, std::size_t& from, std::size_t& to) {
    // Without branches on the text: each step writes one character and moves
    // on by one or by three.
    for (; from + 2 < limit; ++to) {
        const bool space = text[from] == '^' && text[from + 1] == '~' && text[from + 2] == '^';
        text[to] = space ? ' ' : text[from];
        from += space ? kVavezodavSpace.size() : 1;
    }
    if (atEnd) {
        while (from < limit) text[to++] = text[from++];
    }
}

std::string ModeTag(const ProcessingContext& context) {
    std::string tag = context.useKeyFile ? "IMPORT" : "NORMAL";
    tag += context.encodingFormat == EncodingFormat::Mail ? "M" : "_";
    tag += context.chained ? "CBC" : "___";
    return tag;
}

// The length of the line break at the front of text: CR LF, or a lone LF or
// CR (what mail paths and editors make of CR LF), or none.
std::size_t LeadingLineBreak(std::string_view text) {
    if (text.starts_with(kBlockLineBreak)) return 2;
    if (text.starts_with('\n') || text.starts_with('\r')) return 1;
    return 0;
}

}  // namespace

std::string TextBlockTail(const Session& session) {
    const ProcessingContext& context = session.context;
    std::string tail;
    if (context.useKeyFile) {
        tail += kBlockLineBreak;
        // The sequence buffer may carry a terminating zero; the block holds
        // exactly its 56 characters.
        tail += Stretch(context.indexSequence, 1, kSequenceLength);
    }
    if (IsOn(session.settings.appendChecksum)) {
        tail += kBlockCheckMarker;
        tail += session.schedule.checkString;
    }
    tail += ModeTag(context);
    tail += kBlockEndMarker;
    return tail;
}

void AppendSpelledSpaces(std::string_view text, std::string& out) {
    const std::size_t start = out.size();
    out.resize(start + kVavezodavSpace.size() * text.size());
    char* to = out.data() + start;
    char* const end = out.data() + out.size();
    // Without branches on the text: every character writes three places and
    // moves on by three after a space, by one after anything else.
    for (const char c : text) {
        const bool space = c == ' ';
        to[0] = space ? kVavezodavSpace[0] : c;
        if (end - to >= 3) {
            to[1] = kVavezodavSpace[1];
            to[2] = kVavezodavSpace[2];
        } else if (space) {
            to[1] = kVavezodavSpace[1];
            to[2] = kVavezodavSpace[2];
        }
        to += space ? kVavezodavSpace.size() : 1;
    }
    out.resize(static_cast<std::size_t>(to - out.data()));
}

void EncryptTextBlock(Session& session, std::string& text) {
    const ProcessingContext& context = session.context;
    const TextEngine engine = EngineForFormat(context.encodingFormat);
    std::string body;
    if (engine == TextEngine::Vavezodav) {
        body.reserve(text.size());
        AppendSpelledSpaces(text, body);
    } else {
        body = text;
    }
    EncipherText(session.schedule, engine, context.chained, body);

    const std::string tail = TextBlockTail(session);
    std::string block;
    block.reserve(kBlockStartMarker.size() + kBlockLineBreak.size() + body.size() + tail.size());
    block += kBlockStartMarker;
    block += kBlockLineBreak;
    block += body;
    block += tail;
    text = std::move(block);
}

std::array<std::string_view, kBlockMarkerCount> BlockMarkers() {
    std::array<std::string_view, kBlockMarkerCount> markers;
    markers[0] = kBlockStartMarker;
    for (std::size_t k = 0; k < kBlockModes.size(); ++k) markers[1 + k] = kBlockModes[k].tag;
    markers.back() = kBlockCheckMarker;
    return markers;
}

TextBlockLayout LocateTextBlock(std::string_view text) {
    // The markers in one pass over a long text.
    const auto markers = BlockMarkers();
    std::array<std::size_t, kBlockMarkerCount> found;
    FindEachText(text, markers, found);
    return LocateTextBlockAt(text, found);
}

std::size_t TextBlockBodyBegin(std::string_view text, std::size_t start) {
    if (start == std::string_view::npos) return 0;
    const std::size_t rest = start + kBlockStartMarker.size();
    return rest + LeadingLineBreak(text.substr(rest));
}

TextBlockLayout LocateTextBlockAt(std::string_view text,
                                  const std::array<std::size_t, kBlockMarkerCount>& first) {
    // A marker first found before the body may stand in it too, further on.
    const std::size_t bodyBegin = TextBlockBodyBegin(text, first[0]);
    const std::string_view after = text.substr(bodyBegin);
    const auto markers = BlockMarkers();
    std::array<std::size_t, kBlockMarkerCount> firstInBody = first;
    for (std::size_t k = 1; k < kBlockMarkerCount; ++k) {
        if (first[k] != std::string_view::npos && first[k] < bodyBegin) {
            const std::size_t at = FindText(after, markers[k]);
            firstInBody[k] = at == std::string_view::npos ? at : bodyBegin + at;
        }
    }
    return LocateTextBlockAt(text, first, firstInBody);
}

TextBlockLayout LocateTextBlockAt(std::string_view text,
                                  const std::array<std::size_t, kBlockMarkerCount>& first,
                                  const std::array<std::size_t, kBlockMarkerCount>& firstInBody) {
    TextBlockLayout layout;
    // The start marker is optional: a selection may begin at the body.
    if (const std::size_t p = first[0]; p != std::string_view::npos) {
        layout.prefixEnd = p;
        layout.bodyBegin = TextBlockBodyBegin(text, p);
    }
    // Everything after the start marker's line break; the tag and the check
    // marker are looked for in it.
    const std::string_view after = text.substr(layout.bodyBegin);
    // 1-based in after, 0 when absent, as FindFirst counts.
    const auto positionOf = [&](std::size_t k) {
        if (firstInBody[k] == std::string_view::npos) return std::int64_t{0};
        return static_cast<std::int64_t>(firstInBody[k] - layout.bodyBegin) + 1;
    };
    std::int64_t t = 0;
    for (std::size_t k = 0; k < kBlockModes.size(); ++k) {
        t = positionOf(1 + k);
        if (t > 0) {
            layout.mode = &kBlockModes[k];
            break;
        }
    }
    if (layout.mode == nullptr) {
        layout.bodyEnd = text.size();
        layout.suffixBegin = text.size();
        return layout;
    }
    const auto at = [&](std::int64_t position) {
        // A 1-based position in after, as an offset into text, clamped to its end.
        return layout.bodyBegin +
               std::min(after.size(),
                        static_cast<std::size_t>(std::max<std::int64_t>(position, 1) - 1));
    };
    layout.suffixBegin = at(t + kTagAndEndLength);
    if (const std::int64_t c = positionOf(kBlockMarkerCount - 1); c > 0) {
        layout.storedCheck =
            Stretch(after, c + static_cast<std::int64_t>(kBlockCheckMarker.size()), kCheckLength);
        layout.bodyEnd = at(c);
    } else {
        layout.bodyEnd = at(t);
    }
    return layout;
}

void ApplyTextBlockMode(ProcessingContext& context, const TextBlockLayout& layout) {
    context.storedCheck = layout.storedCheck;
    context.useKeyFile = false;
    context.chained = false;
    if (layout.mode == nullptr) {
        context.encodingFormat = EncodingFormat::Nonencoded;
        return;
    }
    context.chained = layout.mode->chained;
    context.useKeyFile = layout.mode->imported;
    context.encodingFormat = layout.mode->format;
}

void ParseTextBlock(Session& session, desktop::MessageBoxes& boxes, std::string& text) {
    ProcessingContext& context = session.context;
    const TextBlockLayout layout = LocateTextBlock(text);
    ApplyTextBlockMode(context, layout);
    context.BlockPrefix.clear();
    context.BlockSuffix.clear();
    if (layout.mode == nullptr) {
        boxes.ShowMessage(desktop::MessageKind::Information, std::string(kNotEncryptedMessage),
                          desktop::MessageButtons::Ok);
        // Without a tag the text stays whole, but a start marker is still cut.
        context.BlockPrefix = text.substr(0, layout.prefixEnd);
        text.erase(0, layout.bodyBegin);
        return;
    }
    context.BlockPrefix = text.substr(0, layout.prefixEnd);
    context.BlockSuffix = text.substr(layout.suffixBegin);
    text = text.substr(layout.bodyBegin, layout.bodyEnd - layout.bodyBegin);
}

TextBodyDecipher::TextBodyDecipher(Session& session, char* body, std::size_t count)
    : TextBodyDecipher(
          session, body, count,
          TextCipherStream(session.schedule, EngineForFormat(session.context.encodingFormat),
                           session.context.chained, /*encipher=*/false),
          0) {}

TextBodyDecipher::TextBodyDecipher(Session& session, char* body, std::size_t count,
                                   TextCipherStream cipher, std::size_t deciphered)
    : cipher_(cipher),
      unspell_(EngineForFormat(session.context.encodingFormat) == TextEngine::Vavezodav),
      body_(body),
      count_(count),
      // The trailer is deciphered along with the body; it comes last, so what
      // it turns into changes nothing before it.
      plainCount_(!session.context.useKeyFile ? count
                  : count > kKeyTrailerLength ? count - kKeyTrailerLength
                                              : 0),
      deciphered_(std::min(deciphered, count)) {}

std::string_view TextBodyDecipher::Next(std::size_t more) {
    reached_ += std::min(more, count_ - reached_);
    if (reached_ > deciphered_) {
        cipher_.Run(body_ + deciphered_, reached_ - deciphered_);
        deciphered_ = reached_;
    }
    const std::size_t limit = std::min(reached_, plainCount_);
    const std::size_t before = to_;
    if (unspell_) {
        UnspellSpaces(body_, limit, Done(), from_, to_);
    } else {
        from_ = to_ = limit;
    }
    return {body_ + before, to_ - before};
}

std::size_t DecipherTextBodyInPlace(Session& session, char* body, std::size_t count) {
    TextBodyDecipher decipher(session, body, count);
    return decipher.Next(count).size();
}

void DecryptTextBody(Session& session, std::string& text) {
    const ProcessingContext& context = session.context;
    if (context.encodingFormat == EncodingFormat::Nonencoded) return;
    text.resize(DecipherTextBodyInPlace(session, text.data(), text.size()));
    text = context.BlockPrefix + text + context.BlockSuffix;
}

}  // namespace tw
