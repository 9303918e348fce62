#include "text/ciphertext_block.h"

#include "cipher/index_sequence.h"
#include "cipher/key_schedule.h"
#include "text/text_engine.h"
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

std::string SpellSpaces(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        if (c == ' ') {
            out += kVavezodavSpace;
        } else {
            out += c;
        }
    }
    return out;
}

// Turns every "^~^" back into a space, leftmost first. A space cannot be part
// of a new "^~^", so one scan from the left is the same as replacing the
// leftmost occurrence until none is left.
std::string UnspellSpaces(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    std::size_t from = 0;
    for (auto at = text.find(kVavezodavSpace); at != std::string::npos;
         at = text.find(kVavezodavSpace, from)) {
        out.append(text, from, at - from);
        out += ' ';
        from = at + kVavezodavSpace.size();
    }
    out.append(text, from, std::string::npos);
    return out;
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

void EncryptTextBlock(Session& session, std::string& text) {
    ProcessingContext& context = session.context;
    const TextEngine engine = EngineForFormat(context.encodingFormat);
    std::string body = engine == TextEngine::Vavezodav ? SpellSpaces(text) : text;
    EncipherText(session.schedule, engine, context.chained, body);

    std::string block;
    block.reserve(body.size() + 128);
    block += kBlockStartMarker;
    block += kBlockLineBreak;
    block += body;
    if (context.useKeyFile) {
        block += kBlockLineBreak;
        // The sequence buffer may carry a terminating zero; the block holds
        // exactly its 56 characters.
        block += Stretch(context.indexSequence, 1, kSequenceLength);
    }
    if (IsOn(session.settings.appendChecksum)) {
        block += kBlockCheckMarker;
        block += session.schedule.checkString;
    }
    block += ModeTag(context);
    block += kBlockEndMarker;
    text = std::move(block);
}

void ParseTextBlock(Session& session, desktop::MessageBoxes& boxes, std::string& text) {
    ProcessingContext& context = session.context;
    context.BlockPrefix.clear();
    context.BlockSuffix.clear();
    context.storedCheck.clear();
    context.useKeyFile = false;
    context.chained = false;

    // The start marker is optional: a selection may begin at the body.
    if (const std::int64_t p = FindFirst(text, kBlockStartMarker); p > 0) {
        context.BlockPrefix = Stretch(text, 1, p - 1);
        std::string rest =
            StretchToEnd(text, p + static_cast<std::int64_t>(kBlockStartMarker.size()));
        text = rest.substr(LeadingLineBreak(rest));
    }

    const BlockMode* mode = nullptr;
    std::int64_t t = 0;
    for (const BlockMode& candidate : kBlockModes) {
        t = FindFirst(text, candidate.tag);
        if (t > 0) {
            mode = &candidate;
            break;
        }
    }
    if (mode == nullptr) {
        context.encodingFormat = EncodingFormat::Nonencoded;
        boxes.ShowMessage(desktop::MessageKind::Information, std::string(kNotEncryptedMessage),
                          desktop::MessageButtons::Ok);
        return;
    }
    context.chained = mode->chained;
    context.useKeyFile = mode->imported;
    context.encodingFormat = mode->format;
    context.BlockSuffix = StretchToEnd(text, t + kTagAndEndLength);

    if (const std::int64_t c = FindFirst(text, kBlockCheckMarker); c > 0) {
        context.storedCheck =
            Stretch(text, c + static_cast<std::int64_t>(kBlockCheckMarker.size()), kCheckLength);
        text = Stretch(text, 1, c - 1);
    } else {
        text = Stretch(text, 1, t - 1);
    }
}

void DecryptTextBody(Session& session, std::string& text) {
    const ProcessingContext& context = session.context;
    if (context.encodingFormat == EncodingFormat::Nonencoded) return;

    const TextEngine engine = EngineForFormat(context.encodingFormat);
    // The trailer is deciphered along with the body; it comes last, so what it
    // turns into changes nothing before it.
    DecipherText(session.schedule, engine, context.chained, text);
    if (context.useKeyFile) {
        text.resize(text.size() > kKeyTrailerLength ? text.size() - kKeyTrailerLength : 0);
    }
    if (engine == TextEngine::Vavezodav) text = UnspellSpaces(text);
    text = context.BlockPrefix + text + context.BlockSuffix;
}

}  // namespace tw
