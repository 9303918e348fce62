#pragma once

#include <array>
#include <string>
#include <string_view>

#include "desktop/message_box.h"
#include "session/session.h"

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

// Deciphers the body the parser left and replaces it by BlockPrefix + plain
// text + BlockSuffix. Needs the schedule rebuilt over the password after the
// parse. A Nonencoded format leaves text as it is.
void DecryptTextBody(Session& session, std::string& text);

}  // namespace tw
