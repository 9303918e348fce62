#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

#include "desktop/message_box.h"
#include "session/session.h"
#include "text/text_engine.h"

namespace tw {

inline constexpr std::string_view kBlockStartMarker = "Begin ciphertext>>>";
inline constexpr std::string_view kBlockEndMarker = "<<<End ciphertext";
inline constexpr std::string_view kBlockCheckMarker = "ChkSum";
inline constexpr std::string_view kBlockLineBreak = "\r\n";
inline constexpr std::string_view kNotEncryptedMessage =
    "This text block was not encrypted with available selected text modes. Processing skipped.";

// What a block's ten-character mode tag says about how it was made.
struct BlockMode {
    std::string_view tag;
    bool chained;
    bool imported;
    EncodingFormat format;  // Ascii or Mail: the engine family
};

// The eight tags in the order the parser tries them: the first of this order
// that occurs anywhere in the text decides, wherever it stands.
inline constexpr std::array<BlockMode, 8> kBlockModes{{
    {"NORMAL_CBC", true, false, EncodingFormat::Ascii},
    {"NORMAL____", false, false, EncodingFormat::Ascii},
    {"IMPORT_CBC", true, true, EncodingFormat::Ascii},
    {"IMPORT____", false, true, EncodingFormat::Ascii},
    {"NORMALMCBC", true, false, EncodingFormat::Mail},
    {"NORMALM___", false, false, EncodingFormat::Mail},
    {"IMPORTMCBC", true, true, EncodingFormat::Mail},
    {"IMPORTM___", false, true, EncodingFormat::Mail},
}};

// The rest of a block after its body: the key-file trailer (when
// context.useKeyFile), the check field (when settings.appendChecksum), the
// mode tag and the end marker. A block is kBlockStartMarker, kBlockLineBreak,
// the enciphered body and this tail.
std::string TextBlockTail(const Session& session);

// Appends text to out with every space spelled "^~^", as the Vavezodav Engine
// wants its text before it runs.
void AppendSpelledSpaces(std::string_view text, std::string& out);

// Replaces text by the complete ciphertext block. The caller has set
// context.encodingFormat ("ascii" or "mail"), context.useKeyFile (with
// context.indexSequence filled by the key import when set), left
// context.chained as the block is to be made, and built the schedule with the
// text parameters over the password. The check field is written when
// settings.appendChecksum is on.
void EncryptTextBlock(Session& session, std::string& text);

// Finds a block in text and cuts text down to its body (with the key-file
// trailer when there is one). Sets BlockPrefix, BlockSuffix, storedCheck,
// chained, useKeyFile and encodingFormat. Without a mode tag it sets
// encodingFormat to Nonencoded and shows kNotEncryptedMessage.
void ParseTextBlock(Session& session, desktop::MessageBoxes& boxes, std::string& text);

// Where the parts of a block stand in a text, found as ParseTextBlock finds
// them, as offsets into the text (the body and the suffix may overlap in a
// damaged block whose check marker stands after its tag).
struct TextBlockLayout {
    std::size_t prefixEnd = 0;  // [0, prefixEnd): what stood before the start marker
    std::size_t bodyBegin = 0;  // [bodyBegin, bodyEnd): the body, key-file trailer included
    std::size_t bodyEnd = 0;
    std::size_t suffixBegin = 0;      // [suffixBegin, end): what stood after the tag and end marker
    const BlockMode* mode = nullptr;  // none: the text holds no mode tag
    std::string storedCheck;          // the five characters after "ChkSum", if any
};
TextBlockLayout LocateTextBlock(std::string_view text);

// The markers a block is found by: the start marker, the eight tags in the
// order of kBlockModes, and the check marker.
inline constexpr std::size_t kBlockMarkerCount = 1 + kBlockModes.size() + 1;
std::array<std::string_view, kBlockMarkerCount> BlockMarkers();

// The same from where each of those markers first stands in text (npos for
// those that do not), for a reader that found them on its own.
TextBlockLayout LocateTextBlockAt(std::string_view text,
                                  const std::array<std::size_t, kBlockMarkerCount>& first);

// Where the body begins in text when the start marker first stands at
// `start` (npos: nowhere, and the body begins at the front): after the
// marker and the line break that follows it. Needs the two characters after
// the marker, where the text has them.
std::size_t TextBlockBodyBegin(std::string_view text, std::size_t start);

// The same as LocateTextBlockAt for a reader that also found, for each tag
// and the check marker, its first occurrence at or after the body's begin
// (firstInBody; npos where there is none, and the start marker's entry
// unused). Of the text only what stands before the body and from the first
// of those occurrences on is read, so the body before it may have been
// changed.
TextBlockLayout LocateTextBlockAt(std::string_view text,
                                  const std::array<std::size_t, kBlockMarkerCount>& first,
                                  const std::array<std::size_t, kBlockMarkerCount>& firstInBody);

// Sets chained, useKeyFile, encodingFormat and storedCheck from a layout as
// ParseTextBlock does (encodingFormat Nonencoded when there is no mode tag).
void ApplyTextBlockMode(ProcessingContext& context, const TextBlockLayout& layout);

// Deciphers count characters of a body in place, drops the key-file trailer
// and turns "^~^" back into spaces (Vavezodav Engine); returns the plain
// text's length. Needs the context set from the block and the schedule built
// after that.
std::size_t DecipherTextBodyInPlace(Session& session, char* body, std::size_t count);

// The same a stretch at a time, so that the plain text can go out while the
// rest is deciphered: each Next deciphers a few more characters and returns
// the plain text that they complete, at the front of the body, right after
// what the last Next returned. What was returned is never touched again.
// The calls together give what DecipherTextBodyInPlace gives at once.
class TextBodyDecipher {
  public:
    TextBodyDecipher(Session& session, char* body, std::size_t count);
    // Goes on from a run of the engine that has already deciphered the first
    // `deciphered` characters of the body in place (and turned nothing back
    // into spaces), under the mode and schedule the context and session
    // stand for.
    TextBodyDecipher(Session& session, char* body, std::size_t count, TextCipherStream cipher,
                     std::size_t deciphered);

    // Deciphers up to `more` characters (all that are left when fewer).
    std::string_view Next(std::size_t more);
    bool Done() const { return reached_ == count_; }

  private:
    TextCipherStream cipher_;
    bool unspell_;
    char* body_;
    std::size_t count_;
    std::size_t plainCount_;  // the body without the key-file trailer
    std::size_t deciphered_ = 0;
    // How far the calls of Next have come: at most deciphered_ (ahead of it
    // only when deciphering began before).
    std::size_t reached_ = 0;
    // The plain text is body_[0, to_); from_ is where the spelled text not
    // yet turned back stands.
    std::size_t from_ = 0;
    std::size_t to_ = 0;
};

// Deciphers the body the parser left and replaces it by BlockPrefix + plain
// text + BlockSuffix. Needs the schedule rebuilt over the password after the
// parse. A Nonencoded format leaves text as it is.
void DecryptTextBody(Session& session, std::string& text);

}  // namespace tw
