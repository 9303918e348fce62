#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "cipher/encoding_format.h"
#include "cipher/index_sequence.h"

namespace tw {

// The trailer after an encrypted file's data: an optional import block (0x0D
// and the 56-character index sequence), an optional check block ("ChkSum"
// and the check string) and the 21-byte tag that names engine, chaining and
// key source.

inline constexpr std::size_t kTagLength = 21;
inline constexpr std::size_t kCheckBlockLength = 11;
inline constexpr std::size_t kImportBlockLength = 1 + kIndexSequenceLength;
inline constexpr char kImportMarker = 0x0D;
inline constexpr std::string_view kCheckMarker = "ChkSum";
inline constexpr std::string_view kTagSignature = "Tarn-Wheel";

// The tail that detection reads: the last 41 bytes (the whole file when shorter).
inline constexpr std::int64_t kTailWindowLength = 41;
// An import tag only counts in a file that can hold the import block too.
inline constexpr std::int64_t kMinimumImportFileSize = kTagLength + kImportBlockLength;

struct TagRow {
    std::string_view tag;
    EncodingFormat format;
    bool chained;
};

// The twelve tags that detection recognises (the encoders write eight of them).
const std::array<TagRow, 12>& KnownTags();
std::optional<TagRow> FindTag(std::string_view candidate);

// The tag an encoder writes.
std::string_view EncoderTag(bool textMember, bool importedKey, bool chained);

// The bytes an encoder appends after the data. indexSequence is used only with
// importedKey; checkString only with appendCheck.
std::string BuildTrailer(bool textMember, bool importedKey, bool chained,
                         std::string_view indexSequence, bool appendCheck,
                         std::string_view checkString);

// What the tail of a file says. Fields left empty are left as they were in
// the processing context.
struct TailReading {
    EncodingFormat format = EncodingFormat::Nonencoded;
    std::optional<bool> chained;
    std::optional<std::int64_t> trailerLength;
    std::string storedCheck;
};

// Reads a tail window (zero bytes already counted as spaces or not; either
// works) that starts at windowStart in a file of fileSize bytes.
TailReading ReadTail(std::string_view window, std::int64_t windowStart, std::int64_t fileSize);

}  // namespace tw
