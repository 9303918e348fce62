#pragma once

#include <cstdint>
#include <string>

#include "cipher/posix_file.h"
#include "cipher/session.h"

namespace tw {

// The file engines rewrite one file in place, block by block, with no copy.
// Precondition: session.schedule.params holds the member's preset and the key
// schedule was built over the password since the last engine call.
//
// Encoders read context.chained, context.encodingFormat, context.indexSequence
// and settings.appendChecksum, and append the trailer. Decoders restore the
// data and then cut trailerLength bytes from the end.
//
// With session.journal set, the work is journaled: before the first byte
// changes the journal holds an entry for the file, kept current as the
// windows are written, so that a process killed at any moment leaves a file
// that recovery can finish or roll back. On success the entry stays in
// session.journalInProgress (at its Done phase) until the caller has renamed
// the file and calls FinishJournalEntry.
//
// A failure throws FileError. A read or write that fails part-way restores
// the file and says so; a file that changed under the run (its size or
// modification time moved: another program wrote to it or cut it) is left as
// it is, and the message names its state.
void EncodeFile(Session& session, PosixFile& file, bool textMember);
void DecodeFile(Session& session, PosixFile& file, std::int64_t trailerLength, bool textMember);

// The same on a path: the file is opened, processed and closed, and the
// journal entry dropped at the end.
void EncodeBinaryFile(Session& session, const std::string& path);
void EncodeTextFile(Session& session, const std::string& path);
void DecodeBinaryFile(Session& session, const std::string& path, std::int64_t trailerLength);
void DecodeTextFile(Session& session, const std::string& path, std::int64_t trailerLength);

// The advice that ends every message about a file left half processed.
extern const char* const kRecoverAdvice;

}  // namespace tw
