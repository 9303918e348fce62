#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "cipher/cipher_state.h"
#include "cipher/in_place_run.h"
#include "cipher/journal.h"
#include "desktop/progress.h"
#include "files/posix_file.h"

namespace tw {

// The file engines rewrite one file in place, window by window, with no copy.
// Precondition: state.schedule.params holds the member's preset and the key
// schedule was built over the password since the last engine call.
//
// Encoders read context.chained, context.encodingFormat and
// context.indexSequence, and append the trailer. Decoders restore the data
// and then cut trailerLength bytes from the end.
//
// With a journal, the work is journaled: before the first byte changes the
// journal holds an entry for the file, kept current as the windows are
// written, so that a process killed at any moment leaves a file that recovery
// can finish or roll back.
//
// A failure throws FileError. A read or write that fails part-way restores
// the file and says so; a file that changed under the run (its size or
// modification time moved: another program wrote to it or cut it) is left as
// it is, and the message names its state.
struct FileEngineOptions {
    // Encoders: store the check string in the trailer ("Append Checksum").
    bool appendChecksum = false;
    // Told how far the file has come; none by default.
    desktop::Progress* progress = nullptr;
    // Where the work is journaled; none by default.
    const Journal* journal = nullptr;
    // Recorded for recovery, which renames the file as the command would.
    bool scrambleNames = false;
    RunPacing pacing;
    // The caller flushes the file later with the rest of its batch (see
    // LastingBatch); the entry is then returned still naming its windows.
    bool lastingLater = false;
    // The caller found no entry for the file in the journal after it locked
    // the file: the work need not look again before it starts one.
    bool journalChecked = false;
};

// On a file the caller has opened and locked (detection ran on the same open
// file). On success the journal entry is returned at its Done phase, for the
// caller to drop once the file has its new name.
[[nodiscard]] std::optional<JournalRecord> EncodeFile(CipherState& state, PosixFile& file,
                                                      bool textMember,
                                                      const FileEngineOptions& options);
[[nodiscard]] std::optional<JournalRecord> DecodeFile(CipherState& state, PosixFile& file,
                                                      std::int64_t trailerLength, bool textMember,
                                                      const FileEngineOptions& options);

// The same on a path: the file is opened, processed and closed, and the
// journal entry dropped at the end.
void EncodeBinaryFile(CipherState& state, const std::string& path,
                      const FileEngineOptions& options);
void EncodeTextFile(CipherState& state, const std::string& path, const FileEngineOptions& options);
void DecodeBinaryFile(CipherState& state, const std::string& path, std::int64_t trailerLength,
                      const FileEngineOptions& options);
void DecodeTextFile(CipherState& state, const std::string& path, std::int64_t trailerLength,
                    const FileEngineOptions& options);

// The advice that ends every message about a file left half processed.
extern const char* const kRecoverAdvice;

}  // namespace tw
