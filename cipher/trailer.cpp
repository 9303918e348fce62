/*
 * Builds the trailer that marks an encrypted file and reads it back from the last bytes of a file.
 * Both directions share one table of tags: the writer picks a row by format and chaining, the
 * reader finds a row by its text and takes format and chaining from it. The blocks before the tag
 * have fixed lengths, so the reader can work out the trailer's length from the tag's place and the
 * blocks it expects.
 */
#include "cipher/trailer.h"

#include <algorithm>

#include "cipher/key_schedule.h"

namespace tw {

namespace {

// The mail rows serve reading alone: EncoderTag asks for neither mail format.
constexpr std::array<TagRow, 12> kTags{{
    {"ASC_Encode_Tarn-Wheel", EncodingFormat::Ascii, false},
    {"ASC+Encode_Tarn-Wheel", EncodingFormat::Ascii, true},
    {"MGD_Encode_Tarn-Wheel", EncodingFormat::Mail, false},
    {"MGD+Encode_Tarn-Wheel", EncodingFormat::Mail, true},
    {"BIN+Encode_Tarn-Wheel", EncodingFormat::Binary, true},
    {"BIN_Encode_Tarn-Wheel", EncodingFormat::Binary, false},
    {"BIN_Import_Tarn-Wheel", EncodingFormat::BinaryImport, false},
    {"BIN+Import_Tarn-Wheel", EncodingFormat::BinaryImport, true},
    {"ASC_Import_Tarn-Wheel", EncodingFormat::AsciiImport, false},
    {"ASC+Import_Tarn-Wheel", EncodingFormat::AsciiImport, true},
    {"MGD_Import_Tarn-Wheel", EncodingFormat::MailImport, false},
    {"MGD+Import_Tarn-Wheel", EncodingFormat::MailImport, true},
}};

// Where the tag starts, counted back from the signature.
constexpr std::size_t kSignatureOffsetInTag = 11;

}  // namespace

const std::array<TagRow, 12>& KnownTags() {
    return kTags;
}

std::optional<TagRow> FindTag(std::string_view candidate) {
    for (const auto& row : kTags) {
        if (row.tag == candidate) return row;
    }
    return std::nullopt;
}

std::string_view EncoderTag(bool textMember, bool importedKey, bool chained) {
    const EncodingFormat wanted =
        textMember ? (importedKey ? EncodingFormat::AsciiImport : EncodingFormat::Ascii)
                   : (importedKey ? EncodingFormat::BinaryImport : EncodingFormat::Binary);
    for (const auto& row : kTags) {
        if (row.format == wanted && row.chained == chained) return row.tag;
    }
    return {};  // not reached: every combination has its row
}

std::string BuildTrailer(bool textMember, bool importedKey, bool chained,
                         std::string_view indexSequence, bool appendCheck,
                         std::string_view checkString) {
    std::string trailer;
    if (importedKey) {
        trailer += kImportMarker;
        // The sequence always fills its 56 places, whatever the caller held.
        std::string sequence(indexSequence.substr(0, kIndexSequenceLength));
        // Cutting and padding keep the block at the length ReadTail adds without seeing it: marker
        // and sequence make 57 bytes.
        sequence.resize(kIndexSequenceLength, ' ');
        trailer += sequence;
    }
    if (appendCheck) {
        trailer += kCheckMarker;
        std::string check(checkString.substr(0, kCheckStringLength));
        check.resize(kCheckStringLength, 'x');
        trailer += check;
    }
    trailer += EncoderTag(textMember, importedKey, chained);
    return trailer;
}

TailReading ReadTail(std::string_view rawWindow, std::int64_t windowStart, std::int64_t fileSize) {
    std::string window(rawWindow);
    // One space replaces one zero byte, so offsets found in the copy still hold in the file.
    std::replace(window.begin(), window.end(), '\0', ' ');

    TailReading reading;
    const std::size_t signature = window.find(kTagSignature);
    // Eleven characters of the tag stand before the signature. With fewer in the window, the tag's
    // start would lie outside it and the unsigned subtraction below would wrap round.
    if (signature == std::string::npos || signature < kSignatureOffsetInTag) return reading;

    const std::size_t tagStart = signature - kSignatureOffsetInTag;
    // Bytes after the tag count too. In a file of 1000 bytes with the window from 959, a signature
    // at 31 puts the tag at 20, so the length is 1000 - 979 = 21; a check block makes it 32, and
    // an import block after that 89.
    std::int64_t trailerLength = fileSize - (windowStart + static_cast<std::int64_t>(tagStart));

    const std::size_t check = window.find(kCheckMarker);
    if (check != std::string::npos) {
        reading.storedCheck = window.substr(check + kCheckMarker.size(), kCheckStringLength);
        trailerLength += static_cast<std::int64_t>(kCheckBlockLength);
    }
    reading.trailerLength = trailerLength;

    const auto row = FindTag(std::string_view(window).substr(tagStart, kTagLength));
    // An unknown tag around the signature leaves the format Nonencoded but keeps the length and
    // check string found so far.
    if (!row) return reading;

    reading.format = row->format;
    reading.chained = row->chained;
    if (IsImportFormat(row->format)) {
        if (fileSize < kMinimumImportFileSize) {
            reading.format = EncodingFormat::Nonencoded;
            reading.chained = false;
            return reading;
        }
        // The 41-byte window cannot show the whole import block, so its 57 bytes are added on the
        // word of the tag alone.
        trailerLength += static_cast<std::int64_t>(kImportBlockLength);
        reading.trailerLength = trailerLength;
    }
    // A trailer cannot be longer than its file (an import tag with a check
    // block on a file of 78 to 88 bytes, say). Such a tail is not one this
    // program wrote, and cutting it would mean a negative length.
    if (trailerLength > fileSize) {
        reading.format = EncodingFormat::Nonencoded;
        reading.chained = false;
    }
    return reading;
}

}  // namespace tw
