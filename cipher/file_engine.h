#pragma once

#include <cstdint>
#include <string>

#include "cipher/cipher_state.h"
#include "desktop/progress.h"

namespace tw {

// The file engines rewrite one file in place through one 30000-byte buffer.
// Precondition: state.schedule.params holds the member's preset and the key
// schedule was built over the password since the last engine call.
//
// Encoders read context.chained, context.encodingFormat and
// context.indexSequence, and append the trailer. Decoders restore the
// data and then cut trailerLength bytes from the end. A failure throws
// FileError; the file is then left as it was (or the message says exactly
// what state it is in).
struct FileEngineOptions {
    // Encoders: store the check string in the trailer ("Append Checksum").
    bool appendChecksum = false;
    // Told how far the file has come; none by default.
    desktop::Progress* progress = nullptr;
};

void EncodeBinaryFile(CipherState& state, const std::string& path,
                      const FileEngineOptions& options);
void EncodeTextFile(CipherState& state, const std::string& path, const FileEngineOptions& options);
void DecodeBinaryFile(CipherState& state, const std::string& path, std::int64_t trailerLength,
                      const FileEngineOptions& options);
void DecodeTextFile(CipherState& state, const std::string& path, std::int64_t trailerLength,
                    const FileEngineOptions& options);

}  // namespace tw
