#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "cipher/encoding_format.h"
#include "processing/file_rename.h"
#include "processing/process_file.h"
#include "processing/recovery.h"
#include "session/session.h"

namespace tw {

// What became of one file that an Encrypt or Decrypt command took in hand.
struct FileOutcome {
    enum class Kind {
        Missing,        // no file is there under the name: passed over
        InWantedState,  // already encrypted (encrypt) or not encrypted (decrypt)
        Refused,        // passed over untouched; refusal says why
        Done,           // processed and renamed to renamed.newFullName
        KeptName,       // processed, but the rename failed: renamed.error says why
        // The journal names it as half processed by an interrupted run: not
        // touched, since only recovery can tell which of its bytes are done.
        // interrupted says what happened to it, refusal says so in words.
        Interrupted,
    };
    Kind kind = Kind::Missing;
    FileRefusal refusal;
    RenameResult renamed;
    std::optional<InterruptedFile> interrupted;
    // Of an encrypted file, when asked for: its format as read back from it
    // once written (the batch may keep the file locked for a while after
    // the step).
    std::string formatWritten;
};

// The format word a plain file is encrypted under: the text family's for the
// Text and Vavezodav engines, the binary family's for anything else.
EncodingFormat FormatForEngine(std::uint8_t engine);

// Takes one file of the list through what Encrypt and Decrypt do to it
// (context.operation says which): it must exist; it is made currentFile and
// its format detected; a file already in the wanted state is passed over; an
// encryption takes the format word of the engine option; ProcessFile runs; the
// processed file is renamed through ScrambleFileName.
//
// The file is opened and locked once for the whole step: the journal is
// asked about it, it is detected and processed and renamed through that one
// open file, so no other process can slip in between (and a second run of
// the program finds it in use).
//
// This is the only place where a command opens, detects and processes a file,
// so both front ends take every file the same way and differ only in how they
// show the outcome. shown, when given, runs as soon as the file's format is
// known (the context describes it), so a window can follow the batch file by
// file. readBackFormat fills formatWritten. File errors propagate as
// FileError and end the command.
FileOutcome ProcessListedFile(Session& session, const std::string& path,
                              const std::function<void()>& shown = {}, bool readBackFormat = false);

}  // namespace tw
