#pragma once

#include <cstdint>
#include <string>

#include "cipher/session.h"

namespace tw {

// The file engines rewrite one file in place through one 30000-byte buffer.
// Precondition: session.schedule.params holds the member's preset and the key
// schedule was built over the password since the last engine call.
//
// Encoders read context.chained, context.encodingFormat, context.indexSequence
// and settings.appendChecksum, and append the trailer. Decoders restore the
// data and then cut trailerLength bytes from the end. A failure throws
// FileError; the file is then left as it was (or the message says exactly
// what state it is in).
void EncodeBinaryFile(Session& session, const std::string& path);
void EncodeTextFile(Session& session, const std::string& path);
void DecodeBinaryFile(Session& session, const std::string& path, std::int64_t trailerLength);
void DecodeTextFile(Session& session, const std::string& path, std::int64_t trailerLength);

}  // namespace tw
