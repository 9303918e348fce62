/*
 * Encrypts or decrypts the context's current file with a key from the password, the key file or
 * both. One overload opens the file and settles its journal entry; the other works on a file
 * already open, going through the refusals, the key import and the key schedule before the engine
 * runs. The format, trailer length and stored check must already be in the context, since nothing
 * here detects them.
 */
#include "processing/process_file.h"

#include <sys/stat.h>

#include "cipher/file_engine.h"
#include "cipher/key_import.h"
#include "cipher/key_schedule.h"
#include "cipher/lasting_batch.h"
#include "files/file_status.h"

namespace tw {

namespace {

using desktop::MessageKind;

// The key file must never be enciphered under its own key: its bytes would
// change and the key could not be rebuilt. Paths can differ (links, ".."), so
// the file's identity decides.
bool IsTheKeyFile(const ProcessingContext& context) {
    return SameFile(context.currentFile, context.keyFilePath, /*followLinks=*/true);
}

bool NeedsKeyFile(EncodingFormat format) {
    // A "mail import" file decoded under a password would lose its index
    // sequence with the trailer, so it is refused like the other two.
    return IsImportFormat(format);
}

bool UsesTextEngine(EncodingFormat format) {
    return format == EncodingFormat::Ascii || format == EncodingFormat::AsciiImport;
}

// The driver's own refusals name the file first and then say why.
FileRefusal Refuse(ProcessingContext& context, MessageKind kind, const std::string& reason) {
    context.skip = true;
    return {kind, context.currentFile + " was skipped. " + reason, reason};
}

}  // namespace

// The batch is captured as a bare pointer, so it must outlive the returned function. Without a
// batch the result is an empty function; with one, only a file the batch holds triggers
// MakeLasting.
std::function<void(const struct stat&)> HeldFileLetGo(Session& session) {
    LastingBatch* batch = session.lastingBatch;
    if (!batch) return {};
    return [batch](const struct stat& st) {
        if (batch->HoldsFile(static_cast<std::uint64_t>(st.st_dev),
                             static_cast<std::uint64_t>(st.st_ino))) {
            batch->MakeLasting();
        }
    };
}

std::optional<FileRefusal> ProcessFile(Session& session) {
    PosixFile file =
        PosixFile::Open(session.context.currentFile, FileAccess::ReadWrite, HeldFileLetGo(session));
    std::optional<JournalRecord> journalEntry;
    auto refusal = ProcessFile(session, file, journalEntry);
    // A batch takes over the entry along with the file; otherwise the entry is removed while the
    // file is still open. After a refusal there is no entry, as only the engine calls set it.
    if (session.lastingBatch && !refusal) {
        session.lastingBatch->Add(file, std::move(journalEntry));
    } else if (journalEntry) {
        journalEntry->Remove();
    }
    file.Close();
    return refusal;
}

std::optional<FileRefusal> ProcessFile(Session& session, PosixFile& file,
                                       std::optional<JournalRecord>& journalEntry,
                                       bool journalChecked) {
    ProcessingContext& context = session.context;
    context.skip = false;

    if (context.useKeyFile) {
        if (IsTheKeyFile(context)) {
            return Refuse(context, MessageKind::Error,
                          "It is the key file chosen for this operation.");
        }
        if (auto refusal = ImportKeyForFile(session, &file)) {
            return FileRefusal{MessageKind::Error, refusal->message, refusal->message};
        }
        context.password += context.keyMask;
    }

    // No key means no work, yet the return value is the same as after success: nullopt says only
    // that nothing was refused.
    if (context.password.empty()) return std::nullopt;

    if (NeedsKeyFile(context.encodingFormat) && !context.useKeyFile) {
        return Refuse(context, MessageKind::Error, "File was encrypted with Imported Key.");
    }

    const bool text = UsesTextEngine(context.encodingFormat);
    session.schedule.params = text ? TextParams : BinaryParams;
    if (session.lastingBatch != nullptr) {
        session.scheduleMemo.Build(session.schedule, session.generator, context.password);
    } else {
        BuildKeySchedule(session.schedule, session.generator, context.password);
    }

    FileEngineOptions options = EngineOptionsOf(session);
    options.journalChecked = journalChecked;
    if (context.IsEncrypt()) {
        journalEntry = EncodeFile(session, file, text, options);
        return std::nullopt;
    }

    // The check string comes from the schedule, so this test has to follow the build, and it has
    // to precede DecodeFile so that a wrong password leaves the file as it was. An empty stored
    // check lets the file through uncompared.
    if (!context.storedCheck.empty() && context.storedCheck != session.schedule.checkString) {
        return Refuse(context, MessageKind::Warning,
                      "You have provided an incorrect password for this file.");
    }
    journalEntry = DecodeFile(session, file, context.trailerLength, text, options);
    return std::nullopt;
}

}  // namespace tw
